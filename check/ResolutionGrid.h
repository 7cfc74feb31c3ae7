#pragma once

#include "EventKinds.h"
#include "MeterMap.h"
#include "ShortNotes.h"
#include "SmfLayout.h"
#include "TempoMap.h"
#include "Timing.h"
#include "WalkObserver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

// The walk's per-event work must stay in the walk's loop, with its state in
// registers; compilers stop inlining it once it grows past their budget.
#if defined(__GNUC__) || defined(__clang__)
#define QUORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define QUORVEL_ALWAYS_INLINE inline
#endif

namespace quorvel {

// Where an event stands: its track (1-based) and its tick, the sum of the
// delta times from the start of that track.
struct GridPosition {
    std::int32_t track = 0;
    std::int64_t tick = 0;

    bool operator==(const GridPosition&) const = default;
};

// The resolutions players and sequencers commonly take, which the grid
// lists whatever the division.
inline constexpr std::array<std::int32_t, 13> kCommonResolutions{24,  48,  72,  96,  120, 144, 168,
                                                                 192, 240, 384, 480, 768, 960};

// The resolutions the grid lists: every divisor of the division, the common
// resolutions, and those a user adds (1 to 32767), ascending, each once; none
// for a division of 0 or of SMPTE frames, which the rescale does not write.
std::vector<std::int32_t> ListedResolutions(std::int32_t division,
                                            std::span<const std::int32_t> targets);

// What writing the file at resolution R costs, as the rescale rounds: an
// event at tick t of a file with division D is off the grid when t × R ÷ D is
// not whole, and moves to the nearest tick. One struct for the grid's rows,
// the rescale's report and the JSON of both, under the same names.
struct GridRow {
    std::int32_t resolution = 0;
    std::int64_t offGrid = 0;      // events moved, of every kind, End of Track included
    std::int64_t offGridNotes = 0; // notes whose start moves, counted by their note on
    double maxError = 0;           // in the file's ticks, from the exact time
    double maxErrorMs = 0;         // the same at the tempo in force at each event
    // The earliest event moved in time, ties to the lowest track.
    std::optional<GridPosition> first;
    // What keeps notes sounding, as the rescale does it: note offs put one
    // tick after their note on, those left short where their key plays again
    // within the tick, and End of Track events put behind them.
    std::int64_t notesLengthened = 0;
    std::int64_t notesKeptShort = 0;
    std::int64_t eventsPushed = 0;
    // A Set Tempo event of 0 µs a quarter note, and events that move: no
    // error can be told in milliseconds (maxErrorMs means nothing), and no
    // row is recommended.
    bool tempoZero = false;
    // Every event of the file, moved or not.
    std::int64_t events = 0;
    // offGrid by kind of event (IndexOf), note offs put later and End of
    // Track events pushed included.
    std::array<std::int64_t, kEventKinds> offGridByKind{};

    bool Exact() const { return offGrid == 0; }
    bool operator==(const GridRow&) const = default;
};

// The coarsest resolution among rows (ascending) whose largest error is at
// most toleranceMs milliseconds; none when no row's is.
std::optional<std::int32_t> RecommendedResolution(std::span<const GridRow> rows,
                                                  double toleranceMs);

// Counts, in the check's one pass, the events at each tick modulo the
// division: at resolution R, a tick t's distance to its nearest tick follows
// from t × R modulo the division, and so from that residue alone, whether or
// not R divides the division. Memory grows with the division, never with the
// number of events.
//
// Rounding lengthens a note whose note on and note off would land on one
// tick; the walk keeps the shortest note it met, so that the rows at which no
// note can be that short are known to be true as counted.
//
// An error in milliseconds needs the tempo at each event, so each residue
// keeps the slowest tempo any of its events met. The tempo map is built as
// the walk goes; a Set Tempo event found in a later track for a tick that an
// earlier track already passed makes it stale, and then a second walk with
// the finished map (UseTempoMap) gives the true figures.
class ResolutionGrid : public WalkObserver {
    struct Residue;

public:
    void OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override { Count(event); }

    // The counting of one track's events, for the walk to hold in its locals
    // and call directly: without a virtual call per event (which cost --grid
    // a third of its time as a whole process), and with the residue, the
    // tempo and the table's place in values of the walk's own, which a
    // count stored into the table cannot alias, so that the compiler keeps
    // them in registers. Done() hands them back to the grid.
    class TrackCounter {
    public:
        explicit TrackCounter(ResolutionGrid& grid)
            : grid_(grid), residues_(grid.residues_.data()), division_(grid.division_),
              track_(grid.track_), residue_(grid.residue_), tempo_(grid.tempo_),
              segment_(grid.segment_), tempoUntil_(grid.tempoUntil_) {}

        // Only for a grid that Counts().
        QUORVEL_ALWAYS_INLINE void Count(const WalkedEvent& event) {
            // Both terms are below 2^28, so the sum cannot overflow; most
            // deltas are shorter than a quarter note, and then no division
            // is needed.
            residue_ += event.delta;
            if (residue_ >= division_) {
                residue_ %= division_;
            }
            const bool meta = event.status == 0xFF;
            if (meta &&
                grid_.NoteMetaEvent(event.type, event.dataOffset, event.length, event.tick)) {
                tempoUntil_ = event.tick; // look again from this event on
            }
            // A Set Tempo event's own move in time is the rows' to tell, by
            // the tempo changes (TempoDrift): it comes in no residue by change.
            const bool setsTempo =
                meta && event.type == smf::kSetTempoType && event.length == smf::kSetTempoLength;
            if (event.tick >= tempoUntil_) {
                tempo_ = grid_.TempoAt(event.tick, tempo_, tempoUntil_, segment_);
            }
            if (meta) {
                grid_.NoteEndOfTrack(event, tempo_);
            }
            Residue& counts = residues_[residue_];
            // Note off (8n) and note on (9n): only a note on counts as a note.
            const EventKind kind = (event.status & 0xE0) == 0x80
                                       ? (grid_.NoteKind(event, tempo_) != 0 ? EventKind::NoteStart
                                                                             : EventKind::NoteEnd)
                                       : grid_.OtherKind(event);
            ++counts.byKind[IndexOf(kind)];
            // The first event of a residue in a track, or past a tempo
            // change: the earliest in time, the slowest tempo and the changes
            // the residue's events follow can change only there.
            const std::uint64_t seen = std::uint64_t{static_cast<std::uint32_t>(track_)} << 32 |
                                       static_cast<std::uint32_t>(segment_ + 1);
            if (counts.seen != seen) {
                // Tracks count from 1: track 0 is no first event yet.
                if (counts.first.track == 0 ||
                    std::tie(event.tick, track_) <
                        std::tie(counts.first.tick, counts.first.track)) {
                    counts.first = {track_, event.tick};
                }
                counts.slowestTempo = std::max(counts.slowestTempo, tempo_);
                if (!setsTempo) {
                    counts.seen = seen;
                    grid_.segmentResidues_.push_back({segment_, residue_});
                }
            }
        }

        // lastTick is the tick of the last event counted.
        void Done(std::int64_t lastTick) const {
            grid_.residue_ = residue_;
            grid_.tempo_ = tempo_;
            grid_.segment_ = segment_;
            grid_.tempoUntil_ = tempoUntil_;
            grid_.lastTick_ = lastTick;
        }

    private:
        ResolutionGrid& grid_;
        Residue* residues_;
        std::int32_t division_;
        std::int32_t track_;
        std::int32_t residue_;
        std::uint32_t tempo_;
        std::int32_t segment_;
        std::int64_t tempoUntil_;
    };

    // Whether there is anything to count: a division of 0 has no residues.
    bool Counts() const { return division_ > 0; }

    // One event counted alone, for a grid watching as any observer does.
    void Count(const WalkedEvent& event) {
        if (Counts()) {
            TrackCounter counter(*this);
            counter.Count(event);
            counter.Done(event.tick);
        }
    }

    // One row per resolution, in the order given; none for a division of 0.
    // Meaningful after a calculation that completed.
    std::vector<GridRow> Rows(std::span<const std::int32_t> resolutions) const;
    // The rows of ListedResolutions(division, {}).
    std::vector<GridRow> Rows() const;

    // The Set Tempo events the last walk met, and whether the milliseconds
    // of Rows() took every one of them into account.
    const TempoMap& Tempos() const { return tempos_; }
    // The Time Signature events the last walk met.
    const MeterMap& Meters() const { return meters_; }
    // The tick of the walked file's last event, in the track that ends
    // latest: where the song ends.
    std::int64_t LastTick() const { return std::max(lastTickOfEarlierTracks_, lastTick_); }
    bool TemposComplete() const { return !tempoStale_; }
    // The next walks look tempos up in finished, which must be Ordered() and
    // outlive them, instead of building a map of their own. Borrowed, not
    // copied: the map of a file of many tempo events is megabytes, and a
    // copy cost more than the walk (bench/run-tempo).
    void UseTempoMap(const TempoMap& finished) { presetTempos_ = &finished; }
    // Puts the maps the walk built in order (the tempos for a walk that uses
    // them, the meters for lookups that each cost a binary search) and
    // settles the last track's notes.
    void OnCalculationComplete() override {
        tempos_.Order();
        meters_.Order(division_);
        shortNotes_.Finish();
    }

private:
    friend class TrackCounter;
    struct Residue {
        static constexpr std::uint64_t kNever = ~std::uint64_t{0}; // no track is 2^32

        // Events by kind (IndexOf): one count an event. A file below 2 GiB
        // holds fewer than 2^30 events.
        std::array<std::uint32_t, kEventKinds> byKind{};
        // The earliest event in time, ties to the lowest track.
        GridPosition first;
        std::uint32_t slowestTempo = 0; // µs per quarter note
        // The track and tempo change the last event here met (a Set Tempo
        // event left out), kNever before the first: the earliest event, the
        // slowest tempo and the residue's changes can change only where they
        // do (ticks only grow within a track), so most events need one
        // comparison for all three, and one count for their kind. Together 8 %
        // fewer instructions for --grid, and 9 to 13 % less time in memory on
        // running-status notes (bench/); held against the plain count in
        // tests/ResolutionGridTest.cpp.
        std::uint64_t seen = kNever;

        std::int64_t Events() const {
            std::int64_t events = 0;
            for (const std::uint32_t count : byKind) {
                events += count;
            }
            return events;
        }
    };

    // 1 for a note on, 0 for a note off, each handed to the short notes.
    int NoteKind(const WalkedEvent& event, std::uint32_t tempo);
    // The kind of an event that is neither: a controller's number read
    // within the image.
    EventKind OtherKind(const WalkedEvent& event) const {
        const auto data = static_cast<std::size_t>(event.dataOffset);
        const bool controller = (event.status & 0xF0) == 0xB0 && data < image_.size();
        return KindOf(event.status, event.type,
                      controller ? std::optional<std::uint8_t>(image_[data]) : std::nullopt,
                      std::nullopt);
    }
    // An End of Track meta event, for the short notes.
    void NoteEndOfTrack(const WalkedEvent& event, std::uint32_t tempo) {
        if (event.type == smf::kEndOfTrackType) {
            shortNotes_.EndOfTrack(event.tick, tempo);
        }
    }

    // Adds the tempo a Set Tempo event sets to the map being built, or the
    // meter a Time Signature event sets to the meters, from the meta event's
    // type and data as the reader found them; whether it set a tempo. Given
    // the values, not the event: an event whose address left the walk would
    // have to be kept in memory, and stored again, for every event.
    bool NoteMetaEvent(std::uint8_t type, std::int32_t data, std::uint32_t length,
                       std::int64_t tick);

    // The tempo at tick of the current track, and in until the tick where it
    // may change next. Once a later track's tempo event has come before one
    // an earlier track added, the map is out of order and these figures will
    // be made again by a second walk (TemposComplete): the tempo stays as it
    // is, and is not looked up again.
    // segment becomes the change in force (TempoMap::Reader::Segment).
    std::uint32_t TempoAt(std::int64_t tick, std::uint32_t current, std::int64_t& until,
                          std::int32_t& segment) {
        if (!LookedUp().Ordered()) {
            until = std::numeric_limits<std::int64_t>::max();
            return current;
        }
        if (!reader_) {
            reader_.emplace(LookedUp(), track_);
        }
        const std::uint32_t tempo = reader_->At(tick, until);
        segment = reader_->Segment();
        return tempo;
    }

    // The map tempos are looked up in: the finished one given, else the one
    // this walk builds.
    const TempoMap& LookedUp() const { return presetTempos_ != nullptr ? *presetTempos_ : tempos_; }

    std::int32_t division_ = 0;
    std::vector<Residue> residues_;
    std::int32_t track_ = 0;
    std::int32_t residue_ = 0; // the event's tick modulo the division
    std::span<const std::uint8_t> image_;
    TempoMap tempos_;
    MeterMap meters_;
    // Looks up LookedUp() for the current track, from where it looked last.
    std::optional<TempoMap::Reader> reader_;
    const TempoMap* presetTempos_ = nullptr;
    bool tempoStale_ = false;
    // The tempo in force in the current track, up to the tick before
    // tempoUntil_: ticks only grow within a track, so it is looked up again
    // only where the map changes.
    std::uint32_t tempo_ = TempoMap::kDefaultTempo;
    std::int32_t segment_ = -1;
    std::int64_t tempoUntil_ = 0;
    // Each residue with the tempo changes its events follow (a change's place
    // in the map, -1 before the first), once for each track and change it
    // comes in: where a row moves tempo events, what the row moves them by
    // in time depends on the change in force at each, not on its tempo alone.
    std::vector<std::pair<std::int32_t, std::int32_t>> segmentResidues_;
    std::int64_t lastTickOfEarlierTracks_ = -1;
    std::int64_t lastTick_ = 0;

    ShortNotes shortNotes_;
};

// Inlined into the walk's loop: a call for every note event cost --grid a
// tenth of its time (bench/).
inline int ResolutionGrid::NoteKind(const WalkedEvent& event, std::uint32_t tempo) {
    // The walk stepped over the event without reading its data; read here
    // within the image, where a cut event has no note to tell.
    const auto data = static_cast<std::size_t>(event.dataOffset);
    if (data + 2 > image_.size()) {
        return 0;
    }
    const bool on = (event.status & 0xF0) == 0x90 && image_[data + 1] != 0;
    shortNotes_.Note(event.tick, event.status & 0x0Fu, image_[data] & 0x7Fu, on, tempo);
    return on ? 1 : 0;
}

} // namespace quorvel
