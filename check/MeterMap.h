#pragma once

#include "AnalysisState.h"
#include "SmfLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

// A place as a musician's sequencer shows it: bar and beat from 1, and the
// ticks into the beat. A beat of a note shorter than a quarter may be no
// whole number of ticks (a sixteenth of division 90 is 22.5), and then the
// ticks into it keep their fraction, which is a whole number of 256ths.
struct BarBeat {
    std::int64_t bar = 1;
    std::int64_t beat = 1;
    double beatTick = 0;
    double beatLength = 0; // the beat's length in ticks

    bool operator==(const BarBeat&) const = default;
};

// bar:beat:tick, as sequencers write a place: "1:1:047", the ticks padded
// with zeros to the width of the beat's last tick, a fraction kept
// ("2:3:07.5").
std::string PositionText(const BarBeat& place);

// A number of ticks as the places give it: whole, or with the digits of its
// fraction and no more.
std::string TickText(double ticks);

// The meter in force at each tick, from a file's Time Signature meta events
// (4/4 until the first), to tell a tick as a bar and a beat. A bar is
// numerator beats; a beat is one note of the denominator. A change of meter
// starts a bar, wherever it falls. In formats 0 and 1 the time signatures of
// every track apply across the file; in format 2 each track keeps its own.
class MeterMap {
public:
    MeterMap() = default;
    explicit MeterMap(bool perTrack) : perTrack_(perTrack) {}

    // A Time Signature event at tick of track (1-based), in file order: of
    // two at one tick, the later one holds. denominatorPower is the file's
    // own, the power of two of the denominator.
    void Add(std::int32_t track, std::int64_t tick, std::uint8_t numerator,
             std::uint8_t denominatorPower);

    // Puts the changes in the order they hold and counts the bar each one
    // starts, for the division the file counts, once all are added: every
    // lookup after it is a binary search. A map that is not ordered still
    // answers, by ordering a copy at each lookup.
    void Order(std::int32_t division);

    // Where tick of track stands, for a file that counts division ticks a
    // quarter note; none for a division that does not (0, or SMPTE frames).
    std::optional<BarBeat> At(std::int32_t track, std::int64_t tick, std::int32_t division) const;

    bool operator==(const MeterMap&) const = default;

private:
    // 24 bytes: a file of a million time signatures holds as many.
    struct Change {
        std::int64_t tick = 0;
        std::int64_t bar = 1;      // the bar it starts, once ordered
        std::int32_t sequence = 0; // the track, or 0 for every track unless per track
        std::uint8_t numerator = 4;
        std::uint8_t denominatorPower = 2;
        bool operator==(const Change&) const = default;
    };

    bool perTrack_ = false;
    // In the order added; by sequence and tick, one change a tick, while
    // sorted_ (as one track's time signatures come).
    FileSizedVector<Change> changes_;
    bool sorted_ = true;
    std::int32_t orderedFor_ = -1; // the division the bars were counted for
};

// The numerator and the denominator's power a meta event of type with this
// data sets, when it is a Time Signature with a meter that can be counted (a
// numerator of 1 or more, a denominator of a 256th note or longer). The one
// decoder of that payload, for the check's walk and the strict reader alike.
inline std::optional<std::pair<std::uint8_t, std::uint8_t>>
TimeSignatureOf(std::uint8_t type, std::span<const std::uint8_t> data) {
    constexpr std::size_t kLength = 4;
    constexpr std::uint8_t kLargestDenominatorPower = 8;
    if (type != smf::kTimeSignatureType || data.size() != kLength || data[0] == 0 ||
        data[1] > kLargestDenominatorPower) {
        return std::nullopt;
    }
    return std::pair(data[0], data[1]);
}

} // namespace quorvel
