#pragma once

#include "FlatIndex.h"
#include "TempoShift.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// What keeping notes sounding adds to a row, beyond moving every event to its
// nearest tick: the note offs put one tick after their note on, those kept
// short instead, the End of Track events pushed behind them, and what those
// do to the row's errors. Never its first moved event: a note off put later
// has a note on that rounding moves onto its tick from an earlier one, and
// so does the note before a pushed End of Track.
struct NoteLengthCosts {
    std::int64_t notesLengthened = 0;
    std::int64_t notesKeptShort = 0;
    std::int64_t eventsPushed = 0;
    // Events that fell on the new grid but were put a tick later, and of
    // them the End of Track events (the rest are note offs).
    std::int64_t movedOffGrid = 0;
    std::int64_t endsMovedOffGrid = 0;
    double maxError = 0;   // in ticks of the file's division
    double maxErrorMs = 0; // at the slowest tempo of each kind of event
};

// The notes that some coarser resolution would lose, gathered in the check's
// one walk so that every row's figures come from it: no row walks the file
// again, and no row costs more than the kinds of short note the file has.
//
// A note is paired with its note off first in, first out within its track,
// channel and key, as the rescale pairs them. A note off whose note is
// shorter than a quarter note (the division) may land on its note on's tick
// at some resolution R below the division, and is then put one tick later,
// unless a later event of its key that is not itself put later lands on the
// same tick (the note is then kept short). Whether each happens at R depends
// only on the note on's tick modulo the division, the note's length, the gap
// to the next note event of the key and what that one does in turn; so the
// note offs that agree on these fall into one kind, counted once, whatever
// their number. An End of Track event is pushed when a note off put later
// lands on its tick; its kind is its tick modulo the division and the kinds
// of the note offs shortly before it.
class ShortNotes {
public:
    // tempos is the map the walk looks tempos up in, which grows as it goes
    // where the walk builds it; it must outlive the walk.
    void Start(std::int32_t division, const TempoMap& tempos, bool tempoMapGrows);
    void StartTrack(std::int32_t track);

    // A note on (velocity above 0) or a note off, in the track's order, with
    // the tempo in force at it. Inline: the walk calls it for every note
    // event, and most of them only pass.
    void Note(std::int64_t tick, std::uint8_t channel, std::uint8_t key, bool on,
              std::uint32_t tempo);
    // The track's End of Track, at tick with the tempo in force there; a
    // track whose chunk ends without one has none.
    void EndOfTrack(std::int64_t tick, std::uint32_t tempo);
    // The walk is over: the last track's note offs are settled.
    void Finish();
    // A Set Tempo change joined the map as its change `index`, at tick:
    // the events counted before it that did not know their next change
    // learn it.
    void TempoChangeAdded(std::int64_t tick, std::int32_t index);

    // What rounding to resolution adds, for a file of the division Start
    // was given; shifts tells each event's move in time where tempo events
    // move.
    NoteLengthCosts CostsAt(std::int32_t resolution, const SegmentShifts& shifts) const;
    // The tempo changes the short note offs and End of Track events stand
    // in, added to segments.
    void AddSegments(std::vector<std::int32_t>& segments) const;

private:
    static constexpr std::int32_t kNone = -1;  // no later note event of the key close enough
    static constexpr std::int32_t kNever = -2; // the next one is never put later

    // A kind of note off: all of one kind behave alike at every resolution.
    struct KindKey {
        std::int32_t onResidue = 0; // the note on's tick modulo the division
        std::int32_t length = 0;    // 1 to division - 1 ticks
        std::int32_t gap = 0;       // to the next note event of the key, when next is a kind
        std::int32_t next = kNone;  // the next one's kind, or kNone, or kNever
        bool operator==(const KindKey&) const = default;
    };
    struct KindKeyHash {
        std::size_t operator()(const KindKey& k) const;
    };
    struct Figures {
        std::int64_t count = 0;
        std::uint32_t slowestTempo = 0;
        // Where they stand among the tempo changes (SegmentShifts), each once
        // for a run of them.
        std::vector<TempoPlace> places;
        void Add(std::uint32_t tempo);
        void AddPlace(const TempoPlace& place);
    };
    struct Kind {
        KindKey key;
        Figures figures;
    };
    // An End of Track's kind: its tick modulo the division, and the kinds of
    // the note offs within a division before it with their distances.
    struct EndKind {
        std::int32_t residue = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> before; // (kind, ticks before it)
        Figures figures;
    };

    // A short note off whose kind waits for the next note event of its key.
    struct Pending {
        std::int64_t tick = 0;
        std::int32_t onResidue = 0;
        std::int32_t length = 0;
        std::int32_t gap = 0; // to the next one in the chain, once known
        std::uint32_t tempo = 0;
    };
    // A short note off of the track with its kind once known, for the End of
    // Track's kind.
    static constexpr std::int32_t kUnsettled = -3;
    struct Recent {
        std::int64_t tick = 0;
        std::int32_t kind = kUnsettled;
    };
    struct KeyState {
        // The notes sounding, oldest first: those begun a division or more
        // before the latest note event of the key only counted (their note
        // off can never land on their tick), the rest by their tick from
        // onsHead. So notes never ended cost no memory.
        std::int64_t onsLong = 0;
        std::vector<std::int64_t> ons;
        std::size_t onsHead = 0;
        std::vector<Pending> chain;           // each one's next is the one after it
        std::vector<std::size_t> chainRecent; // each one's place in recent_, from recentBase_
        std::int64_t lastNoteTick = 0;
        bool used = false;

        // Counts the notes begun a division before tick as long.
        void Age(std::int64_t tick, std::int32_t division) {
            while (onsHead < ons.size() && ons[onsHead] <= tick - division) {
                ++onsHead;
                ++onsLong;
            }
            if (onsHead == ons.size()) {
                ons.clear();
                onsHead = 0;
            } else if (onsHead > 64 && onsHead * 2 > ons.size()) {
                Compact();
            }
        }
        void Compact();
    };

    void Settle(KeyState& key, std::int32_t last);
    void SettleAll();
    void ShortNoteOff(KeyState& state, std::int64_t tick, std::int64_t length, std::uint32_t tempo);
    void Used(std::size_t index);
    std::int32_t KindOf(const KindKey& key, const Pending& off);
    // Adds where an event at tick stands among the tempo changes to figures
    // (of a kind, or of an End of Track's kind where end), as the map now
    // has them; one whose next change may still join it waits in unplaced_.
    void AddPlace(std::int32_t kind, bool end, std::int64_t tick);
    Figures& FiguresOf(std::int32_t kind, bool end) {
        return end ? endKinds_[static_cast<std::size_t>(kind)].figures
                   : kinds_[static_cast<std::size_t>(kind)].figures;
    }
    struct Unplaced {
        std::int32_t kind = 0;
        bool end = false;
        std::int64_t tick = 0;
        TempoPlace place;
    };
    const TempoMap* tempos_ = nullptr;
    // Whether a change may still join the map: while the walk builds it.
    bool tempoMapGrows_ = false;
    // Oldest first, from unplacedHead_: one a division older than the
    // latest short note off can land with no change still to come in its
    // track, and none earlier in a later one (the map would be stale), so
    // it is placed with none.
    std::vector<Unplaced> unplaced_;
    std::size_t unplacedHead_ = 0;
    void PlaceOlderThan(std::int64_t tick);

    std::int32_t division_ = 0;
    std::int32_t track_ = 0;
    // Each key's state, made when the file first uses the key: most files
    // use a few dozen of the 2,048, and making them all took a tenth of
    // --grid's time over a folder of small files (bench/). slots_ holds one
    // more than a key's place in keys_, 0 for a key not used yet.
    std::vector<std::uint16_t> slots_;
    std::vector<KeyState> keys_;
    std::vector<std::uint16_t> keysUsed_; // the track's, as places in keys_
    std::vector<Kind> kinds_;             // a kind's next kind comes before it
    FlatIndex<KindKey, KindKeyHash> kindIds_;
    std::vector<EndKind> endKinds_;
    // The track's short note offs, those a division older than the latest
    // and settled dropped from the front now and then; places count from
    // recentBase_, the place of recent_[0].
    std::vector<Recent> recent_;
    std::size_t recentHead_ = 0;
    std::size_t recentBase_ = 0;
    std::map<std::pair<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>,
             std::int32_t>
        endKindIds_;
};

inline void ShortNotes::Note(std::int64_t tick, std::uint8_t channel, std::uint8_t key, bool on,
                             std::uint32_t tempo) {
    const std::size_t index = std::size_t{channel} * 128 + key;
    if (slots_[index] == 0) {
        keys_.emplace_back();
        slots_[index] = static_cast<std::uint16_t>(keys_.size());
    }
    const std::size_t slot = slots_[index] - 1U;
    KeyState& state = keys_[slot];
    if (!state.used) {
        Used(slot);
    }
    state.Age(tick, division_);
    // A note off that may be put later: paired with the oldest note sounding,
    // which began less than a division before it and not at its own tick.
    std::int64_t length = 0;
    if (!on) {
        if (state.onsLong > 0) {
            --state.onsLong;
        } else if (state.onsHead < state.ons.size()) {
            length = tick - state.ons[state.onsHead++];
        }
    }
    const bool mayBeLater = length > 0;
    if (!state.chain.empty()) {
        const std::int64_t gap = tick - state.lastNoteTick;
        if (gap >= division_) {
            Settle(state, kNone);
        } else {
            state.chain.back().gap = static_cast<std::int32_t>(gap);
            if (!mayBeLater) {
                Settle(state, kNever);
            }
        }
    }
    state.lastNoteTick = tick;
    if (on) {
        state.ons.push_back(tick);
    } else if (mayBeLater) {
        ShortNoteOff(state, tick, length, tempo);
    }
}

} // namespace quorvel
