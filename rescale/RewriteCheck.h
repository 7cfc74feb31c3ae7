#pragma once

#include "RescaleRefusal.h"
#include "RoundingCost.h"
#include "TempoMap.h"

#include <cstdint>
#include <optional>
#include <span>

// The re-check of a rewritten file against its input, before the file takes
// the output's place.
namespace quorvel {

// Holds a written file against its input, both read strictly and side by
// side: the same header but the division, which is resolution; the same bytes
// after each track's events and after the last track. With `exact`, the same
// events with the same bytes, each delta time scaled alone. Rounded, the whole
// rounding rule, by code of its own and without the planner that placed the
// events, so that a fault of the planner is a refusal and never a wrong file:
// every event at its nearest tick of resolution (a tie to the later one) but
// the note offs the rule lengthens and the End of Track it pushes, each told
// from the input; within a tick the input's order; and the figures of
// `reported`, counted again from the places of the events in the two files.
std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact, const RoundingCost& reported);

} // namespace quorvel
