#include "EarlyRewrite.h"

#include "RescalePlan.h"

#include <system_error>
#include <utility>

namespace quorvel {

EarlyRewrite::~EarlyRewrite() {
    if (running_.valid()) {
        stop_.store(true, std::memory_order_relaxed);
        running_.wait();
    }
}

void EarlyRewrite::OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) {
    // Only where the check could choose this resolution: a division of 0 or
    // in SMPTE frames, or a resolution out of range, is refused before any
    // rewrite, and an exact rewrite cannot even be tried.
    if (running_.valid() || division < 1 || division > kLargestResolution || resolution_ < 1 ||
        resolution_ > kLargestResolution) {
        return;
    }
    try {
        running_ = std::async(std::launch::async, [this, image, resolution = resolution_,
                                                   prepared = std::move(room_)]() mutable {
            Attempt attempt;
            attempt.room = prepared.valid() ? prepared.get() : FileImage();
            attempt.rewritten = RewriteExactly(image, resolution, true, attempt.room, &stop_);
            return attempt;
        });
    } catch (const std::system_error&) {
        // Then the rewrite waits for the check.
    }
}

std::optional<EarlyRewritten> EarlyRewrite::Finish(FileImage& room, bool wanted) {
    if (!running_.valid()) {
        return std::nullopt;
    }
    if (!wanted) {
        stop_.store(true, std::memory_order_relaxed);
    }
    Attempt attempt = running_.get();
    if (!attempt.rewritten) {
        room = std::move(attempt.room);
        return std::nullopt;
    }
    return EarlyRewritten{resolution_, std::move(*attempt.rewritten)};
}

} // namespace quorvel
