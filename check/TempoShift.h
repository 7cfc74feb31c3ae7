#pragma once

#include "TempoMap.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// How far an event moves in time when a file is rounded to another
// resolution: its own move, and that of the Set Tempo events before it,
// which round to their nearest ticks as every event does. A tempo event moved
// earlier lets the tempo after it start sooner, so every later event moves
// with it, as far as the two tempos differ over the ticks it moved.
namespace quorvel {

// When each tick of a file plays, in microseconds from its start: the
// map's changes with the time each starts at.
class TempoTimeline {
public:
    // Over map, which must outlive it; in order, or else over an ordered copy.
    TempoTimeline(const TempoMap& map, std::int32_t division);
    // Over a map of its own.
    TempoTimeline(TempoMap&& map, std::int32_t division);
    // It points into the map it owns.
    TempoTimeline(const TempoTimeline&) = delete;
    TempoTimeline& operator=(const TempoTimeline&) = delete;

    // The time of tick of track. hint is where the last lookup of the
    // track ended (0 at first): a walk's ticks move on little between two
    // events, and each lookup then costs the logarithm of that step.
    double At(std::int32_t track, std::int64_t tick, std::size_t& hint) const;
    double At(std::int32_t track, std::int64_t tick) const {
        std::size_t hint = 0;
        return At(track, tick, hint);
    }

private:
    void Start();
    std::optional<TempoMap> owned_;
    const TempoMap* map_;
    std::int32_t division_;
    std::vector<double> starts_; // µs, by change
};

// The tempo map of map's file rounded to resolution, in ticks of resolution:
// each change at its nearest tick, and of two there at one tick the later
// track's, as the written file holds them. map must be Ordered().
TempoMap RoundedTempoMap(const TempoMap& map, std::int32_t division, std::int32_t resolution);

// Whether rounding to resolution moves a Set Tempo event whose tempo differs
// from the one before it: then events move in time beyond their own moves.
bool TempoMoves(const TempoMap& map, std::int32_t division, std::int32_t resolution);

// The exact move in time of events that go from their ticks to ticks of
// another resolution: each one's time in the rounded file less its time in
// the file, in milliseconds, from the two files' timelines; lookups within
// a track move on from the last one.
class TimeShifts {
public:
    // The timelines must outlive this.
    TimeShifts(const TempoTimeline& input, const TempoTimeline& rounded)
        : input_(input), rounded_(rounded) {}
    // An event at tick of track that goes to placed.
    double Ms(std::int32_t track, std::int64_t tick, std::int64_t placed) {
        if (track != track_) {
            track_ = track;
            inputHint_ = 0;
            roundedHint_ = 0;
        }
        return (rounded_.At(track, placed, roundedHint_) - input_.At(track, tick, inputHint_)) /
               1000.0;
    }

private:
    const TempoTimeline& input_;
    const TempoTimeline& rounded_;
    std::int32_t track_ = 0;
    std::size_t inputHint_ = 0;
    std::size_t roundedHint_ = 0;
};

// Where an event stands among the tempo changes, for SegmentShifts: the
// change in force (-1 before the first), and the next one with its distance
// in ticks where it is less than a division away (-1 where not).
struct TempoPlace {
    std::int32_t segment = -1;
    std::int32_t next = -1;
    std::int32_t distance = -1;
    bool operator==(const TempoPlace&) const = default;
};

// The same move as a sum, for a count by tick modulo the division that knows
// no event's tick: an event in force of change `segment` (its place in
// map.Changes(), TempoMap::Reader::Segment(), -1 before the first) placed
// `error` ticks of the division from its own tick moves by the offset of its
// segment + error × the tempo ÷ the division; the offset is what the changes
// up to it moved, each by its own rounding (which its tick modulo the
// division tells) times the tempo it drops from the one before. Exact for an
// event that stays between the same two changes, as rounding to the nearest
// tick keeps every event but a note off put later or an End of Track pushed
// behind it (LaterMicroseconds); where two changes of different tracks round
// to one tick, the tempo that holds there may be the earlier one's, which
// this does not follow.
class SegmentShifts;

// What every row's offsets need, gathered once: each change's tick modulo
// the division, and the segments some event stands in (ascending, each
// once). A row then walks the changes once: the offset after each, and each
// Set Tempo event's own move, which the walk over the events leaves to it
// (a file of a million tempo changes would give it a million residues by
// change to time at every row).
class TempoDrift {
public:
    // map must outlive this, and stay as it is.
    TempoDrift(const TempoMap& map, std::int32_t division, std::vector<std::int32_t> segments);
    // The offsets of a row into shifts, whose memory a walk over every row
    // reuses: a million changes are megabytes a row.
    void At(std::int32_t resolution, SegmentShifts& shifts) const;

private:
    friend class SegmentShifts;
    const TempoMap* map_;
    std::int32_t division_;
    std::vector<std::int32_t> segments_;
    std::vector<std::int32_t> residues_; // of each change's tick
    // The residues of changes whose tempo differs from the one before.
    std::vector<std::int32_t> movingResidues_;
};

class SegmentShifts {
public:
    // Whether rounding to the resolution moves a change whose tempo differs
    // from the one before: TempoMoves().
    bool Drifts() const { return drifts_; }
    // In microseconds, for a segment TempoDrift was given (or -1).
    double Microseconds(std::int32_t segment, double error) const;
    // What the changes up to the segment at index (of those TempoDrift was
    // given) move every event after them by, in microseconds; 0 where
    // nothing drifts.
    double Offset(std::size_t index) const { return offsets_.empty() ? 0.0 : offsets_[index]; }
    // The largest move in time of a Set Tempo event the row moves, in
    // microseconds; 0 where nothing drifts.
    double LargestTempoEventMicroseconds() const { return tempoEvents_; }
    // The move of an event put one tick of the resolution after its nearest
    // tick, error ticks of the division after its own tick (a note off put
    // later, an End of Track pushed): where the next change rounds to that
    // nearest tick (landsWithIt), the tick it is put past plays at the tempo
    // that holds there in the rounded file.
    double LaterMicroseconds(const TempoPlace& place, double error, bool landsWithIt) const;

private:
    friend class TempoDrift;
    const TempoDrift* drift_ = nullptr;
    std::int32_t resolution_ = 0;
    bool drifts_ = false;
    std::vector<double> offsets_; // by TempoDrift's segments
    double tempoEvents_ = 0;
    std::vector<double> errors_; // by residue, in ticks of the division
};

} // namespace quorvel
