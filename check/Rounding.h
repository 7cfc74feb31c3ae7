#pragma once

#include <cstdint>

// The one rounding rule of the program: an event at tick t of a file of
// division D goes to the nearest tick of R, t × R ÷ D rounded, a tie to the
// later tick. The grid, the planner, the re-check and the list of moves all
// round by these, so that they cannot disagree.
namespace quorvel {

// The nearest tick of resolution to tick. tick × resolution × 2 + division
// must fit in 63 bits, as the planner's limit on ticks makes sure.
constexpr std::int64_t NearestTick(std::int64_t tick, std::int32_t resolution,
                                   std::int32_t division) {
    return (2 * tick * resolution + division) / (2 * std::int64_t{division});
}

// Whether placed, a tick of resolution, is later than tick's nearest: a note
// off put after its note on's tick, or an End of Track put behind one.
constexpr bool PlacedLater(std::int64_t placed, std::int64_t tick, std::int32_t resolution,
                           std::int32_t division) {
    return 2 * placed * division > 2 * tick * resolution + division;
}

static_assert(NearestTick(1, 2, 4) == 1, "half a tick goes to the later tick");
static_assert(NearestTick(7, 24, 480) == 0 && NearestTick(10, 24, 480) == 1);
static_assert(PlacedLater(1, 0, 24, 480) && !PlacedLater(1, 10, 24, 480));

} // namespace quorvel
