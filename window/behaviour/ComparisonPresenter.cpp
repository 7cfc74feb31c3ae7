#include "ComparisonPresenter.h"

#include "ComparisonTexts.h"
#include "NumberText.h"
#include "RescalePlan.h"

namespace quorvel::window {

namespace {

std::string FirstOffGrid(const std::optional<GridPosition>& first) {
    return first ? std::to_string(first->track) + " / " + std::to_string(first->tick)
                 : std::string(kNothingMoves);
}

} // namespace

ComparisonTable MakeComparisonTable(const GridComparison& comparison) {
    ComparisonTable table;
    table.title = std::string(kComparisonTitle) + comparison.fileName;
    table.headers.assign(kComparisonHeaders.begin(), kComparisonHeaders.end());
    for (const GridRow& row : comparison.rows) {
        if (comparison.optimal == row.resolution) {
            table.chosenRow = table.cells.size();
        }
        table.cells.push_back({std::to_string(row.resolution), std::to_string(row.offGrid),
                               std::to_string(row.offGridNotes), std::to_string(row.maxError),
                               Fixed(row.maxErrorMs, 2), FirstOffGrid(row.first)});
        table.resolutions.push_back(row.resolution);
    }
    table.typedMax = kLargestResolution;
    table.typedDefault = comparison.optimal.value_or(1);
    return table;
}

std::optional<std::int32_t> AcceptedResolution(std::optional<std::int64_t> typed) {
    if (!typed || *typed < 1 || *typed > kLargestResolution) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*typed);
}

ComparisonPresenter::ComparisonPresenter(ComparisonView& view, GridComparison comparison)
    : view_(view), comparison_(std::move(comparison)) {}

void ComparisonPresenter::Open() { view_.ShowTable(MakeComparisonTable(comparison_)); }

void ComparisonPresenter::SaveRowRequested() {
    const std::optional<std::size_t> row = view_.SelectedRow();
    if (!row || *row >= comparison_.rows.size()) {
        view_.Beep();
        return;
    }
    SaveAt(comparison_.rows[*row].resolution);
}

void ComparisonPresenter::SaveTypedRequested() {
    const std::optional<std::int32_t> resolution = AcceptedResolution(view_.TypedResolution());
    if (!resolution) {
        view_.ShowSaveResult(kTypedOutOfRange, true);
        view_.Beep();
        return;
    }
    SaveAt(*resolution);
}

void ComparisonPresenter::EnterPressed(EnterIn where) {
    if (where == EnterIn::TypedField) {
        SaveTypedRequested();
    } else {
        SaveRowRequested();
    }
}

void ComparisonPresenter::SaveAt(std::int32_t resolution) {
    const SaveResult result = SaveAtResolution(comparison_, resolution, view_);
    if (result.text.empty()) {
        return;
    }
    view_.ShowSaveResult(result.text, result.failed);
    if (result.failed) {
        view_.Beep();
    }
}

} // namespace quorvel::window
