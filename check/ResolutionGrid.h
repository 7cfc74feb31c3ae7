#pragma once

#include "WalkObserver.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// Where an event stands: its track (1-based) and its tick, the sum of the
// delta times from the start of that track.
struct GridPosition {
    std::int32_t track = 0;
    std::int64_t tick = 0;

    bool operator==(const GridPosition&) const = default;
};

// What moving every event to the nearest tick of a coarser resolution would
// cost: for resolution R of a file with division D, an event is off the grid
// when its tick is not a multiple of D ÷ R.
struct GridRow {
    std::int32_t resolution = 0;
    std::int64_t offGrid = 0;          // events of every kind, End of Track included
    std::int64_t offGridNotes = 0;     // note on and note off events
    std::int64_t maxError = 0;         // in the file's ticks, to the nearest grid tick
    std::optional<GridPosition> first; // the first off-grid event in file order

    bool operator==(const GridRow&) const = default;
};

// Counts, in the check's one pass, the events at each tick modulo the
// division. Every candidate resolution divides the division, so a tick's
// distance to its grid follows from that residue alone: memory grows with
// the division, never with the number of events.
class ResolutionGrid : public WalkObserver {
public:
    void OnCalculationStart(std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override;

    // One row per divisor of the division, in ascending resolution; none for
    // a division of 0. Meaningful after a calculation that completed.
    std::vector<GridRow> Rows() const;

private:
    struct Residue {
        std::int64_t events = 0;
        std::int64_t notes = 0;
        std::int64_t firstOrder = -1; // the first event's place in file order
        GridPosition first;
    };

    std::int32_t division_ = 0;
    std::vector<Residue> residues_;
    std::int32_t track_ = 0;
    std::int32_t residue_ = 0; // the event's tick modulo the division
    std::int64_t order_ = 0;
};

} // namespace quorvel
