#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

// The tempo in force at each tick, from a file's Set Tempo meta events, to
// tell what an error of some ticks means in milliseconds. In formats 0 and 1
// the tempo events of every track apply across the file; in format 2 each
// track is a sequence of its own with its own tempo.
class TempoMap {
public:
    // What a file without Set Tempo events plays at: 120 quarter notes a minute.
    static constexpr std::uint32_t kDefaultTempo = 500000; // µs per quarter note

    explicit TempoMap(bool perTrack = false) : perTrack_(perTrack) {}

    bool PerTrack() const { return perTrack_; }

    // A Set Tempo event at tick of track (1-based). Events are added in file
    // order: of two at the same tick, the later one holds from there on.
    void Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter);

    // The tempo in force at tick of track.
    std::uint32_t At(std::int32_t track, std::int64_t tick) const;
    // The first tick after tick where the tempo of track may change; the
    // largest tick there is when it never does.
    std::int64_t NextChangeAfter(std::int32_t track, std::int64_t tick) const;

    // The duration of an error of `ticks` of a file with this division at a
    // tempo, in milliseconds.
    static double Milliseconds(double ticks, std::int32_t division, std::uint32_t tempo) {
        return division <= 0 ? 0.0 : ticks * tempo / division / 1000.0;
    }

    bool operator==(const TempoMap&) const = default;

private:
    // Where a change holds from: its track (0 for every track unless per
    // track), then its tick.
    using Place = std::pair<std::int32_t, std::int64_t>;
    using Changes = std::map<Place, std::uint32_t>;

    // The first change past tick of track's sequence.
    Changes::const_iterator After(std::int32_t track, std::int64_t tick) const;

    bool perTrack_ = false;
    // Ordered as they hold, whatever order the tracks give them in: a later
    // track's changes land between an earlier track's, and a sorted vector
    // would move every change after each of them, which made a file of
    // 200,000 tempo events take ten seconds.
    Changes changes_;
};

// Whether a file's header gives format 2, whose tracks keep their own tempo.
bool TempoPerTrack(std::span<const std::uint8_t> image);

// The tempo a meta event sets when the bytes at eventOffset (the event's
// status byte) are a complete Set Tempo event inside the image.
std::optional<std::uint32_t> SetTempoAt(std::span<const std::uint8_t> image,
                                        std::int64_t eventOffset);

} // namespace quorvel
