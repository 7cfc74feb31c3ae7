#pragma once

#include "AnalysisState.h"
#include "WalkObserver.h"

#include <cstdint>
#include <string>

namespace quorvel {

// Writes, as the check walks a file, the same file with every delta time
// divided by a factor: the division replaced, each delta time written again
// as the shortest variable-length quantity, each walked chunk's length made
// true again. Every other byte is copied as it is, in order.
class DeltaRewriter : public WalkObserver {
public:
    // state is the walking check's own: the rewriter copies from its image.
    DeltaRewriter(const AnalysisState& state, std::int32_t factor, std::int32_t resolution);

    void OnCalculationStart(std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override;

    // After a walk that completed: the rewritten file, or, when the walk met
    // something that cannot be rewritten, an empty image and Failure().
    FileImage Finish();
    const std::string& Failure() const { return failure_; }

private:
    void CopyInputUpTo(std::int32_t offset);
    void CloseTrack();

    const AnalysisState& state_;
    const std::int32_t factor_;
    const std::int32_t resolution_;
    FileImage output_;
    std::int32_t copied_ = 0; // input bytes before this are in the output
    bool inTrack_ = false;
    TrackChunk chunk_;
    std::size_t outputDataStart_ = 0;
    std::string failure_;
};

} // namespace quorvel
