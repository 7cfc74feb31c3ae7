#include "GridCosts.h"

#include "SmfLayout.h"
#include "TickRewrite.h"

#include <algorithm>
#include <limits>

#include "RescalePlan.h"
#include "TickRewrite.h"

#include <algorithm>
#include <variant>

namespace quorvel {

std::optional<std::int32_t> RecommendedWritable(std::span<const GridRow> rows, double toleranceMs,
                                                const Writability& writability) {
    if (writability.file) {
        return std::nullopt;
    }
    std::vector<GridRow> written;
    for (const GridRow& row : rows) {
        if (writability.Row(row.resolution) == nullptr) {
            written.push_back(row);
        }
    }
    return RecommendedResolution(written, toleranceMs);
}

GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost) {
    GridRow row = cost;
    row.resolution = resolution;
    return row;
}

Writability WhyNotWritable(const CheckOutcome& outcome, std::span<const std::uint8_t> image,
                           std::span<const GridRow> rows) {
    Writability writability;
    const auto chosen = ChooseResolution(outcome, {std::nullopt, true});
    if (const auto* refused = std::get_if<RescaleRefusal>(&chosen)) {
        writability.file = *refused;
        return writability;
    }
    const auto read = ReadStrictly(image);
    if (const auto* refused = std::get_if<RescaleRefusal>(&read)) {
        writability.file = *refused;
        return writability;
    }
    const StrictReading& strict = std::get<StrictReading>(read);
    const std::int64_t division = *outcome.division;
    for (const GridRow& row : rows) {
        // Rounded, a delta time becomes at most its share of the new
        // resolution and two ticks more (a lengthened note off, an End of
        // Track behind it); the planner counts ticks up to its limit. Only a
        // row that either could pass is asked of the rescale itself.
        const std::int64_t resolution = row.resolution;
        const std::int64_t largest = std::int64_t{strict.largestDelta} * resolution / division + 2;
        const std::int64_t tickLimit = (std::numeric_limits<std::int64_t>::max() / 4) /
                                       std::max({std::int64_t{1}, division, resolution});
        if (largest <= smf::kLargestQuantity && strict.latestTick <= tickLimit) {
            continue;
        }
        const auto rewritten =
            RewriteAtResolution(image, row.resolution, strict.tempos, false, row.Exact());
        if (const auto* refused = std::get_if<RescaleRefusal>(&rewritten)) {
            writability.rows.push_back(*refused);
            writability.rows.back().resolution = row.resolution;
        }
    }
    return writability;
}

} // namespace quorvel
