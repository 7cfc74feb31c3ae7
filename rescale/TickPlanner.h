#pragma once

#include "StrictReader.h"
#include "TempoMap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// What moving a file's events to the ticks of another resolution costs.
struct RoundingCost {
    std::int64_t events = 0;
    // Events whose time changed, and how many of them are note on or note
    // off events.
    std::int64_t eventsMoved = 0;
    std::int64_t notesMoved = 0;
    // Note offs put one tick after their note on, so that a note with length
    // keeps one; and events put later still to stay behind such a note off.
    std::int64_t notesLengthened = 0;
    std::int64_t eventsPushed = 0;
    // The largest distance of an event from its exact time, in ticks of the
    // new resolution and in milliseconds at the tempo in force there.
    double maxErrorTicks = 0;
    double maxErrorMs = 0;

    bool operator==(const RoundingCost&) const = default;
};

// Where each event of a file goes at another resolution. An event at tick t
// of its track goes to the nearest tick of t × resolution ÷ division (a tie
// to the later tick), computed from t itself, so that errors never add up.
// Ticks never decrease within a track; a note that had length and would end
// on the tick it starts gets its note off one tick later, and any event that
// would then come before that note off moves to its tick.
class TickPlanner {
public:
    TickPlanner(std::int32_t division, std::int32_t resolution, const TempoMap& tempos);

    void StartTrack(std::int32_t track);

    // The event's tick at the new resolution, or nothing when the track is
    // too long to be counted there.
    std::optional<std::int64_t> Place(const StrictEvent& event);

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

        void Pass() {
            passed += static_cast<std::int64_t>(at.size() - oldest);
            at.clear();
            oldest = 0;
        }
    };

    std::int32_t division_;
    std::int32_t resolution_;
    const TempoMap& tempos_;
    std::int64_t tickLimit_;
    std::int32_t track_ = 0;
    std::int64_t floor_ = 0; // the latest tick placed in the track
    std::vector<Sounding> sounding_;
    RoundingCost cost_;
};

} // namespace quorvel
