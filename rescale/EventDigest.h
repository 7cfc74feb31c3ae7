#pragma once

#include "WalkObserver.h"

#include <cstdint>

namespace quorvel {

// A fingerprint of the events a walk met: each event's track, status and
// tick ÷ tickDivisor, in file order. A file and its rescaled copy, walked
// with the factor and with 1, must give the same one.
class EventDigest : public WalkObserver {
public:
    explicit EventDigest(std::int32_t tickDivisor) : tickDivisor_(tickDivisor) {}

    void OnCalculationStart(std::int32_t /*division*/) override {
        hash_ = kOffsetBasis;
        events_ = 0;
        track_ = 0;
    }
    void OnTrackStart(const TrackChunk& /*chunk*/) override { ++track_; }
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override {
        Mix(static_cast<std::uint64_t>(track_));
        Mix(event.status);
        Mix(static_cast<std::uint64_t>(event.tick / tickDivisor_));
        ++events_;
    }

    std::uint64_t Hash() const { return hash_; }
    std::int64_t Events() const { return events_; }

private:
    // FNV-1a over the value's eight bytes.
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    void Mix(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash_ = (hash_ ^ ((value >> (8 * byte)) & 0xFF)) * kPrime;
        }
    }

    const std::int32_t tickDivisor_;
    std::uint64_t hash_ = kOffsetBasis;
    std::int64_t events_ = 0;
    std::int32_t track_ = 0;
};

} // namespace quorvel
