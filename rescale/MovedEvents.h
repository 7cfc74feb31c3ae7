#pragma once

#include "RescalePlan.h"
#include "RescaleRefusal.h"
#include "StrictReader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quorvel {

// One event a rounding to another resolution moves, as the rescale moves it.
struct MovedEvent {
    std::int32_t track = 0;
    StrictEvent event;         // its tick is the file's
    std::uint8_t metaType = 0; // for a meta event
    double newTick = 0;        // where it goes, in ticks of the file's division
    // At the tempo in force at it; none at a tempo of 0, where a tick has no
    // length.
    std::optional<double> errorMs;
    bool lengthened = false; // a note off put a tick later, to keep its note
    bool keptShort = false;  // a note off left on its note on's tick
};

// Hands every event that rounding the file to resolution moves to moved(),
// in the order quorvel-rescale --round --to resolution writes them: the same
// planner places them. The refusal when the rescale would refuse the file or
// the resolution.
std::optional<RescaleRefusal>
ForEachMovedEvent(std::span<const std::uint8_t> file, std::int32_t resolution,
                  const std::function<void(const MovedEvent&)>& moved);

// The moved events a choice leaves out, counted with the earliest of them
// (ties to the lowest track): what --only refuses, the same for the rescale
// and for the list of moves.
class UnchosenMoves {
public:
    UnchosenMoves(const MoveChoice& choice, std::int32_t resolution);
    void Add(const MovedEvent& moved);
    // moves-unchosen, with the count and the first; none when every moved
    // event was chosen.
    std::optional<RescaleRefusal> Refusal() const;

private:
    const MoveChoice& choice_;
    RescaleRefusal unchosen_;
};

// A key's name, middle C (60) as C4: "C4", "F#2".
std::string NoteName(std::uint8_t key);

// What an event is, in words a musician reads: "C4 ch 10 note on" (middle C
// is C4), "controller 7 ch 1", "program 5 ch 1", "tempo", and so on.
std::string EventWords(const MovedEvent& moved);

} // namespace quorvel
