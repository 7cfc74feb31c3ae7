#include "TempoMap.h"

#include "CountedEvents.h"
#include "SmfLayout.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace quorvel {

using smf::kFormatOffset;
using smf::kSetTempoLength;
using smf::kSetTempoType;

FileSizedVector<TempoMap::Change>::const_iterator TempoMap::After(std::int32_t track,
                                                                  std::int64_t tick) const {
    const std::int32_t sequence = SequenceOfTrack(track);
    return std::partition_point(changes_.begin(), changes_.end(), [&](const Change& change) {
        return Holds(SequenceOf(change), change.tick, sequence, tick);
    });
}

void TempoMap::Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter) {
    if (!changes_.empty()) {
        const Change& last = changes_.back();
        const std::int32_t sequence = SequenceOfTrack(track);
        if (SequenceOf(last) == sequence && last.tick == tick) {
            changes_.back() = Change{tick, microsecondsPerQuarter, track}; // the later one holds
            return;
        }
        if (Holds(sequence, tick, SequenceOf(last), last.tick)) {
            ordered_ = false;
        }
    }
    changes_.push_back(Change{tick, microsecondsPerQuarter, track});
}

void TempoMap::Order() {
    if (ordered_) {
        return;
    }
    // Changes come in file order, and a track's changes one after another,
    // one at each tick (Add keeps the later of two): so the track orders two
    // changes at one tick as the file does, and a plain sort, which needs no
    // buffer, orders them as a stable one would.
    std::sort(changes_.begin(), changes_.end(), [this](const Change& a, const Change& b) {
        return std::make_tuple(SequenceOf(a), a.tick, a.track) <
               std::make_tuple(SequenceOf(b), b.tick, b.track);
    });
    // Of the changes at one tick of one sequence, the last one holds.
    auto kept = changes_.begin();
    for (auto change = changes_.begin(); change != changes_.end(); ++change) {
        const auto next = std::next(change);
        if (next == changes_.end() || SequenceOf(*next) != SequenceOf(*change) ||
            next->tick != change->tick) {
            *kept++ = *change;
        }
    }
    changes_.erase(kept, changes_.end());
    ordered_ = true;
}

std::uint32_t TempoMap::At(std::int32_t track, std::int64_t tick) const {
    // Only a map whose Order() was skipped: slow, but never wrong.
    if (!ordered_) {
        TempoMap ordered = *this;
        ordered.Order();
        return ordered.At(track, tick);
    }
    const auto after = After(track, tick);
    if (after == changes_.begin() || SequenceOf(*std::prev(after)) != SequenceOfTrack(track)) {
        return kDefaultTempo;
    }
    return std::prev(after)->tempo;
}

std::int64_t TempoMap::NextChangeAfter(std::int32_t track, std::int64_t tick) const {
    if (!ordered_) {
        TempoMap ordered = *this;
        ordered.Order();
        return ordered.NextChangeAfter(track, tick);
    }
    const auto after = After(track, tick);
    if (after == changes_.end() || SequenceOf(*after) != SequenceOfTrack(track)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return after->tick;
}

bool TempoPerTrack(std::span<const std::uint8_t> image) {
    return image.size() >= kFormatOffset + 2 && image[kFormatOffset] == 0 &&
           image[kFormatOffset + 1] == 2;
}

} // namespace quorvel
