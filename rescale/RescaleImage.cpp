/*
 * Rewrites an image to a plan's resolution and digests its events in the same walk, then checks
 * the written bytes with a walk of their own. The track count, event count and hash from the first
 * walk are what the second must reproduce, so the check does not need the input again.
 */
#include "RescaleImage.h"

#include "DeltaRewriter.h"
#include "EventDigest.h"
#include "ResolutionCheck.h"
#include "SilentWindow.h"

#include <utility>

namespace quorvel {

RescaleResult RescaleImage(FileImage input, const RescalePlan& plan) {
    RescaleResult result;
    // A fresh check, so that the walk starts as the plan's own check did:
    // running status carries over between calculations of one check.
    SilentWindow window;
    ResolutionCheck check(window);
    DeltaRewriter rewriter(check.State(), plan.factor, plan.resolution);
    // Hashes ticks as divided by the factor, to match the written file: at factor 4, input tick
    // 480 counts as 120.
    EventDigest digest(plan.factor);
    check.AddObserver(rewriter);
    check.AddObserver(digest);
    check.CheckImage(std::move(input));
    const CheckOutcome& outcome = check.Outcome();
    if (!outcome.completed) {
        result.failure = outcome.failure;
        return result;
    }
    // The factor holds only for the division and divisor it was planned from.
    if (outcome.division != plan.division || outcome.divisor != plan.divisor) {
        result.failure = "the file changed while it was read";
        return result;
    }
    result.image = rewriter.Finish();
    result.failure = rewriter.Failure();
    result.events = {*outcome.tracks, digest.Events(), digest.Hash()};
    return result;
}

std::string VerifyRescaled(FileImage written, const RescalePlan& plan,
                           const RescaledEvents& expected) {
    SilentWindow window;
    ResolutionCheck check(window);
    // Factor 1, since these ticks are already divided.
    EventDigest digest(1);
    check.AddObserver(digest);
    check.CheckImage(std::move(written));
    const CheckOutcome& outcome = check.Outcome();
    if (!outcome.completed) {
        return "the written file does not check: " + outcome.failure;
    }
    // The common divisor shrinks with the ticks: 40 at factor 8 becomes 5.
    if (outcome.division != plan.resolution || outcome.divisor != plan.divisor / plan.factor) {
        return "the written file checks to other numbers than expected";
    }
    if (RescaledEvents{*outcome.tracks, digest.Events(), digest.Hash()} != expected) {
        return "the written file's events differ from the input's";
    }
    return {};
}

} // namespace quorvel
