#include "TempoMap.h"

#include "SmfLayout.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace quorvel {

using smf::kFormatOffset;
using smf::kMetaStatus;
using smf::kSetTempoLength;
using smf::kSetTempoType;

std::vector<TempoMap::Change>::const_iterator TempoMap::After(std::int32_t track,
                                                              std::int64_t tick) const {
    const std::int32_t sequence = perTrack_ ? track : 0;
    return std::partition_point(changes_.begin(), changes_.end(), [&](const Change& change) {
        return Holds(change, sequence, tick);
    });
}

void TempoMap::Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter) {
    const Change change{perTrack_ ? track : 0, tick, microsecondsPerQuarter};
    if (!changes_.empty() && changes_.back().sequence == change.sequence &&
        changes_.back().tick == change.tick) {
        changes_.back().tempo = microsecondsPerQuarter; // the later one holds
        return;
    }
    if (!changes_.empty() && Holds(change, changes_.back().sequence, changes_.back().tick)) {
        ordered_ = false;
    }
    changes_.push_back(change);
}

void TempoMap::Order() {
    if (ordered_) {
        return;
    }
    // Stable, so that of two changes at one place the later added stays last,
    // and is the one kept.
    std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) {
        return std::tie(a.sequence, a.tick) < std::tie(b.sequence, b.tick);
    });
    std::vector<Change> kept;
    kept.reserve(changes_.size());
    for (const Change& change : changes_) {
        if (!kept.empty() && kept.back().sequence == change.sequence &&
            kept.back().tick == change.tick) {
            kept.back() = change;
        } else {
            kept.push_back(change);
        }
    }
    changes_ = std::move(kept);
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
    if (after == changes_.begin() || std::prev(after)->sequence != (perTrack_ ? track : 0)) {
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
    if (after == changes_.end() || after->sequence != (perTrack_ ? track : 0)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return after->tick;
}

bool TempoPerTrack(std::span<const std::uint8_t> image) {
    return image.size() >= kFormatOffset + 2 && image[kFormatOffset] == 0 &&
           image[kFormatOffset + 1] == 2;
}

std::optional<std::uint32_t> SetTempoAt(std::span<const std::uint8_t> image,
                                        std::int64_t eventOffset) {
    constexpr std::size_t kEventSize = 6; // FF 51 03 and three bytes
    if (eventOffset < 0 || image.size() < kEventSize ||
        static_cast<std::uint64_t>(eventOffset) > image.size() - kEventSize) {
        return std::nullopt;
    }
    const auto event = image.subspan(static_cast<std::size_t>(eventOffset), kEventSize);
    if (event[0] != kMetaStatus || event[1] != kSetTempoType || event[2] != kSetTempoLength) {
        return std::nullopt;
    }
    return (std::uint32_t{event[3]} << 16) | (std::uint32_t{event[4]} << 8) | event[5];
}

} // namespace quorvel
