#pragma once

#include "FileCheck.h"
#include "ResolutionGrid.h"
#include "TickPlanner.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorvel {

// The grid's rows after a check that completed, each with exactly what a
// rescale rounding to its resolution would report: the rows where some note
// may lose its length are placed by the rescale's own planner (a pass over
// the file for each), the others are true as the check counted them. Where
// the rescale would refuse the file, the counted rows are all there is.
std::vector<GridRow> RowsAsRescaled(const FileCheck& check,
                                    std::span<const std::int32_t> targets = {});
// The same for rows a check of image counted, with its outcome.
std::vector<GridRow> RowsAsRescaled(std::vector<GridRow> rows, const CheckOutcome& outcome,
                                    std::span<const std::uint8_t> image);

// A row from the cost of a rescale at its resolution.
GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost);

} // namespace quorvel
