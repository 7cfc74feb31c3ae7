#include "GridComparison.h"

#include "FileLoading.h"
#include "GridCosts.h"

namespace quorvel::window {

GridComparison MakeGridComparison(const FileCheck& check, const ResolutionGrid& grid,
                                  std::span<const std::int32_t> targets) {
    const CheckOutcome& outcome = check.Outcome();
    GridComparison comparison;
    comparison.path = outcome.path;
    comparison.fileName = Utf8FromPath(PathFromUtf8(outcome.path).filename());
    comparison.rows = RowsAsRescaled(check, targets);
    comparison.optimal = outcome.Optimal();
    comparison.division = outcome.division.value_or(0);
    comparison.meters = grid.Meters();
    return comparison;
}

} // namespace quorvel::window
