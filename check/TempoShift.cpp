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

bool TempoMoves(const TempoMap& unordered, std::int32_t division, std::int32_t resolution) {
    TempoMap copy;
    const TempoMap& map = InOrder(unordered, copy);
    const auto changes = map.Changes();
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const bool first = k == 0 || map.SequenceOf(changes[k - 1]) != map.SequenceOf(changes[k]);
        const std::uint32_t before = first ? TempoMap::kDefaultTempo : changes[k - 1].tempo;
        if (changes[k].tempo != before &&
            NearestTick(changes[k].tick, resolution, division) * division !=
                changes[k].tick * resolution) {
            return true;
        }
    }
    return false;
}

double TimeShiftMs(const TempoTimeline& input, const TempoTimeline& rounded, std::int32_t track,
                   std::int64_t tick, std::int64_t placed) {
    return (rounded.At(track, placed) - input.At(track, tick)) / 1000.0;
}

TempoDrift::TempoDrift(const TempoMap& map, std::int32_t division,
                       std::vector<std::int32_t> segments)
    : map_(&map), division_(division), segments_(std::move(segments)) {
    const auto changes = map.Changes();
    std::erase_if(segments_, [&](std::int32_t segment) {
        return segment < 0 || static_cast<std::size_t>(segment) >= changes.size();
    });
    // The drops of the block being gathered, by residue, and which it has.
    std::vector<double> drops(static_cast<std::size_t>(division), 0.0);
    std::vector<std::uint8_t> inBlock(static_cast<std::size_t>(division), 0);
    std::vector<std::int32_t> touched;
    std::vector<std::uint8_t> moving(static_cast<std::size_t>(division), 0);
    std::size_t next = 0; // the next segment to end a block at
    bool fresh = false;
    for (std::size_t k = 0; k < changes.size() && next < segments_.size(); ++k) {
        const bool first = k == 0 || map.SequenceOf(changes[k - 1]) != map.SequenceOf(changes[k]);
        if (first && k > 0) {
            // What the sequence before moved moves nothing after it.
            for (const std::int32_t r : touched) {
                drops[static_cast<std::size_t>(r)] = 0;
                inBlock[static_cast<std::size_t>(r)] = 0;
            }
            touched.clear();
            fresh = true;
        }
        const std::uint32_t before = first ? TempoMap::kDefaultTempo : changes[k - 1].tempo;
        if (changes[k].tempo != before) {
            const auto r = static_cast<std::int32_t>(changes[k].tick % division);
            if (inBlock[static_cast<std::size_t>(r)] == 0) {
                inBlock[static_cast<std::size_t>(r)] = 1;
                touched.push_back(r);
            }
            drops[static_cast<std::size_t>(r)] += static_cast<double>(before) - changes[k].tempo;
            if (moving[static_cast<std::size_t>(r)] == 0) {
                moving[static_cast<std::size_t>(r)] = 1;
                movingResidues_.push_back(r);
            }
        }
        if (static_cast<std::size_t>(segments_[next]) == k) {
            blocks_.push_back({entries_.size(), fresh});
            fresh = false;
            for (const std::int32_t r : touched) {
                entries_.push_back({r, drops[static_cast<std::size_t>(r)]});
                drops[static_cast<std::size_t>(r)] = 0;
                inBlock[static_cast<std::size_t>(r)] = 0;
            }
            touched.clear();
            ++next;
        }
    }
}

SegmentShifts TempoDrift::At(std::int32_t resolution) const {
    SegmentShifts shifts;
    shifts.drift_ = this;
    shifts.resolution_ = resolution;
    const auto error = [&](std::int32_t r) {
        return static_cast<double>(NearestTick(r, resolution, division_) * division_ -
                                   std::int64_t{r} * resolution) /
               resolution;
    };
    shifts.drifts_ = std::any_of(movingResidues_.begin(), movingResidues_.end(),
                                 [&](std::int32_t r) { return error(r) != 0; });
    if (!shifts.drifts_) {
        return shifts;
    }
    // Each change moved by delta ticks (of the division) leaves the tempo
    // before it in force over those ticks instead of its own, or its own
    // over ticks the one before held: every later event of the sequence
    // moves by delta × (the tempo before − its own) ÷ the division.
    shifts.offsets_.resize(blocks_.size());
    double offset = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b].fresh) {
            offset = 0;
        }
        const std::size_t end =
            b + 1 < blocks_.size() ? blocks_[b + 1].firstEntry : entries_.size();
        for (std::size_t e = blocks_[b].firstEntry; e < end; ++e) {
            offset += error(entries_[e].residue) * entries_[e].drop / division_;
        }
        shifts.offsets_[b] = offset;
    }
    return shifts;
}

double SegmentShifts::Microseconds(std::int32_t segment, double error) const {
    const std::int32_t division = drift_->division_;
    if (segment < 0) {
        return error * TempoMap::kDefaultTempo / division;
    }
    const std::uint32_t tempo = drift_->map_->Changes()[static_cast<std::size_t>(segment)].tempo;
    double offset = 0;
    if (!offsets_.empty()) {
        const auto& segments = drift_->segments_;
        const auto at = std::lower_bound(segments.begin(), segments.end(), segment);
        offset = offsets_[static_cast<std::size_t>(at - segments.begin())];
    }
    return offset + error * tempo / division;
}

double SegmentShifts::LaterMicroseconds(const TempoPlace& place, double error,
                                        bool landsWithIt) const {
    if (!landsWithIt || place.next < 0) {
        return Microseconds(place.segment, error);
    }
    // At its nearest tick, then one tick of the resolution at the tempo that
    // holds from there: the last change rounded to it.
    const TempoMap& map = *drift_->map_;
    const auto changes = map.Changes();
    const std::int32_t division = drift_->division_;
    auto k = static_cast<std::size_t>(place.next);
    const std::int64_t tick = NearestTick(changes[k].tick, resolution_, division);
    while (k + 1 < changes.size() && map.SequenceOf(changes[k + 1]) == map.SequenceOf(changes[k]) &&
           NearestTick(changes[k + 1].tick, resolution_, division) == tick) {
        ++k;
    }
    const double oneTick = static_cast<double>(division) / resolution_;
    return Microseconds(place.segment, error - oneTick) +
           static_cast<double>(changes[k].tempo) / resolution_;
}

} // namespace quorvel
