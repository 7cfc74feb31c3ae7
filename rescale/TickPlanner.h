#pragma once

#include "CostTally.h"
#include "RoundingCost.h"
#include "StrictReader.h"
#include "TempoMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

// An event of the file and its tick at the new resolution.
struct PlacedEvent {
    StrictEvent event;
    std::int64_t tick = 0;
};

// Where each event of a file goes at another resolution. An event at tick t
// of its track goes to the nearest tick of t × resolution ÷ division (a tie
// to the later tick), computed from t itself and from nothing else, so that
// no error ever carries over to the events behind it.
//
// One exception keeps notes sounding: a note that had length but whose note
// on and note off would land on one tick gets its note off one tick later,
// and nothing else moves for it. Events are handed back in the order they
// are to be written: by their new ticks, in file order within a tick, and
// End of Track last. So a lengthened note off waits until the events of its
// old tick have gone out. Where another note of the same key then starts or
// ends on that tick (two notes of one key within one tick), lengthening
// would put the note off after it; the note off stays where it is instead,
// and the key's events keep their order.
//
// No event is more than 1.5 ticks of the new resolution from its exact time:
// half a tick by rounding, one tick more for a lengthened note off, or for an
// End of Track behind it.
class TickPlanner {
public:
    TickPlanner(std::int32_t division, std::int32_t resolution, const TempoMap& tempos);

    void StartTrack(std::int32_t track);

    // Takes the track's next event. Ready() then holds the events placed for
    // good, in the order they are to be written. False when the track is too
    // long to be counted at the new resolution.
    bool Place(const StrictEvent& event);
    // The track's events are over: every event still held is ready.
    void FinishTrack();
    std::span<const PlacedEvent> Ready() const { return ready_; }

    const RoundingCost& Cost() const { return cost_; }

private:
    struct NoteOn {
        std::int64_t tick = 0;   // in the file
        std::int64_t placed = 0; // at the new resolution
    };
    // The note ons still sounding on one channel and key, oldest first. They
    // were placed in order, so the older ones are placed before the latest
    // tick placed, where no note off can land on them any more: of those only
    // their number is kept, so that memory never grows with notes that are
    // never ended. The rest stand at one tick, atTick.
    struct Sounding {
        std::int64_t passed = 0;
        std::vector<NoteOn> at;
        std::size_t oldest = 0; // in `at`
        std::int64_t atTick = -1;
        bool listed = false; // in keysUsed_

        void Pass() {
            passed += static_cast<std::int64_t>(at.size() - oldest);
            at.clear();
            oldest = 0;
        }
    };
    // An event waiting behind a lengthened note off, all at heldTick_.
    struct Held {
        PlacedEvent placed;
        std::int64_t nearest = 0;
        bool lengthened = false;
        // The lengthened note off of the same key held before this one, for
        // a lengthened one: a key's chain is walked once, when another event
        // of that key lands on the tick, so that a tick of many events costs
        // each of them a constant, not a look at every event held.
        std::int32_t sameKeyBefore = -1;
    };
    // The latest lengthened note off held of a key, valid while its
    // generation is heldGeneration_ (the held events are the same ones).
    struct HeldOfKey {
        std::uint64_t generation = 0;
        std::int32_t latest = -1;
    };

    std::int64_t Nearest(std::int64_t tick) const;
    Sounding& SoundingOf(std::size_t key);
    void KeepShort(std::size_t key);
    void Release();
    void Emit(const PlacedEvent& placed);

    std::int32_t division_;
    std::int32_t resolution_;
    std::int64_t tickLimit_;
    std::int32_t track_ = 0;
    std::int64_t floor_ = 0;    // the latest nearest tick in the track
    std::int64_t lastTick_ = 0; // the latest tick handed back in the track
    CostTally tally_;
    std::vector<Sounding> sounding_;
    // The keys this track has sounded, so that a new track clears those and
    // not every key: a file of many tracks cost every row 2,048 clears a track.
    std::vector<std::uint16_t> keysUsed_;
    std::vector<Held> held_;
    std::int64_t heldTick_ = 0;
    std::int64_t lengthenedHeld_ = 0;
    std::vector<HeldOfKey> heldOfKey_;
    std::uint64_t heldGeneration_ = 1;
    std::vector<PlacedEvent> ready_;
    RoundingCost cost_;
};

} // namespace quorvel
