#pragma once

#include "TempoMap.h"
#include "WalkObserver.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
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
    double maxErrorMs = 0;             // the same at the tempo in force at each event
    std::optional<GridPosition> first; // the first off-grid event in file order

    bool operator==(const GridRow&) const = default;
};

// Counts, in the check's one pass, the events at each tick modulo the
// division. Every candidate resolution divides the division, so a tick's
// distance to its grid follows from that residue alone: memory grows with
// the division, never with the number of events.
//
// An error in milliseconds needs the tempo at each event, so each residue
// keeps the slowest tempo any of its events met. The tempo map is built as
// the walk goes; a Set Tempo event found in a later track for a tick that an
// earlier track already passed makes it stale, and then a second walk with
// the finished map (UseTempoMap) gives the true figures.
class ResolutionGrid : public WalkObserver {
public:
    void OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override { Count(event); }

    // OnEvent without the virtual call, for the walk to call directly: the
    // call through the vtable once per event cost --grid a third of its time
    // on a whole process (bench/run-ratios).
    void Count(const WalkedEvent& event) {
        if (division_ <= 0) {
            return;
        }
        // Both terms are below 2^28, so the sum cannot overflow; most deltas
        // are shorter than a quarter note, and then no division is needed.
        residue_ += event.delta;
        if (residue_ >= division_) {
            residue_ %= division_;
        }
        lastTick_ = event.tick;
        if (event.status == 0xFF && NoteTempo(event)) {
            tempoUntil_ = event.tick; // look again from this event on
        }
        if (event.tick >= tempoUntil_) {
            tempo_ = tempos_.At(track_, event.tick);
            tempoUntil_ = tempos_.NextChangeAfter(track_, event.tick);
        }
        Residue& counts = residues_[static_cast<std::size_t>(residue_)];
        if (counts.events == 0) {
            counts.first = {track_, event.tick};
        }
        ++counts.events;
        // Note off (8n) and note on (9n) alike.
        counts.notes += (event.status & 0xE0) == 0x80 ? 1 : 0;
        counts.slowestTempo = std::max(counts.slowestTempo, tempo_);
    }

    // One row per divisor of the division, in ascending resolution; none for
    // a division of 0. Meaningful after a calculation that completed.
    std::vector<GridRow> Rows() const;

    // The Set Tempo events the last walk met, and whether the milliseconds
    // of Rows() took every one of them into account.
    const TempoMap& Tempos() const { return tempos_; }
    bool TemposComplete() const { return !tempoStale_; }
    // The next walks use this finished map instead of building their own.
    void UseTempoMap(TempoMap tempos) { presetTempos_ = std::move(tempos); }

private:
    struct Residue {
        std::int64_t events = 0;
        std::int64_t notes = 0;
        // The first event: ticks never go back within a track, and two
        // residues never share a tick of one track, so (track, tick) orders
        // the first events of all residues as the file does.
        GridPosition first;
        std::uint32_t slowestTempo = 0; // µs per quarter note
    };

    // Adds the tempo a Set Tempo event sets to the map being built; whether
    // it was one.
    bool NoteTempo(const WalkedEvent& event);

    std::int32_t division_ = 0;
    std::vector<Residue> residues_;
    std::int32_t track_ = 0;
    std::int32_t residue_ = 0; // the event's tick modulo the division
    std::span<const std::uint8_t> image_;
    TempoMap tempos_;
    std::optional<TempoMap> presetTempos_;
    bool tempoStale_ = false;
    // The tempo in force in the current track, up to the tick before
    // tempoUntil_: ticks only grow within a track, so it is looked up again
    // only where the map changes.
    std::uint32_t tempo_ = TempoMap::kDefaultTempo;
    std::int64_t tempoUntil_ = 0;
    std::int64_t lastTickOfEarlierTracks_ = -1;
    std::int64_t lastTick_ = 0;
};

} // namespace quorvel
