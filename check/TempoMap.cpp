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

TempoMap::Changes::const_iterator TempoMap::After(std::int32_t track, std::int64_t tick) const {
    return changes_.upper_bound({perTrack_ ? track : 0, tick});
}

void TempoMap::Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter) {
    // Of two changes at the same place, the later one holds from there on.
    changes_.insert_or_assign({perTrack_ ? track : 0, tick}, microsecondsPerQuarter);
}

std::uint32_t TempoMap::At(std::int32_t track, std::int64_t tick) const {
    const auto after = After(track, tick);
    if (after == changes_.begin() || std::prev(after)->first.first != (perTrack_ ? track : 0)) {
        return kDefaultTempo;
    }
    return std::prev(after)->second;
}

std::int64_t TempoMap::NextChangeAfter(std::int32_t track, std::int64_t tick) const {
    const auto after = After(track, tick);
    if (after == changes_.end() || after->first.first != (perTrack_ ? track : 0)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return after->first.second;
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
