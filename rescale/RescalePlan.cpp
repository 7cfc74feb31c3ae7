#include "RescalePlan.h"

#include "Timing.h"

namespace quorvel {

namespace {

// A division with its top bit set counts SMPTE frames and ticks per frame,
// not ticks per quarter note: scaling it would change what a tick means.

} // namespace

bool IsExactResolution(std::int32_t division, std::int32_t divisor, std::int32_t resolution) {
    if (division <= 0 || divisor <= 0 || resolution <= 0) {
        return false;
    }
    return (std::int64_t{divisor} * resolution) % division == 0;
}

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

std::string SuggestedRescaleName(const std::string& inputName, std::int32_t resolution) {
    const std::size_t dot = inputName.rfind('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? inputName : inputName.substr(0, dot);
    return stem + "-" + std::to_string(resolution) + ".mid";
}

std::variant<std::int32_t, RescaleRefusal> ChooseResolution(const CheckOutcome& outcome,
                                                            const RescaleOptions& options) {
    RescaleRefusal refusal;
    if (!outcome.completed || !outcome.division || !outcome.divisor) {
        refusal.kind = RescaleRefusalKind::CheckFailed;
        refusal.check = outcome;
        return refusal;
    }
    refusal.division = *outcome.division;
    refusal.divisor = *outcome.divisor;
    if (Timing{refusal.division}.IsSmpte()) {
        refusal.kind = RescaleRefusalKind::SmpteDivision;
        return refusal;
    }
    if (refusal.division == 0) {
        refusal.kind = RescaleRefusalKind::ZeroDivision;
        return refusal;
    }
    const std::int32_t resolution = options.resolution.value_or(refusal.division / refusal.divisor);
    refusal.resolution = resolution;
    if (resolution < 1 || resolution > kLargestResolution) {
        refusal.kind = RescaleRefusalKind::ResolutionOutOfRange;
        return refusal;
    }
    if (!options.round && !IsExactResolution(refusal.division, refusal.divisor, resolution)) {
        refusal.kind = RescaleRefusalKind::NotExact;
        return refusal;
    }
    return resolution;
}

} // namespace quorvel
