#include "MeterMap.h"

#include "CountedEvents.h"
#include "Timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <tuple>

namespace quorvel {

namespace {

// A span of ticks in bars of a meter: whole bars, and the ticks into the
// last one scaled by the denominator's power, so that a beat of any note is
// whole (a beat is 4 × division of them, a bar numerator beats). Ticks are
// split before they are scaled, so that no tick of a file overflows it; a bar
// number past 2^62 saturates rather than wraps.
struct BarsAndRest {
    std::int64_t bars = 0;
    std::int64_t scaledRest = 0;
};

BarsAndRest Bars(std::int64_t ticks, std::int64_t numerator, std::int32_t denominatorPower,
                 std::int32_t division) {
    const std::int64_t barLength = numerator * 4 * division; // scaled ticks, below 2^25
    const std::int64_t whole = ticks / barLength;
    const std::int64_t rest = (ticks % barLength) << denominatorPower; // below 2^33
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 4;
    const std::int64_t bars = whole > (kLargest >> denominatorPower)
                                  ? kLargest
                                  : (whole << denominatorPower) + rest / barLength;
    return {bars, rest % barLength};
}

// A bar begun and not finished counts as a bar: a change of meter starts one.
std::int64_t BarsBetween(std::int64_t fromTick, std::int64_t toTick, std::int64_t numerator,
                         std::int32_t denominatorPower, std::int32_t division) {
    const BarsAndRest span = Bars(toTick - fromTick, numerator, denominatorPower, division);
    return span.bars + (span.scaledRest != 0 ? 1 : 0);
}

bool CountsBars(std::int32_t division) { return CountsQuarterNotes(division); }

} // namespace

void MeterMap::Add(std::int32_t track, std::int64_t tick, std::uint8_t numerator,
                   std::uint8_t denominatorPower) {
    const Change change{tick, 1, perTrack_ ? track : 0, numerator, denominatorPower};
    orderedFor_ = -1;
    if (sorted_ && !changes_.empty()) {
        const Change& last = changes_.back();
        if (std::tie(last.sequence, last.tick) == std::tie(change.sequence, change.tick)) {
            changes_.back() = change; // the later one holds
            return;
        }
        sorted_ = std::tie(last.sequence, last.tick) < std::tie(change.sequence, change.tick);
    }
    changes_.push_back(change);
}

void MeterMap::Order(std::int32_t division) {
    if (orderedFor_ == division) {
        return;
    }
    if (!sorted_) {
        std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) {
            return std::tie(a.sequence, a.tick) < std::tie(b.sequence, b.tick);
        });
        // Of the changes at one tick of one sequence, the last one added holds.
        auto kept = changes_.begin();
        for (auto change = changes_.begin(); change != changes_.end(); ++change) {
            const auto next = std::next(change);
            if (next == changes_.end() || next->sequence != change->sequence ||
                next->tick != change->tick) {
                *kept++ = *change;
            }
        }
        changes_.erase(kept, changes_.end());
        sorted_ = true;
    }
    if (CountsBars(division)) {
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            Change& change = changes_[i];
            const bool first = i == 0 || changes_[i - 1].sequence != change.sequence;
            const Change before = first ? Change{0, 1, change.sequence} : changes_[i - 1];
            change.bar =
                std::min(std::numeric_limits<std::int64_t>::max() / 2,
                         before.bar + BarsBetween(before.tick, change.tick, before.numerator,
                                                  before.denominatorPower, division));
        }
    }
    orderedFor_ = division;
}

std::optional<BarBeat> MeterMap::At(std::int32_t track, std::int64_t tick,
                                    std::int32_t division) const {
    if (!CountsBars(division) || tick < 0) {
        return std::nullopt;
    }
    if (orderedFor_ != division) {
        MeterMap ordered = *this;
        ordered.Order(division);
        return ordered.At(track, tick, division);
    }
    const std::int32_t sequence = perTrack_ ? track : 0;
    const auto after =
        std::partition_point(changes_.begin(), changes_.end(), [&](const Change& change) {
            return std::tie(change.sequence, change.tick) <= std::tie(sequence, tick);
        });
    const Change meter = after != changes_.begin() && std::prev(after)->sequence == sequence
                             ? *std::prev(after)
                             : Change{0, 1, sequence};
    const BarsAndRest span =
        Bars(tick - meter.tick, meter.numerator, meter.denominatorPower, division);
    const std::int64_t beatLength = 4 * std::int64_t{division};
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max() / 2;
    const double scale = static_cast<double>(std::int64_t{1} << meter.denominatorPower);
    return BarBeat{std::min(largest, meter.bar + span.bars), span.scaledRest / beatLength + 1,
                   static_cast<double>(span.scaledRest % beatLength) / scale,
                   static_cast<double>(beatLength) / scale};
}

std::string TickText(double ticks) {
    // At most eight decimals: the fraction is a whole number of 256ths.
    std::array<char, 48> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.8f", ticks);
    std::string text = buffer.data();
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string PositionText(const BarBeat& place) {
    // The width of the beat's last whole tick: 3 for a beat of 480, 2 for
    // one of 22.5 or of 96.
    const auto last = static_cast<std::int64_t>(std::ceil(place.beatLength)) - 1;
    const std::size_t width = std::to_string(std::max<std::int64_t>(last, 0)).size();
    std::string tick = TickText(place.beatTick);
    const std::size_t whole = std::min(tick.find('.'), tick.size());
    if (whole < width) {
        tick.insert(0, width - whole, '0');
    }
    return std::to_string(place.bar) + ":" + std::to_string(place.beat) + ":" + tick;
}

} // namespace quorvel
