#pragma once

#include "FileCheck.h"
#include "ResolutionGrid.h"
#include "TickPlanner.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

// Why the rescale would refuse to write the file a check of image completed
// with this outcome, at any row: its division, or a strict reading of its
// bytes; none when it would write it. The rows' figures come from the check
// itself; this alone is what it cannot tell.
std::optional<RescaleRefusal> WhyNotWritable(const CheckOutcome& outcome,
                                             std::span<const std::uint8_t> image);

// A row from the cost of a rescale at its resolution.
GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost);

} // namespace quorvel
