#pragma once

#include "ResolutionGrid.h"

#include <cstdint>
#include <optional>

namespace quorvel {

// What moving a file's events to the ticks of another resolution costs.
struct RoundingCost {
    std::int64_t events = 0;
    // Events whose time changed, of every kind.
    std::int64_t eventsMoved = 0;
    // Notes whose start moved, each counted once, by its note on.
    std::int64_t notesMoved = 0;
    // Notes that had length and would have lost it: their note off is put
    // one tick after their note on.
    std::int64_t notesLengthened = 0;
    // Two notes of one key within one tick of the new resolution: the
    // earlier ones end where they start, so that the key's note ons and
    // note offs keep their order.
    std::int64_t notesKeptShort = 0;
    // End of Track events put later, to stay behind a lengthened note.
    std::int64_t eventsPushed = 0;
    // The largest distance of an event from its exact time, in ticks of the
    // file's own division, and in milliseconds at the tempo in force there.
    double maxError = 0;
    double maxErrorMs = 0;
    // The earliest event that moved in time, ties to the lowest track.
    std::optional<GridPosition> first;

    bool operator==(const RoundingCost&) const = default;
};

} // namespace quorvel
