#include "GridComparison.h"

#include "GridCosts.h"
#include "Utf8Text.h"

namespace quorvel::window {

namespace {

GridComparison Counted(const FileCheck& check, const ResolutionGrid& grid,
                       std::span<const std::int32_t> targets) {
    const CheckOutcome& outcome = check.Outcome();
    GridComparison comparison;
    comparison.path = outcome.path;
    comparison.fileName = Utf8FromPath(PathFromUtf8(outcome.path).filename());
    comparison.rows = check.GridRows(targets);
    comparison.optimal = outcome.Optimal();
    comparison.division = outcome.division.value_or(0);
    comparison.meters = grid.Meters();
    comparison.lastTick = grid.LastTick();
    comparison.outcome = outcome;
    return comparison;
}

} // namespace

GridComparison MakeGridComparison(const FileCheck& check, const ResolutionGrid& grid,
                                  std::span<const std::int32_t> targets) {
    GridComparison comparison = Counted(check, grid, targets);
    comparison.writability =
        WhyNotWritable(comparison.outcome, check.State().FileData, comparison.rows);
    return comparison;
}

GridComparison MakeUnreadComparison(const FileCheck& check, const ResolutionGrid& grid) {
    return Counted(check, grid, {});
}

void ReadWritability(GridComparison& comparison) {
    if (!comparison.unread) {
        return;
    }
    comparison.writability =
        WhyNotWritable(comparison.outcome, *comparison.unread, comparison.rows);
    comparison.unread.reset();
}

} // namespace quorvel::window
