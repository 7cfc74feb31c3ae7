#pragma once

#include "ResolutionGrid.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QSpinBox;
class QTableWidget;
class SaveQuestions;

// What the comparison shows: the file a check completed and what each
// resolution that divides its division would move.
struct GridComparison {
    std::string path; // UTF-8
    QString fileName;
    std::vector<quorvel::GridRow> rows;
    std::optional<std::int32_t> optimal;
};

// The comparison of resolutions after a check: one row per resolution that
// divides the division, with what moving the file to it would cost; the
// optimal row is highlighted. From it the file is saved at the selected
// row's resolution, or at any typed one, through the one rescale of the
// program: a resolution that moves events asks first, saying what it costs.
class GridDialog : public QDialog {
    Q_OBJECT

public:
    GridDialog(GridComparison comparison, SaveQuestions& questions, QWidget* parent = nullptr);

    // Saves a copy at resolution, asking what it must; the line under the
    // table says what came of it.
    void saveAt(std::int32_t resolution);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void saveAtSelectedRow();
    void report(const QString& text, bool failed);

    GridComparison comparison_;
    SaveQuestions& questions_;
    QTableWidget* table_ = nullptr;
    QSpinBox* typed_ = nullptr;
    QLabel* result_ = nullptr;
};
