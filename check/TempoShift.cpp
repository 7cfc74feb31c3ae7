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

TempoTimeline::TempoTimeline(const TempoMap& map, std::int32_t division)
    : map_(&map), division_(division) {
    if (!map.Ordered()) {
        owned_ = map;
        owned_->Order();
        map_ = &*owned_;
    }
    Start();
}

TempoTimeline::TempoTimeline(TempoMap&& map, std::int32_t division)
    : owned_(std::move(map)), map_(&*owned_), division_(division) {
    owned_->Order();
    Start();
}

void TempoTimeline::Start() {
    const auto changes = map_->Changes();
    starts_.resize(changes.size());
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const TempoMap::Change& change = changes[k];
        const bool first = k == 0 || map_->SequenceOf(changes[k - 1]) != map_->SequenceOf(change);
        starts_[k] = first
                         ? static_cast<double>(change.tick) * TempoMap::kDefaultTempo / division_
                         : starts_[k - 1] + static_cast<double>(change.tick - changes[k - 1].tick) *
                                                changes[k - 1].tempo / division_;
    }
}

double TempoTimeline::At(std::int32_t track, std::int64_t tick, std::size_t& hint) const {
    const auto changes = map_->Changes();
    const std::size_t n = changes.size();
    const std::int32_t sequence = map_->SequenceOfTrack(track);
    // Whether change i holds at or before tick of the sequence.
    const auto holds = [&](std::size_t i) {
        const std::int32_t of = map_->SequenceOf(changes[i]);
        return of < sequence || (of == sequence && changes[i].tick <= tick);
    };
    const auto first = [&](std::size_t lo, std::size_t hi) {
        return static_cast<std::size_t>(
            std::partition_point(changes.begin() + static_cast<std::ptrdiff_t>(lo),
                                 changes.begin() + static_cast<std::ptrdiff_t>(hi),
                                 [&](const TempoMap::Change& change) {
                                     return holds(
                                         static_cast<std::size_t>(&change - changes.data()));
                                 }) -
            changes.begin());
    };
    // Galloping from the hint, forward or back, then a binary search.
    std::size_t at = std::min(hint, n);
    if (at < n && holds(at)) {
        std::size_t lo = at + 1;
        std::size_t hi = lo;
        for (std::size_t step = 1; hi < n && holds(hi); step *= 2) {
            lo = hi + 1;
            hi = lo + step;
        }
        at = first(lo, std::min(hi, n));
    } else {
        std::size_t hi = at;
        std::size_t lo = at;
        for (std::size_t step = 1; lo > 0 && !holds(lo - 1); step *= 2) {
            hi = lo - 1;
            lo = hi >= step ? hi - step : 0;
        }
        at = first(lo, hi);
    }
    hint = at;
    if (at == 0 || map_->SequenceOf(changes[at - 1]) != sequence) {
        return static_cast<double>(tick) * TempoMap::kDefaultTempo / division_;
    }
    return starts_[at - 1] +
           static_cast<double>(tick - changes[at - 1].tick) * changes[at - 1].tempo / division_;
}

TempoMap RoundedTempoMap(const TempoMap& unordered, std::int32_t division,
                         std::int32_t resolution) {
    TempoMap copy;
    const TempoMap& map = InOrder(unordered, copy);
    TempoMap rounded(map.PerTrack());
    // In track order, as the written file holds them, so that of two at one
    // tick the later track's holds.
    std::vector<TempoMap::Change> changes(map.Changes().begin(), map.Changes().end());
    const auto byTrack = [](const auto& a, const auto& b) { return a.track < b.track; };
    // Most files set their tempos in one track: nothing to sort.
    if (!std::is_sorted(changes.begin(), changes.end(), byTrack)) {
        std::stable_sort(changes.begin(), changes.end(), byTrack);
    }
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

TempoDrift::TempoDrift(const TempoMap& map, std::int32_t division,
                       std::vector<std::int32_t> segments)
    : map_(&map), division_(division), segments_(std::move(segments)) {
    const auto changes = map.Changes();
    std::erase_if(segments_, [&](std::int32_t segment) {
        return segment < 0 || static_cast<std::size_t>(segment) >= changes.size();
    });
    residues_.resize(changes.size());
    std::vector<std::uint8_t> moving(static_cast<std::size_t>(division), 0);
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const auto r = static_cast<std::int32_t>(changes[k].tick % division);
        residues_[k] = r;
        const bool first = k == 0 || map.SequenceOf(changes[k - 1]) != map.SequenceOf(changes[k]);
        const std::uint32_t before = first ? TempoMap::kDefaultTempo : changes[k - 1].tempo;
        if (changes[k].tempo != before && moving[static_cast<std::size_t>(r)] == 0) {
            moving[static_cast<std::size_t>(r)] = 1;
            movingResidues_.push_back(r);
        }
    }
}

void TempoDrift::At(std::int32_t resolution, SegmentShifts& shifts) const {
    shifts.drift_ = this;
    shifts.resolution_ = resolution;
    shifts.offsets_.clear();
    shifts.tempoEvents_ = 0;
    const auto error = [&](std::int32_t r) {
        return static_cast<double>(NearestTick(r, resolution, division_) * division_ -
                                   std::int64_t{r} * resolution) /
               resolution;
    };
    shifts.drifts_ = std::any_of(movingResidues_.begin(), movingResidues_.end(),
                                 [&](std::int32_t r) { return error(r) != 0; });
    if (!shifts.drifts_) {
        return;
    }
    std::vector<double>& errors = shifts.errors_;
    errors.resize(static_cast<std::size_t>(division_));
    for (std::int32_t r = 0; r < division_; ++r) {
        errors[static_cast<std::size_t>(r)] = error(r);
    }
    // Each change moved by delta ticks (of the division) leaves the tempo
    // before it in force over those ticks instead of its own, or its own
    // over ticks the one before held: every later event of the sequence
    // moves by delta × (the tempo before − its own) ÷ the division. The Set
    // Tempo event itself moves by what the changes before it moved and by
    // its delta at the tempo before it.
    shifts.offsets_.resize(segments_.size());
    const TempoMap& map = *map_;
    const auto changes = map.Changes();
    double offset = 0;
    double largest = 0;
    std::uint32_t before = TempoMap::kDefaultTempo;
    std::size_t next = 0; // the next segment whose offset is wanted
    for (std::size_t k = 0; k < changes.size(); ++k) {
        if (k > 0 && map.SequenceOf(changes[k - 1]) != map.SequenceOf(changes[k])) {
            offset = 0;
            before = TempoMap::kDefaultTempo;
        }
        const std::uint32_t tempo = changes[k].tempo;
        if (const double delta = errors[static_cast<std::size_t>(residues_[k])]; delta != 0) {
            const double own = offset + delta * before / division_;
            largest = std::max(largest, own < 0 ? -own : own);
            offset += delta * (static_cast<double>(before) - tempo) / division_;
        }
        if (next < segments_.size() && static_cast<std::size_t>(segments_[next]) == k) {
            shifts.offsets_[next++] = offset;
        }
        before = tempo;
    }
    shifts.tempoEvents_ = largest;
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
