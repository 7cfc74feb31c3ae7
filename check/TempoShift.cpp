#include "TempoShift.h"

#include "Rounding.h"

#include <algorithm>

namespace quorvel {

namespace {

// map in order: itself, or a copy put in order (a map built by a walk that
// met a later track's tempo before an earlier one's).
const TempoMap& InOrder(const TempoMap& map, TempoMap& copy) {
    if (map.Ordered()) {
        return map;
    }
    copy = map;
    copy.Order();
    return copy;
}

} // namespace

TempoTimeline::TempoTimeline(const TempoMap& unordered, std::int32_t division)
    : perTrack_(unordered.PerTrack()), division_(division) {
    TempoMap copy;
    const TempoMap& map = InOrder(unordered, copy);
    const auto changes = map.Changes();
    points_.reserve(changes.size());
    for (const TempoMap::Change& change : changes) {
        const std::int32_t sequence = map.SequenceOf(change);
        Point point{sequence, change.tick, change.tempo, 0};
        if (!points_.empty() && points_.back().sequence == sequence) {
            const Point& before = points_.back();
            point.start = before.start +
                          static_cast<double>(change.tick - before.tick) * before.tempo / division_;
        } else {
            point.start = static_cast<double>(change.tick) * TempoMap::kDefaultTempo / division_;
        }
        points_.push_back(point);
    }
}

double TempoTimeline::At(std::int32_t track, std::int64_t tick) const {
    const std::int32_t sequence = perTrack_ ? track : 0;
    const auto after = std::partition_point(points_.begin(), points_.end(), [&](const Point& p) {
        return p.sequence < sequence || (p.sequence == sequence && p.tick <= tick);
    });
    if (after == points_.begin() || std::prev(after)->sequence != sequence) {
        return static_cast<double>(tick) * TempoMap::kDefaultTempo / division_;
    }
    const Point& in = *std::prev(after);
    return in.start + static_cast<double>(tick - in.tick) * in.tempo / division_;
}

TempoMap RoundedTempoMap(const TempoMap& unordered, std::int32_t division,
                         std::int32_t resolution) {
    TempoMap copy;
    const TempoMap& map = InOrder(unordered, copy);
    TempoMap rounded(map.PerTrack());
    // In track order, as the written file holds them, so that of two at one
    // tick the later track's holds.
    std::vector<TempoMap::Change> changes(map.Changes().begin(), map.Changes().end());
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.track < b.track; });
    for (const TempoMap::Change& change : changes) {
        rounded.Add(change.track, NearestTick(change.tick, resolution, division), change.tempo);
    }
    rounded.Order();
    return rounded;
}

bool TempoMoves(const TempoMap& map, std::int32_t division, std::int32_t resolution) {
    return SegmentShifts(map, division, resolution).Drifts();
}

double TimeShiftMs(const TempoTimeline& input, const TempoTimeline& rounded, std::int32_t track,
                   std::int64_t tick, std::int64_t placed) {
    return (rounded.At(track, placed) - input.At(track, tick)) / 1000.0;
}

SegmentShifts::SegmentShifts(const TempoMap& unordered, std::int32_t division,
                             std::int32_t resolution)
    : division_(division), resolution_(resolution) {
    TempoMap copy;
    const TempoMap& map = InOrder(unordered, copy);
    const auto changes = map.Changes();
    offsets_.resize(changes.size());
    tempos_.resize(changes.size());
    // Each change moved by delta ticks (of the division) leaves the tempo
    // before it in force over those ticks instead of its own, or its own
    // over ticks the one before held: every later event of the sequence
    // moves by delta × (the tempo before − its own) ÷ the division.
    double offset = 0;
    std::uint32_t before = TempoMap::kDefaultTempo;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const TempoMap::Change& change = changes[k];
        if (k == 0 || map.SequenceOf(changes[k - 1]) != map.SequenceOf(change)) {
            offset = 0;
            before = TempoMap::kDefaultTempo;
        }
        const std::int64_t placed = NearestTick(change.tick, resolution, division);
        // delta = placed × D ÷ R − tick, kept whole as numerator over R.
        const std::int64_t delta = placed * division - change.tick * resolution;
        if (delta != 0 && change.tempo != before) {
            offset += static_cast<double>(delta) / resolution *
                      (static_cast<double>(before) - change.tempo) / division;
            drifts_ = true;
        }
        offsets_[k] = offset;
        tempos_[k] = change.tempo;
        before = change.tempo;
    }
    holding_.resize(changes.size());
    for (std::size_t k = changes.size(); k-- > 0;) {
        const bool nextWithIt = k + 1 < changes.size() &&
                                map.SequenceOf(changes[k + 1]) == map.SequenceOf(changes[k]) &&
                                NearestTick(changes[k + 1].tick, resolution, division) ==
                                    NearestTick(changes[k].tick, resolution, division);
        holding_[k] = nextWithIt ? holding_[k + 1] : changes[k].tempo;
    }
}

double SegmentShifts::LaterMicroseconds(const TempoPlace& place, double error,
                                        bool landsWithIt) const {
    if (!landsWithIt || place.next < 0) {
        return Microseconds(place.segment, error);
    }
    // At its nearest tick, then one tick of the resolution at the tempo
    // that holds from there.
    const double oneTick = static_cast<double>(division_) / resolution_;
    return Microseconds(place.segment, error - oneTick) +
           static_cast<double>(holding_[static_cast<std::size_t>(place.next)]) / resolution_;
}

} // namespace quorvel
