#pragma once

#include "CheckOutcome.h"
#include "EventKinds.h"
#include "RescaleRefusal.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// The largest division that counts ticks per quarter note: with its top bit
// set a division counts SMPTE frames.
inline constexpr std::int32_t kLargestResolution = 0x7FFF;

// What a user asks of a rescale.
// The events a rescale may move: those of the tracks listed (of every track
// where none is) and of the kinds listed (of every kind where none is).
struct MoveChoice {
    std::vector<std::int32_t> tracks;
    std::vector<EventKind> kinds;
    bool Chooses(std::int32_t track, EventKind kind) const {
        return (tracks.empty() || std::find(tracks.begin(), tracks.end(), track) != tracks.end()) &&
               (kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
    }
    bool operator==(const MoveChoice&) const = default;
};

struct RescaleOptions {
    RescaleOptions(std::optional<std::int32_t> resolution = std::nullopt, bool round = false,
                   bool replace = false)
        : resolution(resolution), round(round), replace(replace) {}

    // The resolution to write; the file's optimal resolution when none.
    std::optional<std::int32_t> resolution;
    // Move events to the nearest tick where the resolution is not exact.
    bool round = false;
    // Replace an output file that exists.
    bool replace = false;
    // Only these events may move: a rounding that would move any other is
    // refused before anything is written.
    std::optional<MoveChoice> only;
    // The events are put on the resolution's grid, and the file keeps its
    // division (a multiple of the resolution): for an author who goes on
    // editing at the division.
    bool keepDivision = false;
};

// Whether every event of a file with this division and common divisor falls
// on a whole tick at resolution: every tick is a multiple of the divisor, so
// that is when divisor × resolution ÷ division is whole, which is when
// resolution is a multiple of the optimal resolution.
bool IsExactResolution(std::int32_t division, std::int32_t divisor, std::int32_t resolution);

// The exact resolutions no finer than the division: its divisors that are
// multiples of the optimal resolution, ascending.
std::vector<std::int32_t> ExactResolutions(std::int32_t division, std::int32_t divisor);

// The name a file written at resolution is given beside its input, or
// offered in a save dialog: its stem, a hyphen and the resolution, with
// ".mid" ("曲-96.mid" for "曲.mid" at 96). UTF-8.
std::string SuggestedRescaleName(const std::string& inputName, std::int32_t resolution);

// The resolution a file the check completed is to be written at, or why it
// is not to be written.
std::variant<std::int32_t, RescaleRefusal> ChooseResolution(const CheckOutcome& outcome,
                                                            const RescaleOptions& options);

} // namespace quorvel
