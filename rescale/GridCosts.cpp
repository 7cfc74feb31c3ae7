/*
 * Narrows the rows of a check to those the rescale would write, then picks one and says why.
 * WhyNotWritable comes first: it asks about the file as a whole, then about single rows, and both
 * pickers work on the rows its Writability leaves. RecommendedResolution judges the tolerance for
 * both pickers, so they agree on which rows are within it. RecommendedBecause words the choice
 * from the same counts by kind that the choice was made on.
 */
#include "GridCosts.h"

#include "SmfLayout.h"
#include "TickRewrite.h"

#include <algorithm>
#include <limits>

#include "RescalePlan.h"
#include "TickRewrite.h"

#include <algorithm>
#include <tuple>
#include <variant>

namespace quorvel {

namespace {

std::vector<GridRow> Written(std::span<const GridRow> rows, const Writability& writability) {
    std::vector<GridRow> written;
    if (writability.file) {
        return written;
    }
    for (const GridRow& row : rows) {
        if (writability.Row(row.resolution) == nullptr) {
            written.push_back(row);
        }
    }
    return written;
}

} // namespace

// The refused rows go before the choice, not after it: a refused row that was the coarsest within
// the tolerance would otherwise hide a finer one that can be written.
std::optional<std::int32_t> CoarsestWritable(std::span<const GridRow> rows, double toleranceMs,
                                             const Writability& writability) {
    return RecommendedResolution(Written(rows, writability), toleranceMs);
}

std::optional<std::int32_t> RecommendedWritable(std::span<const GridRow> rows, double toleranceMs,
                                                const Writability& writability) {
    const std::vector<GridRow> written = Written(rows, writability);
    const std::optional<std::int32_t> coarsest = RecommendedResolution(written, toleranceMs);
    if (!coarsest) {
        return std::nullopt;
    }
    std::optional<std::int32_t> optimal;
    // Taken from all the rows, not just the written ones, so an exact row that is refused still
    // bounds the search below.
    for (const GridRow& row : rows) {
        if (row.Exact() && (!optimal || row.resolution < *optimal)) {
            optimal = row.resolution;
        }
    }
    const auto starts = [](const GridRow& row) {
        return row.offGridByKind[IndexOf(EventKind::NoteStart)];
    };
    const auto ends = [](const GridRow& row) {
        return row.offGridByKind[IndexOf(EventKind::NoteEnd)];
    };
    const GridRow* best = nullptr;
    for (const GridRow& row : written) {
        // Within the tolerance as RecommendedResolution reads it.
        const GridRow one[] = {row};
        // A span of one row turns RecommendedResolution into a yes or no for that row: an empty
        // answer compares unequal to its resolution, and the row is skipped.
        if ((optimal && row.resolution >= *optimal) ||
            RecommendedResolution(one, toleranceMs) != row.resolution) {
            continue;
        }
        // Tuples compare from the left, so a later figure only breaks ties. With no other events
        // moved, 0 starts and 16 ends at 480 give (0, 16, 0, 480), which beats (1, 0, 0, 96) for 1
        // start and no ends at 96.
        const auto key = [&](const GridRow& r) {
            return std::tuple(starts(r), ends(r), r.offGrid - starts(r) - ends(r), r.resolution);
        };
        if (best == nullptr || key(row) < key(*best)) {
            best = &row;
        }
    }
    return best != nullptr ? best->resolution : coarsest;
}

std::string RecommendedBecause(const GridRow& row) {
    if (row.Exact()) {
        return "no coarser resolution is within the tolerance";
    }
    const std::int64_t starts = row.offGridByKind[IndexOf(EventKind::NoteStart)];
    const std::int64_t ends = row.offGridByKind[IndexOf(EventKind::NoteEnd)];
    if (starts != 0) {
        return "the fewest note starts move (" + std::to_string(starts) + ")";
    }
    std::string moved;
    for (const EventKind kind : kAllEventKinds) {
        if (const std::int64_t count = row.offGridByKind[IndexOf(kind)]; count != 0) {
            moved += std::string(moved.empty() ? "" : ", ") + std::to_string(count) + " " +
                     std::string(KindName(kind));
        }
    }
    return std::string(ends == 0 ? "no note moves (only " : "no note start moves (") + moved +
           " move)";
}

GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost) {
    GridRow row = cost;
    row.resolution = resolution;
    return row;
}

Writability WhyNotWritable(const CheckOutcome& outcome, std::span<const std::uint8_t> image,
                           std::span<const GridRow> rows) {
    Writability writability;
    // Only a refusal matters here; the resolution chosen is not used.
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
    // Read without a test, so an outcome that gets this far must hold a division.
    const std::int64_t division = *outcome.division;
    for (const GridRow& row : rows) {
        // Rounded, a delta time becomes at most its share of the new
        // resolution and two ticks more (a lengthened note off, an End of
        // Track behind it); the planner counts ticks up to its limit. Only a
        // row that either could pass is asked of the rescale itself.
        const std::int64_t resolution = row.resolution;
        // From division 480 to 960, a delta time of 200,000,000 becomes 400,000,002 with the two
        // spare ticks, past the 268,435,455 a quantity holds, so that row is tried. At 480 it is
        // 200,000,002 and passes.
        const std::int64_t largest = std::int64_t{strict.largestDelta} * resolution / division + 2;
        const std::int64_t tickLimit = (std::numeric_limits<std::int64_t>::max() / 4) /
                                       std::max({std::int64_t{1}, division, resolution});
        if (largest <= smf::kLargestQuantity && strict.latestTick <= tickLimit) {
            continue;
        }
        // A whole rewrite of the file, made only to learn whether it is refused; what it writes is
        // dropped.
        const auto rewritten =
            RewriteAtResolution(image, row.resolution, strict.tempos, false, row.Exact());
        if (const auto* refused = std::get_if<RescaleRefusal>(&rewritten)) {
            writability.rows.push_back(*refused);
            // Row() finds a refusal by its resolution, so it is set here whatever the rewrite left
            // in it.
            writability.rows.back().resolution = row.resolution;
        }
    }
    return writability;
}

} // namespace quorvel
