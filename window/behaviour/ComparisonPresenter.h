#pragma once

#include "GridComparison.h"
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
    // The typed resolution's range, and its value as the comparison opens.
    std::int32_t typedMin = 1;
    std::int32_t typedMax = 0;
    std::int32_t typedDefault = 1;
};

ComparisonTable MakeComparisonTable(const GridComparison& comparison);

// typed as a resolution a save may be asked for, or none outside the range.
std::optional<std::int32_t> AcceptedResolution(std::optional<std::int64_t> typed);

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
};

// Where Enter was pressed.
enum class EnterIn { Table, TypedField, ToleranceField };

class ComparisonPresenter {
public:
    ComparisonPresenter(ComparisonView& view, GridComparison comparison);

    // The comparison opens: the view draws its table.
    void Open();
    // The tolerance's field now holds text: the rows are marked anew, or
    // the line under the table says what the field takes.
    void ToleranceEdited(std::string_view text);
    // The save button under the table, or a double-click on a row.
    void SaveRowRequested();
    // The save button beside the typed resolution.
    void SaveTypedRequested();
    // Enter saves what has the focus: the typed resolution in its field,
    // the selected row in the table; in the tolerance's field, which marks
    // the rows as it is typed, it saves nothing.
    void EnterPressed(EnterIn where);
    // Saves at resolution, asking what a save must ask; the line under the
    // table says what came of it.
    void SaveAt(std::int32_t resolution);

    const GridComparison& Comparison() const { return comparison_; }

private:
    // A resolution the user saved at, or asked about, joins the rows with
    // the cost its save estimated, and is chosen.
    void AddRow(std::int32_t resolution, const RescaleReport& estimate);

    ComparisonView& view_;
    GridComparison comparison_;
};

} // namespace quorvel::window
