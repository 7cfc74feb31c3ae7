#pragma once

#include "ComparedFile.h"
#include "GridComparison.h"
#include "RowMoves.h"
#include "SaveAtResolution.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The comparison of resolutions, whatever draws it: the Qt dialog, the
// Windows window and the browser page draw what this decides and pass on
// what the user does. UTF-8.
namespace quorvel::window {

// Everything the comparison shows as it opens.
struct ComparisonTable {
    std::string title;
    std::vector<std::string> headers;
    // One row per resolution, in the grid's order, each cell's text.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::int32_t> resolutions; // of each row
    std::optional<std::size_t> chosenRow;  // selected as the comparison opens
    // The coarsest row within the tolerance, which the state cell marks; a
    // face may mark it more.
    std::optional<std::size_t> recommendedRow;
    // The tolerance's field, in milliseconds.
    std::string tolerance;
    // The file's tracks, a line each (TrackLines).
    std::vector<std::string> tracks;
    // Why the recommended row is (RecommendationText); empty where none is.
    std::string recommendation;
    // What a save may move (動かすもの): the choices' texts, none where
    // nothing holds the file back and everything moves; and the one chosen.
    std::vector<std::string> moveChoices;
    std::size_t moveChoice = 0;
    // The typed resolution's range, and its value as the comparison opens.
    std::int32_t typedMin = 1;
    std::int32_t typedMax = 0;
    std::int32_t typedDefault = 1;
};

ComparisonTable MakeComparisonTable(const GridComparison& comparison);

// typed as a resolution a save may be asked for, or none outside the range.
std::optional<std::int32_t> AcceptedResolution(std::optional<std::int64_t> typed);

// One bar of the strip across the song: the bar, how dark its cell is
// (its largest error against the row's largest, 0 to 1) and its tooltip.
struct StripCell {
    std::int64_t bar = 1;
    double shade = 0;
    std::string tip;
};

// How dark a face draws a cell, 0 to 1: its shade, but a quarter at least,
// so that a cell of a small error stays visible.
double StripDarkness(const StripCell& cell);

// Where a strip `width` pixels wide across songBars bars draws a bar's cell:
// from its left edge to its right one, a pixel at least however many bars
// share it; and the cell drawn at x (of cells, ascending bars, each drawn
// over those before it), which a click or the mouse is on; none over a
// blank bar. Every face draws and finds cells by these two.
struct StripSpan {
    int left = 0;
    int right = 0;
};
StripSpan StripCellSpan(std::int64_t bar, std::int64_t songBars, int width);
std::optional<std::size_t> StripCellAt(int x, std::span<const StripCell> cells,
                                       std::int64_t songBars, int width);

// What a face paints on a strip `width` pixels wide: runs of pixel columns,
// each column as dark as the darkest cell over it (a long song has many bars
// a pixel: a rectangle a bar painted each column over and over), blank
// columns left out.
struct StripRun {
    int left = 0;
    int right = 0;
    double darkness = 0;

    friend bool operator==(const StripRun&, const StripRun&) = default;
};
std::vector<StripRun> StripRuns(std::span<const StripCell> cells, std::int64_t songBars, int width);

// The strip's keys, as every face reads them: Left, Right, Home, End, and
// Enter or Space, which chooses the cell the keyboard is on. A table's rows
// go by the same keys, Up and Down for Left and Right.
enum class StripKey { Previous, Next, First, Last, Choose };
// The cell the keyboard is on after key, of count cells, from focused.
std::size_t StripCellAfter(StripKey key, std::size_t focused, std::size_t count);

// The keys of the table where a face's toolkit has no table of its own (the
// page): the arrows, Home and End go to a row and choose it, Space chooses
// the row the keyboard is on, Enter saves it, Escape closes the comparison.
enum class TableKey { Up, Down, Home, End, Space, Enter, Escape };

// What the list under the table shows for the chosen row: the line above
// it, its columns and how many rows it has (a face asks for the cells of the
// rows it draws: MoveCells), and the strip: one cell a bar of the song,
// those listed shaded, with its text for a screen reader.
struct MovesList {
    std::string summary;
    bool failed = false;
    std::vector<std::string> headers;
    // The columns of words (left-aligned); the others hold figures.
    std::vector<bool> wordColumns;
    std::size_t count = 0;
    // The bars the strip spans: the song's, or up to the last moved bar
    // where the song counts none (SMPTE time).
    std::int64_t songBars = 0;
    std::vector<StripCell> strip; // ascending bars; the others are blank
    std::string stripText;
    // The column the list is sorted by, and which way; none: in time.
    std::optional<std::size_t> sortColumn;
    bool descending = false;
};

MovesList MakeMovesList(const RowMoves& moves);
// What busy work that did not end leaves said under the table or the list.
std::string BusyFailureText(BusyEnd end);

// What the presenter needs from the face that draws the comparison: its
// table, the row and the number the user chose, the line under the table,
// and the questions and busy cursor of a save.
class ComparisonView : public SaveQuestions {
public:
    virtual void ShowTable(const ComparisonTable& table) = 0;
    // The selected row, none when no row is selected.
    virtual std::optional<std::size_t> SelectedRow() const = 0;
    // The typed resolution; none when the field holds no whole number.
    virtual std::optional<std::int64_t> TypedResolution() const = 0;
    // The line under the table: what came of the last save.
    virtual void ShowSaveResult(std::string_view text, bool failed) = 0;
    virtual void Beep() = 0;
    // The list of the chosen row's moved events and its strip, anew.
    virtual void ShowMoves(const MovesList& list) = 0;
    // Where to save the list of moves, from a save dialog for CSV files that
    // starts at suggested; nothing when the user cancelled. By default the
    // save dialog of the file's own saves.
    virtual std::optional<std::string> AskListPath(std::string_view suggested) {
        return AskOutputPath(suggested);
    }
    // Brings the list's row index into view and selects it.
    virtual void ScrollMovesTo(std::size_t index) = 0;
    // Selects the table's row, and gives it the keyboard.
    virtual void SelectRow(std::size_t row) = 0;
    // 分解能を変えずに直す: whether it is offered for the chosen row (its
    // resolution divides the division), and whether it is checked.
    virtual void ShowKeepDivision(bool offered, bool checked) = 0;
    // The comparison closes.
    virtual void Close() = 0;
};

// Where Enter was pressed.
enum class EnterIn { Table, TypedField, ToleranceField };

class ComparisonPresenter {
public:
    // The file is read again, and saved, at the comparison's path.
    ComparisonPresenter(ComparisonView& view, GridComparison comparison);
    // The file is read again, and saved, through file.
    ComparisonPresenter(ComparisonView& view, GridComparison comparison, ComparedFile& file);
    ComparisonPresenter(const ComparisonPresenter&) = delete;
    ComparisonPresenter& operator=(const ComparisonPresenter&) = delete;

    // The comparison opens: the view draws its table.
    void Open();
    // The tolerance's field now holds text: the rows are marked anew, or
    // the line under the table says what the field takes.
    void ToleranceEdited(std::string_view text);
    // The choice of what a save may move is now the one at index (of the
    // table's moveChoices): the rows are marked anew, the chosen one kept.
    void MoveChoiceChosen(std::size_t index);
    // 分解能を変えずに直す was checked or cleared.
    void KeepDivisionChanged(bool checked);
    // The save button under the table, or a double-click on a row.
    void SaveRowRequested();
    // The save button beside the typed resolution.
    void SaveTypedRequested();
    // Enter saves what has the focus: the typed resolution in its field,
    // the selected row in the table; in the tolerance's field, which marks
    // the rows as it is typed, it saves nothing.
    void EnterPressed(EnterIn where);
    // A key in the table of a face without a table of its own.
    void TableKeyPressed(TableKey key);
    // Saves at resolution, asking what a save must ask; the line under the
    // table says what came of it. The cost is estimated first, and the
    // resolution joins the rows with it; a resolution that moves events is
    // confirmed with that cost, then the output is asked for, and the one
    // rescale of the program writes it. While a question waits for its
    // answer, no other save starts.
    void SaveAt(std::int32_t resolution);
    // The answer to the question of a save whose events move, where the face
    // gave it later (Reply::Later).
    void RoundingAnswered(bool yes);

    // The chosen row is now another (the view's SelectedRow): the list
    // under the table follows it. The file is read again for it, as busy
    // work, unless the row is the one listed.
    void RowChosen();
    // A cell of the strip was clicked, or Enter pressed on it: the list
    // scrolls to the bar's first moved event. None: a click where the strip
    // is blank, which beeps as a bar where nothing moves does.
    void BarChosen(std::optional<std::int64_t> bar);
    // A header of the list was clicked: the list is shown sorted by that
    // column, the other way round when it already was. Another row's list
    // comes in time again.
    void MovesHeaderClicked(std::size_t column);
    // The cells of the list's row index, which a face asks for as it draws.
    std::vector<std::string> MoveCells(std::size_t index) const;
    // Ctrl+C in the list: its rows as TSV under its header, for the face to
    // put on the clipboard; with nothing listed or chosen, a beep and
    // nothing to copy.
    std::string CopyMoves(std::span<const std::size_t> rows);
    // 一覧を保存…: the chosen row's whole list as CSV, where the user says;
    // the line under the table says what came of it.
    void SaveMovesRequested();

    const GridComparison& Comparison() const { return comparison_; }

private:
    // A resolution the user saved at, or asked about, joins the rows with
    // the cost its save estimated, and is chosen; its moves are listed once
    // the save is over, so that its question comes at once.
    void AddRow(std::int32_t resolution, const RescaleReport& estimate);
    // The moves listed are these (none: nothing listed), shown in time.
    void TakeMoves(std::optional<RowMoves> moves);
    // The list's row shown at place: an index into moves_->events.
    std::size_t Shown(std::size_t place) const { return order_.empty() ? place : order_[place]; }
    // A list of nothing whose line says text: why nothing is listed, or not yet.
    static MovesList ListSaying(std::string text, bool failed);
    // The view draws table, and the list follows its chosen row, now or,
    // where later, once the save is over.
    enum class List { Now, AfterSave };
    void ShowTable(const ComparisonTable& table, List list = List::Now);
    // The keyboard goes to the table's row, which is chosen.
    void GoToRow(std::size_t row);
    // The table anew, the user's row kept chosen where there is one.
    void Remark();
    // A save's estimate and write alike, as the user chose.
    RescaleOptions SaveOptions(std::int32_t resolution) const;
    // The save at resolution, once the user agreed to what it costs.
    void Write(std::int32_t resolution);
    // The line under the table says what came of a save; a failure beeps.
    // Nothing is said when the user cancelled, and the line clears: that of
    // an earlier save would be taken for this one's.
    void SaveFinished(const std::string& text, bool failed);

    ComparisonView& view_;
    GridComparison comparison_;
    // Where the file is read and written, unless the face hands another.
    FileOnDisk onDisk_;
    ComparedFile& file_;
    // The resolution of a save whose question waits for its answer.
    std::optional<std::int32_t> asking_;
    // The chosen row's moved events, once found.
    std::optional<RowMoves> moves_;
    // How the list is sorted: its order (indices into moves_->events, none
    // when in time), the column and which way, and where each bar's first
    // move stands in that order.
    std::vector<std::uint32_t> order_;
    std::optional<std::size_t> sortColumn_;
    bool descending_ = false;
    std::vector<std::size_t> barsFirst_;
    bool showingTable_ = false;
    // The resolution whose moves wait for its save to be over, while it is
    // the row chosen.
    std::optional<std::int32_t> listAfterSave_;
};

} // namespace quorvel::window
