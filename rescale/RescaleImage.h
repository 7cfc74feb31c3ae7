#pragma once

#include "AnalysisState.h"
#include "RescalePlan.h"

#include <cstdint>
#include <string>

namespace quorvel {

// What a rewrite's own walk of the input learnt, for the check of its result.
struct RescaledEvents {
    std::int32_t tracks = 0;
    std::int64_t events = 0;
    std::uint64_t digest = 0;

    bool operator==(const RescaledEvents&) const = default;
};

struct RescaleResult {
    FileImage image;     // empty on failure
    std::string failure; // empty on success
    RescaledEvents events;
};

// The input at the plan's resolution. The input is walked again by a fresh
// check, which must agree with the plan; nothing is written on any failure.
RescaleResult RescaleImage(FileImage input, const RescalePlan& plan);

// Checks a rewritten file as it was written: a fresh check must give the
// plan's resolution as its division, the input's divisor ÷ the factor, and
// the input's events at 1 ÷ factor of their ticks. The failure text, or
// empty.
std::string VerifyRescaled(FileImage written, const RescalePlan& plan,
                           const RescaledEvents& expected);

} // namespace quorvel
