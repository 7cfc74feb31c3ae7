#include "MeterMap.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr std::uint8_t kMetaStatus = 0xFF;
constexpr std::uint8_t kTimeSignatureType = 0x58;
constexpr std::uint8_t kTimeSignatureLength = 4;
constexpr std::uint8_t kLargestDenominatorPower = 8;

} // namespace

void MeterMap::Add(std::int32_t track, std::int64_t tick, std::uint8_t numerator,
                   std::uint8_t denominatorPower) {
    changes_.push_back({perTrack_ ? track : 0, tick, numerator, denominatorPower});
}

std::optional<BarBeat> MeterMap::At(std::int32_t track, std::int64_t tick,
                                    std::int32_t division) const {
    if (division <= 0 || (division & 0x8000) != 0 || tick < 0) {
        return std::nullopt;
    }
    const std::int32_t sequence = perTrack_ ? track : 0;
    std::vector<Change> changes;
    for (const Change& change : changes_) {
        if (change.sequence == sequence && change.tick <= tick) {
            changes.push_back(change);
        }
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    // Ticks scaled by the denominator's power, so that a beat of any note
    // is whole: a beat is 4 × division of them, a bar numerator beats.
    Change meter;
    std::int64_t barOfMeter = 1;
    const auto scaled = [&](std::int64_t ticks, const Change& at) {
        return ticks << at.denominatorPower;
    };
    const auto barLength = [&](const Change& at) { return at.numerator * 4 * division; };
    for (const Change& change : changes) {
        const std::int64_t elapsed = scaled(change.tick - meter.tick, meter);
        // A bar begun and not finished counts as a bar.
        barOfMeter += (elapsed + barLength(meter) - 1) / barLength(meter);
        meter = change;
    }
    const std::int64_t elapsed = scaled(tick - meter.tick, meter);
    const std::int64_t within = elapsed % barLength(meter);
    const std::int64_t beatLength = 4 * std::int64_t{division};
    return BarBeat{barOfMeter + elapsed / barLength(meter), within / beatLength + 1,
                   (within % beatLength) >> meter.denominatorPower};
}

std::optional<std::pair<std::uint8_t, std::uint8_t>>
TimeSignatureAt(std::span<const std::uint8_t> image, std::int64_t eventOffset) {
    constexpr std::size_t kEventSize = 7; // FF 58 04 and four bytes
    if (eventOffset < 0 || image.size() < kEventSize ||
        static_cast<std::uint64_t>(eventOffset) > image.size() - kEventSize) {
        return std::nullopt;
    }
    const auto event = image.subspan(static_cast<std::size_t>(eventOffset), kEventSize);
    if (event[0] != kMetaStatus || event[1] != kTimeSignatureType ||
        event[2] != kTimeSignatureLength || event[3] == 0 || event[4] > kLargestDenominatorPower) {
        return std::nullopt;
    }
    return std::pair(event[3], event[4]);
}

} // namespace quorvel
