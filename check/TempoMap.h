#pragma once

#include "AnalysisState.h"
#include "SmfLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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

    // Sixteen bytes: the map of a file of many tempo events is its largest
    // allocation, and the grid's walk takes its time in first touching it.
    struct Change {
        std::int64_t tick = 0;
        std::uint32_t tempo = kDefaultTempo;
        // Which track set it: of two changes at one tick of one sequence, the
        // later track's holds, as it comes later in the file.
        std::int32_t track = 0;
        bool operator==(const Change&) const = default;
    };

    // The changes, by sequence and then tick once Ordered().
    std::span<const Change> Changes() const { return {changes_.data(), changes_.size()}; }
    // The sequence a track's changes, or a change, belong to: the track, or
    // 0 for every track unless each track has its own.
    std::int32_t SequenceOfTrack(std::int32_t track) const { return perTrack_ ? track : 0; }
    std::int32_t SequenceOf(const Change& change) const { return SequenceOfTrack(change.track); }

    bool PerTrack() const { return perTrack_; }

    // A Set Tempo event at tick of track (1-based). Events are added in file
    // order: of two at the same tick, the later one holds from there on.
    // Changes that come in the order they hold are simply appended; one that
    // comes before a change already added (a later track's, in formats 0 and
    // 1) leaves the map to be put in order by Order().
    void Add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter);

    // Puts every change in the order it holds, once all are added: one sort,
    // where putting each in its place as it came cost the square of their
    // number (two tracks of 100,000 tempo events took --grid ten seconds).
    // In place: a map of many changes is megabytes, and on this kind of
    // machine each page a buffer first touches costs more than sorting it.
    void Order();
    // Whether every change stands where it holds, as the lookups need.
    bool Ordered() const { return ordered_; }

    // The slowest tempo any tick of the file plays at.
    std::uint32_t Slowest() const {
        std::uint32_t slowest = kDefaultTempo;
        for (const Change& change : changes_) {
            slowest = std::max(slowest, change.tempo);
        }
        return slowest;
    }

    // Whether any change sets this tempo.
    bool HasTempo(std::uint32_t tempo) const {
        return std::any_of(changes_.begin(), changes_.end(),
                           [&](const Change& change) { return change.tempo == tempo; });
    }

    // The tempo in force at tick of track.
    std::uint32_t At(std::int32_t track, std::int64_t tick) const;
    // The first tick after tick where the tempo of track may change; the
    // largest tick there is when it never does.
    std::int64_t NextChangeAfter(std::int32_t track, std::int64_t tick) const;
    // The place in Changes() of the first change past tick of track's
    // sequence, or of the first of a later sequence, or the end. The map must
    // be Ordered().
    std::size_t PlaceAfter(std::int32_t track, std::int64_t tick) const {
        return static_cast<std::size_t>(After(track, tick) - changes_.begin());
    }

    // Lookups at ticks that never go back within one track, as a walk makes
    // them: each moves on from where the last one stopped instead of
    // searching the whole map, so a track costs one pass over the changes.
    // Changes appended meanwhile are seen; the map must stay Ordered().
    class Reader {
    public:
        Reader(const TempoMap& map, std::int32_t track)
            : map_(&map), sequence_(map.SequenceOfTrack(track)) {}

        // The tempo at tick, and in until the first tick after it where the
        // tempo may change.
        std::uint32_t At(std::int64_t tick, std::int64_t& until) {
            const FileSizedVector<Change>& changes = map_->changes_;
            const auto holds = [&](const Change& change) {
                return Holds(map_->SequenceOf(change), change.tick, sequence_, tick);
            };
            if (next_ < changes.size() && holds(changes[next_])) {
                // Galloping: steps that double, then a binary search, so that
                // a track that passes many changes between two of its events
                // costs the logarithm of their number, not their number (ten
                // thousand tracks over a million tempos each walked the map).
                std::size_t known = next_ + 1; // every change before it holds
                std::size_t probe = known;
                for (std::size_t step = 1; probe < changes.size() && holds(changes[probe]);
                     step *= 2) {
                    known = probe + 1;
                    probe = known + step;
                }
                const auto first = changes.begin() + static_cast<std::ptrdiff_t>(known);
                const auto last =
                    changes.begin() + static_cast<std::ptrdiff_t>(std::min(probe, changes.size()));
                next_ = static_cast<std::size_t>(std::partition_point(first, last, holds) -
                                                 changes.begin());
            }
            until = next_ < changes.size() && map_->SequenceOf(changes[next_]) == sequence_
                        ? changes[next_].tick
                        : std::numeric_limits<std::int64_t>::max();
            return next_ > 0 && map_->SequenceOf(changes[next_ - 1]) == sequence_
                       ? changes[next_ - 1].tempo
                       : kDefaultTempo;
        }
        // The change in force at the last tick looked up, as its place in
        // Changes(); -1 where the sequence has none yet (the default tempo).
        std::int32_t Segment() const {
            return next_ > 0 && map_->SequenceOf(map_->changes_[next_ - 1]) == sequence_
                       ? static_cast<std::int32_t>(next_ - 1)
                       : -1;
        }

    private:
        const TempoMap* map_;
        std::int32_t sequence_;
        std::size_t next_ = 0; // the first change past the last tick looked up
    };

    // The duration of an error of `ticks` of a file whose division counts
    // quarter notes at a tempo, in milliseconds. (A file of SMPTE frames
    // has no rows, no moves and no rescale, and so no errors to time.)
    static double Milliseconds(double ticks, std::int32_t division, std::uint32_t tempo) {
        return division <= 0 ? 0.0 : ticks * tempo / division / 1000.0;
    }

    bool operator==(const TempoMap&) const = default;

private:
    // Whether a change at changeTick of changeSequence comes at or before
    // tick of sequence, in the map's order.
    static bool Holds(std::int32_t changeSequence, std::int64_t changeTick, std::int32_t sequence,
                      std::int64_t tick) {
        return changeSequence < sequence || (changeSequence == sequence && changeTick <= tick);
    }

    // The first change past tick of track's sequence.
    FileSizedVector<Change>::const_iterator After(std::int32_t track, std::int64_t tick) const;

    bool perTrack_ = false;
    bool ordered_ = true;
    FileSizedVector<Change> changes_; // by sequence, then tick, once Ordered()
};

// Whether a file's header gives format 2, whose tracks keep their own tempo.
bool TempoPerTrack(std::span<const std::uint8_t> image);

// The tempo a meta event of type with this data sets, when it is a Set
// Tempo event: three bytes, microseconds per quarter note. The one decoder of
// that payload, for the check's walk and the strict reader alike.
inline std::optional<std::uint32_t> SetTempoOf(std::uint8_t type,
                                               std::span<const std::uint8_t> data) {
    if (type != smf::kSetTempoType || data.size() != smf::kSetTempoLength) {
        return std::nullopt;
    }
    return (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
}

} // namespace quorvel
