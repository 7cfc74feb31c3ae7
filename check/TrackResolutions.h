#pragma once

#include "WalkObserver.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

// One track's own resolution: what the file could be written at were this
// track alone in it.
struct TrackResolution {
    std::int32_t track = 0; // 1-based
    std::string name;       // its first Sequence/Track Name event's bytes, as they are
    std::int64_t events = 0;
    // The greatest common divisor of the division and the track's delta times,
    // and the division ÷ it.
    std::int32_t divisor = 0;
    std::int32_t optimal = 0;
    // Without this track the file's optimal resolution would be coarser: it is
    // one of the tracks that hold the file's resolution back.
    bool holdsBack = false;

    bool operator==(const TrackResolution&) const = default;
};

// Gathers each track's own resolution in the check's walk: for a user who
// would mend the one track that keeps a whole file fine-grained.
class TrackResolutions : public WalkObserver {
public:
    void OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) override;
    void OnTrackStart(const TrackChunk& chunk) override;
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override;
    void OnCalculationComplete() override;

    // After a calculation that completed.
    const std::vector<TrackResolution>& Tracks() const { return tracks_; }

private:
    std::span<const std::uint8_t> image_;
    std::int32_t division_ = 0;
    std::vector<TrackResolution> tracks_;
    bool named_ = false; // the current track has its name
};

} // namespace quorvel
