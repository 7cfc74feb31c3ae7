#pragma once

#include "WalkObserver.h"

#include <cstdint>
#include <vector>

namespace quorvel {

// One delta time that made the common divisor smaller: why the file's
// resolution cannot be coarser than it is.
struct DivisorStep {
    std::int32_t track = 0;  // 1-based, as the status line counts tracks
    std::int32_t offset = 0; // of the delta time's first byte in the file
    std::int64_t tick = 0;   // where the event stands in its track
    std::int32_t delta = 0;
    std::int32_t before = 0;
    std::int32_t after = 0;

    bool operator==(const DivisorStep&) const = default;
};

// Collects the steps of one calculation. Each step at least halves a
// positive divisor, so there are never more than about 17 of them.
class DivisorStepRecorder : public WalkObserver {
public:
    void OnCalculationStart(std::span<const std::uint8_t> /*image*/,
                            std::int32_t /*division*/) override {
        steps_.clear();
        track_ = 0;
    }
    void OnTrackStart(const TrackChunk& /*chunk*/) override { ++track_; }
    void OnDivisorStep(const WalkedEvent& event) override {
        steps_.push_back({track_, event.deltaOffset, event.tick, event.delta, event.divisorBefore,
                          event.divisorAfter});
    }
    const std::vector<DivisorStep>& Steps() const { return steps_; }

private:
    std::int32_t track_ = 0;
    std::vector<DivisorStep> steps_;
};

} // namespace quorvel
