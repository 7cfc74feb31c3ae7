#pragma once

#include "TempoMap.h"

#include <cstdint>
#include <vector>

// How far an event moves in time when a file is rounded to another
// resolution: its own move, and that of the Set Tempo events before it,
// which round to their nearest ticks as every event does. A tempo event moved
// earlier lets the tempo after it start sooner, so every later event moves
// with it, as far as the two tempos differ over the ticks it moved.
namespace quorvel {

// When each tick of a file plays, in microseconds from its start.
class TempoTimeline {
public:
    // map must be Ordered().
    TempoTimeline(const TempoMap& map, std::int32_t division);
    double At(std::int32_t track, std::int64_t tick) const;

private:
    struct Point {
        std::int32_t sequence = 0;
        std::int64_t tick = 0;
        std::uint32_t tempo = TempoMap::kDefaultTempo;
        double start = 0; // µs
    };
    bool perTrack_;
    std::int32_t division_;
    std::vector<Point> points_;
};

// The tempo map of map's file rounded to resolution, in ticks of resolution:
// each change at its nearest tick, and of two there at one tick the later
// track's, as the written file holds them. map must be Ordered().
TempoMap RoundedTempoMap(const TempoMap& map, std::int32_t division, std::int32_t resolution);

// Whether rounding to resolution moves a Set Tempo event whose tempo differs
// from the one before it: then events move in time beyond their own moves.
bool TempoMoves(const TempoMap& map, std::int32_t division, std::int32_t resolution);

// The exact move in time of an event at tick of track that goes to placed,
// a tick of resolution: its time in the rounded file less its time in the
// file, in milliseconds; input and rounded are the two files' timelines.
double TimeShiftMs(const TempoTimeline& input, const TempoTimeline& rounded, std::int32_t track,
                   std::int64_t tick, std::int64_t placed);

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
// `error` ticks of the division from its own tick moves by Offset(segment) +
// error × the tempo ÷ the division. Exact for an event that stays between
// the same two changes, as rounding to the nearest tick keeps every event
// but a note off put later or an End of Track pushed behind it; where two
// changes of different tracks round to one tick, the tempo that holds there
// may be the earlier one's, which this does not follow.
class SegmentShifts {
public:
    SegmentShifts(const TempoMap& map, std::int32_t division, std::int32_t resolution);
    // Whether any offset is not 0: TempoMoves().
    bool Drifts() const { return drifts_; }
    // In microseconds.
    double Microseconds(std::int32_t segment, double error) const {
        if (segment < 0) {
            return error * TempoMap::kDefaultTempo / division_;
        }
        const auto k = static_cast<std::size_t>(segment);
        return offsets_[k] + error * tempos_[k] / division_;
    }
    // The move of an event put one tick of the resolution after its nearest
    // tick, error ticks of the division after its own tick (a note off put
    // later, an End of Track pushed): where the next change rounds to that
    // nearest tick (landsWithIt), the tick it is put past plays at the tempo
    // that holds there in the rounded file.
    double LaterMicroseconds(const TempoPlace& place, double error, bool landsWithIt) const;

private:
    std::int32_t division_;
    std::int32_t resolution_;
    bool drifts_ = false;
    // The tempo that holds at each change's rounded tick: the last change
    // rounded to it.
    std::vector<std::uint32_t> holding_;
    std::vector<double> offsets_;
    std::vector<std::uint32_t> tempos_;
};

} // namespace quorvel
