#pragma once

#include "AnalysisState.h"
#include "PassEvent.h"
#include "ResolutionGrid.h"
#include "WalkObserver.h"

#include <cstdint>
#include <functional>
#include <span>

namespace quorvel {

inline constexpr std::uint32_t kHeaderChunkId = 0x4D546864; // "MThd"
inline constexpr std::uint32_t kTrackChunkId = 0x4D54726B;  // "MTrk"

// Greatest common divisor, with GetGCD(0, b) == b and GetGCD(a, 0) == a. The
// walk only ever passes non-negative values; negative ones are taken by their
// magnitude so that the loop ends whatever it is given.
std::int32_t GetGCD(std::int32_t a, std::int32_t b);

// Walks the track chunk at the cursor and folds each delta time into
// CommonDiv. Returns 1 with the cursor after the chunk, or 0 when the chunk
// is refused: a wrong identifier, data that does not fit in the image, or a
// read that ran past the image. The observers see the track and each event;
// so does grid, through a direct call rather than a virtual one.
std::int32_t AnalizeTrack(AnalysisState& state, std::span<WalkObserver* const> observers = {},
                          ResolutionGrid* grid = nullptr);

// The same, pausing after each kWalkPiece bytes of a longer track when pause
// is given, so that a window keeps answering within a track too; pause
// returning false stops the walk there.
enum class TrackWalk { Walked, Refused, Stopped };
inline constexpr std::int64_t kWalkPiece = 1 << 20;
TrackWalk AnalizeTrack(AnalysisState& state, std::span<WalkObserver* const> observers,
                       ResolutionGrid* grid, const std::function<bool()>* pause);

} // namespace quorvel
