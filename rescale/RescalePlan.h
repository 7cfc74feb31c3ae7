#pragma once

#include "CheckOutcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// An exact change of resolution: every delta time is divided by factor, and
// the division becomes resolution = division ÷ factor.
struct RescalePlan {
    std::int32_t division = 0;
    std::int32_t divisor = 0; // the file's common divisor
    std::int32_t resolution = 0;
    std::int32_t factor = 1;

    bool operator==(const RescalePlan&) const = default;
};

// The resolutions a file with this division and common divisor can be
// written at without moving an event: the divisors of the division that are
// multiples of the optimal resolution, ascending.
std::vector<std::int32_t> ExactResolutions(std::int32_t division, std::int32_t divisor);

// The plan for a file the check completed, at resolution `to` or, without
// it, at the optimal resolution; or the text that says why there is none.
std::variant<RescalePlan, std::string> PlanRescale(const CheckOutcome& outcome,
                                                   std::optional<std::int32_t> to);

} // namespace quorvel
