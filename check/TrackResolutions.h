#pragma once

#include "EventKinds.h"
#include "MeterMap.h"
#include "TempoMap.h"
#include "TrackMusic.h"
#include "WalkObserver.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

// The events of one kind in a track or a file: how many, and the resolution
// they alone would need.
struct KindResolution {
    std::int64_t events = 0;
    // The greatest common divisor of the division and the events' ticks,
    // and the division ÷ it.
    std::int32_t divisor = 0;
    std::int32_t optimal = 0;
    bool operator==(const KindResolution&) const = default;
};

// What the notes alone need: note starts and ends together, and starts
// alone; 0 where there are none.
struct NoteResolution {
    std::int64_t count = 0; // note starts
    std::int32_t optimal = 0;
    std::int32_t startsOptimal = 0;
    bool operator==(const NoteResolution&) const = default;
};

// One track's own resolution: what the file could be written at were this
// track alone in it.
struct TrackResolution {
    std::int32_t track = 0; // 1-based
    std::string name;       // its first Sequence/Track Name event's bytes, as they are
    std::int64_t events = 0;
    // The greatest common divisor of the division and the track's delta times,
    // and the division ÷ it.
    std::int32_t divisor = 0;
    std::int32_t optimal = 0;
    // Without this track the file's optimal resolution would be coarser: it is
    // one of the tracks that hold the file's resolution back.
    bool holdsBack = false;
    // By kind of event (IndexOf), and what the notes need; their least
    // common multiple is the track's optimal resolution.
    std::array<KindResolution, kEventKinds> kinds{};
    NoteResolution notes;
    // Where the track has note starts and the division counts quarter notes.
    std::optional<TrackMusic> music;

    bool operator==(const TrackResolution&) const = default;
};

// A kind of event in one track.
struct TrackKind {
    std::int32_t track = 0;
    EventKind kind = EventKind::NoteStart;
    std::int64_t events = 0;
    bool operator==(const TrackKind&) const = default;
};

// The file's events by kind, and which of them hold it back.
struct FileKinds {
    std::array<KindResolution, kEventKinds> kinds{};
    NoteResolution notes;
    // The kinds of tracks that hold the file at its resolution: those that
    // alone need it where the rest need less; where no such kind does, each
    // without which the file would need less; where none does either, the
    // kinds (but those on whole quarter notes) of the tracks that hold it
    // back; of those, no kind the file could keep and still need less.
    std::vector<TrackKind> heldBackBy;
    // The resolution the file would need without them; none when nothing
    // holds it back.
    std::optional<std::int32_t> optimalWithout;
    bool operator==(const FileKinds&) const = default;
};

// Gathers each track's own resolution in the check's walk, by kind of event:
// for a user who would mend the one track, or the one kind of event, that
// keeps a whole file fine-grained. With music, also how each track's notes
// were put down, judged with a tolerance in milliseconds.
class TrackResolutions : public WalkObserver {
public:
    TrackResolutions() = default;
    explicit TrackResolutions(double musicToleranceMs) : musicToleranceMs_(musicToleranceMs) {}

    void OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override;
    void OnCalculationComplete() override;

    // After a calculation that completed.
    const std::vector<TrackResolution>& Tracks() const { return tracks_; }
    const FileKinds& File() const { return file_; }

private:
    void JudgeMusic();
    void FindWhatHoldsBack();

    std::optional<double> musicToleranceMs_;
    std::span<const std::uint8_t> image_;
    std::int32_t division_ = 0;
    std::vector<TrackResolution> tracks_;
    FileKinds file_;
    bool named_ = false; // the current track has its name
    // For the music: each track's note starts, and the file's maps.
    std::vector<std::vector<std::int64_t>> starts_;
    TempoMap tempos_;
    MeterMap meters_;
};

} // namespace quorvel
