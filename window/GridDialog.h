#pragma once

#include "GridComparison.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QSpinBox;
class QTableWidget;
class SaveQuestions;

// The comparison of resolutions after a check: one row per resolution that
// divides the division, with what moving the file to it would cost; the
// optimal row is highlighted. From it the file is saved at the selected
// row's resolution, or at any typed one, through the one rescale of the
// program: a resolution that moves events asks first, saying what it costs.
class GridDialog : public QDialog {
    Q_OBJECT

public:
    GridDialog(quorvel::window::GridComparison comparison, SaveQuestions& questions,
               QWidget* parent = nullptr);

    // Saves a copy at resolution, asking what it must; the line under the
    // table says what came of it.
    void saveAt(std::int32_t resolution);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void saveAtSelectedRow();
    void report(const QString& text, bool failed);

    quorvel::window::GridComparison comparison_;
    SaveQuestions& questions_;
    QTableWidget* table_ = nullptr;
    QSpinBox* typed_ = nullptr;
    QLabel* result_ = nullptr;
};
