#pragma once

#include "FileCheck.h"
#include "ResolutionGrid.h"
#include "TickPlanner.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

// Whether the rescale would write the file a check of image completed with
// this outcome: why it would write no row (its division, or a strict reading
// of its bytes), or else the rows it would still refuse, each refusal at its
// row's resolution (a delta time that a finer resolution takes past what a
// file holds, a track too long to count at it). The rows' figures come from
// the check itself; this alone is what it cannot tell.
struct Writability {
    std::optional<RescaleRefusal> file;
    std::vector<RescaleRefusal> rows;

    // Why the row at resolution is not written; none when it is.
    const RescaleRefusal* Row(std::int32_t resolution) const {
        if (file) {
            return &*file;
        }
        for (const RescaleRefusal& refusal : rows) {
            if (refusal.resolution == resolution) {
                return &refusal;
            }
        }
        return nullptr;
    }
};
Writability WhyNotWritable(const CheckOutcome& outcome, std::span<const std::uint8_t> image,
                           std::span<const GridRow> rows);

// The row to recommend, of those within toleranceMs that the rescale writes:
// of the rows coarser than the file's optimal resolution, the one that moves
// the fewest note starts, then the fewest note ends, then the fewest other
// events, then the coarser; the optimal row where no coarser one is within.
// A musician who mends a file wants its notes to stay where they were
// played: the coarsest row may move them, where another moves only a pedal.
std::optional<std::int32_t> RecommendedWritable(std::span<const GridRow> rows, double toleranceMs,
                                                const Writability& writability);
// The coarsest row within toleranceMs that the rescale writes, whatever it
// moves.
std::optional<std::int32_t> CoarsestWritable(std::span<const GridRow> rows, double toleranceMs,
                                             const Writability& writability);

// Why a row is recommended, in English for scripts and the command line:
// "no note start moves (16 note-end move)".
std::string RecommendedBecause(const GridRow& row);

// A row from the cost of a rescale at its resolution.
GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost);

} // namespace quorvel
