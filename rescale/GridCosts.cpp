/*
 * Turns a rounding cost into a grid row, and finds why a checked file would be refused whatever
 * the row: first from the check's outcome with no resolution named, then from its bytes.
 */
#include "GridCosts.h"

#include "RescalePlan.h"
#include "TickRewrite.h"

#include <algorithm>
#include <variant>

namespace quorvel {

GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost) {
    GridRow row = cost;
    row.resolution = resolution;
    return row;
}

std::optional<RescaleRefusal> WhyNotWritable(const CheckOutcome& outcome,
                                             std::span<const std::uint8_t> image) {
    const auto chosen = ChooseResolution(outcome, {std::nullopt, true});
    if (const auto* refused = std::get_if<RescaleRefusal>(&chosen)) {
        return *refused;
    }
    // Read only for its refusal; the map itself is dropped.
    const auto tempos = ReadTempoMap(image);
    if (const auto* refused = std::get_if<RescaleRefusal>(&tempos)) {
        return *refused;
    }
    return std::nullopt;
}

} // namespace quorvel
