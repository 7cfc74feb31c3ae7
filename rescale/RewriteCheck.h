#pragma once

#include "RescaleRefusal.h"
#include "TempoMap.h"

#include <cstdint>
#include <optional>
#include <span>

// The re-check of a rewritten file against its input, before the file takes
// the output's place.
namespace quorvel {

// Holds a written file against its input, both read strictly and side by
// side: the same header but the division, which is resolution; the same
// events with the same bytes, each at the tick planned for it; the same
// bytes after each track's events and after the last track. With `exact`,
// the ticks planned are the delta times scaled alone.
std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact);

} // namespace quorvel
