#include "TempoMap.h"

#include <algorithm>
#include <tuple>

namespace quorvel {

namespace {

constexpr std::size_t kFormatOffset = 8;
constexpr std::uint8_t kMetaStatus = 0xFF;
constexpr std::uint8_t kSetTempoType = 0x51;
constexpr std::uint8_t kSetTempoLength = 3;

} // namespace

void TempoMap::Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter) {
    const Change change{perTrack_ ? track : 0, tick, microsecondsPerQuarter};
    // After every change at the same place, so that the latest one holds.
    const auto place = std::upper_bound(
        changes_.begin(), changes_.end(), change, [](const Change& a, const Change& b) {
            return std::tie(a.track, a.tick) < std::tie(b.track, b.tick);
        });
    changes_.insert(place, change);
}

std::uint32_t TempoMap::At(std::int32_t track, std::int64_t tick) const {
    const std::int32_t key = perTrack_ ? track : 0;
    const Change probe{key, tick, 0};
    auto after = std::upper_bound(changes_.begin(), changes_.end(), probe,
                                  [](const Change& a, const Change& b) {
                                      return std::tie(a.track, a.tick) < std::tie(b.track, b.tick);
                                  });
    if (after == changes_.begin() || std::prev(after)->track != key) {
        return kDefaultTempo;
    }
    return std::prev(after)->tempo;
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
