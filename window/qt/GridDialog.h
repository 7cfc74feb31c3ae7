#pragma once

#include "ComparisonPresenter.h"
#include "GridComparison.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTableWidget;
class MovesModel;
class MovesStrip;
class SaveQuestions;

// The comparison of resolutions as a Qt dialog: it draws what the
// comparison's presenter decides and passes on what the user does. The
// questions of a save go through questions, which the tests answer.
class GridDialog : public QDialog, private quorvel::window::ComparisonView {
    Q_OBJECT

public:
    GridDialog(quorvel::window::GridComparison comparison, ::SaveQuestions& questions,
               QWidget* parent = nullptr);

    // Saves a copy at resolution, as the typed field's button does.
    void saveAt(std::int32_t resolution) { presenter_.SaveAt(resolution); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+C in the list of moves copies its chosen rows, not one cell.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's chosen rows to the clipboard, as TSV under the header.
    void CopyMoves();
    void ShowTable(const quorvel::window::ComparisonTable& table) override;
    std::optional<std::size_t> SelectedRow() const override;
    std::optional<std::int64_t> TypedResolution() const override;
    void ShowSaveResult(std::string_view text, bool failed) override;
    void Beep() override;
    quorvel::window::Reply ConfirmRounding(std::string_view question) override;
    std::optional<std::string> AskOutputPath(std::string_view suggested) override;
    std::optional<std::string> AskListPath(std::string_view suggested) override;
    void SetBusy(bool busy) override;
    quorvel::window::BusyEnd RunBusy(const std::function<void()>& work) override;
    void ShowMoves(const quorvel::window::MovesList& list) override;
    void ScrollMovesTo(std::size_t index) override;
    void SelectRow(std::size_t row) override;
    void ShowKeepDivision(bool offered, bool checked) override;
    void Close() override;

    ::SaveQuestions& questions_;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* tracks_ = nullptr;
    QLabel* recommendation_ = nullptr;
    QSpinBox* typed_ = nullptr;
    QLineEdit* tolerance_ = nullptr;
    QLabel* moveChoiceLabel_ = nullptr;
    QComboBox* moveChoice_ = nullptr;
    QCheckBox* keepDivision_ = nullptr;
    bool opened_ = false;
    QLabel* result_ = nullptr;
    QLabel* movesSummary_ = nullptr;
    MovesStrip* strip_ = nullptr;
    MovesModel* moves_ = nullptr;
    QTableView* movesView_ = nullptr;
    quorvel::window::ComparisonPresenter presenter_;
};
