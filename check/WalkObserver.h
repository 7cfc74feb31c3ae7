#pragma once

#include <cstdint>
#include <span>

namespace quorvel {

// Where a track chunk's events lie: from the byte after its length field to
// the end that field gives. An event may run past that end; the walk
// absorbs it and goes on at the end.
struct TrackChunk {
    std::int32_t dataStart = 0;
    std::int32_t dataEnd = 0;
};

// One event as the track walk met it, after its delta time was folded into
// the divisor and the event was stepped over.
struct WalkedEvent {
    std::int32_t deltaOffset = 0; // first byte of the delta time
    std::int32_t eventOffset = 0; // first byte after the delta time
    // Its first data byte, after the status byte if it has one; a channel
    // message's data may run past the image.
    std::int32_t dataOffset = 0;
    std::int32_t delta = 0;
    std::int64_t tick = 0; // the sum of the delta times from the track's start
    // The event's status byte, running status applied; below 0x80 only when
    // no status byte has been seen yet.
    std::uint8_t status = 0;
    std::int32_t divisorBefore = 0;
    std::int32_t divisorAfter = 0;
    // As the reader decoded it: a meta event's type, a counted event's
    // length of data (from dataOffset; it may run past the image), and
    // whether the event held its own status byte. An observer folds these;
    // none reads the event's head from the image again.
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    bool ownStatus = false;
};

// What more than the divisor a caller wants to learn from one pass over the
// file: why the divisor is what it is, what a coarser grid would cost, where
// the delta times stand to be rewritten. The check calls these in file order.
class WalkObserver {
public:
    virtual ~WalkObserver() = default;

    // A calculation starts over the image of a file whose header has this
    // division. The image stays as it is until the calculation ends.
    virtual void OnCalculationStart(std::span<const std::uint8_t> /*image*/,
                                    std::int32_t /*division*/) {}
    // The next track chunk passed its tests and its events follow.
    virtual void OnTrackStart(const TrackChunk& /*chunk*/) {}
    // An event whose delta time made the divisor smaller.
    virtual void OnDivisorStep(const WalkedEvent& /*event*/) {}
    // Every event, for an observer whose WatchesEveryEvent is true: the walk
    // is several times slower with such an observer, so only those who need
    // every event ask for it.
    virtual bool WatchesEveryEvent() const { return false; }
    virtual void OnEvent(const WalkedEvent& /*event*/) {}
    // Every track was walked: the calculation completed.
    virtual void OnCalculationComplete() {}

protected:
    WalkObserver() = default;
    WalkObserver(const WalkObserver&) = default;
    WalkObserver& operator=(const WalkObserver&) = default;
};

} // namespace quorvel
