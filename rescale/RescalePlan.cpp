#include "RescalePlan.h"

namespace quorvel {

namespace {

// A division with its top bit set counts SMPTE frames and ticks per frame,
// not ticks per quarter note: dividing it would change what a tick means.
constexpr std::int32_t kSmpteDivisionBit = 0x8000;

std::string Listed(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const std::int32_t value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

} // namespace

std::vector<std::int32_t> ExactResolutions(std::int32_t division, std::int32_t divisor) {
    std::vector<std::int32_t> resolutions;
    if (division <= 0 || divisor <= 0) {
        return resolutions;
    }
    // R is exact when division ÷ R divides the divisor; the largest factor
    // gives the smallest resolution, so counting factors down keeps R ascending.
    for (std::int32_t factor = divisor; factor >= 1; --factor) {
        if (divisor % factor == 0) {
            resolutions.push_back(division / factor);
        }
    }
    return resolutions;
}

std::variant<RescalePlan, std::string> PlanRescale(const CheckOutcome& outcome,
                                                   std::optional<std::int32_t> to) {
    if (!outcome.completed || !outcome.division || !outcome.divisor) {
        return outcome.failure.empty() ? std::string("the file was not checked") : outcome.failure;
    }
    const std::int32_t division = *outcome.division;
    const std::int32_t divisor = *outcome.divisor;
    if ((division & kSmpteDivisionBit) != 0) {
        return "the division counts SMPTE frames, not ticks per quarter note";
    }
    if (division == 0) {
        return "the division is 0: there is no resolution to divide";
    }
    const std::int32_t resolution = to.value_or(division / divisor);
    const bool exact =
        resolution > 0 && division % resolution == 0 && divisor % (division / resolution) == 0;
    if (!exact) {
        return std::to_string(resolution) + " would move events (division " +
               std::to_string(division) + ", common divisor " + std::to_string(divisor) +
               "); exact resolutions: " + Listed(ExactResolutions(division, divisor));
    }
    return RescalePlan{division, divisor, resolution, division / resolution};
}

} // namespace quorvel
