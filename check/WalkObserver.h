#pragma once

#include <cstdint>

namespace quorvel {

// One event as the track walk met it, after its delta time was folded into
// the divisor and the event was stepped over.
struct WalkedEvent {
    std::int32_t deltaOffset = 0; // first byte of the delta time
    std::int32_t eventOffset = 0; // first byte after the delta time
    std::int32_t delta = 0;
    // The event's status byte, running status applied; below 0x80 only when
    // no status byte has been seen yet.
    std::uint8_t status = 0;
    std::int32_t divisorBefore = 0;
    std::int32_t divisorAfter = 0;
};

// What more than the divisor a caller wants to learn from one pass over the
// file: why the divisor is what it is, what a coarser grid would cost, where
// the delta times stand to be rewritten. The check calls these in file order.
class WalkObserver {
public:
    virtual ~WalkObserver() = default;

    // A calculation starts over a header with this division.
    virtual void OnCalculationStart(std::int32_t /*division*/) {}
    // The next track chunk passed its tests; its data lies in [dataStart, dataEnd).
    virtual void OnTrackStart(std::int32_t /*dataStart*/, std::int32_t /*dataEnd*/) {}
    virtual void OnEvent(const WalkedEvent& /*event*/) {}

protected:
    WalkObserver() = default;
    WalkObserver(const WalkObserver&) = default;
    WalkObserver& operator=(const WalkObserver&) = default;
};

} // namespace quorvel
