#include "TrackWalk.h"

#include "ByteReaders.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorvel {

std::int32_t GetGCD(std::int32_t a, std::int32_t b) {
    const auto magnitude = [](std::int32_t v) {
        return v < 0 ? 0U - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    };
    std::uint32_t x = magnitude(a);
    std::uint32_t y = magnitude(b);
    if (x == 0) {
        return static_cast<std::int32_t>(y);
    }
    if (y == 0) {
        return static_cast<std::int32_t>(x);
    }
    while (x != 0) {
        if (x < y) {
            std::swap(x, y);
        }
        x %= y;
    }
    return static_cast<std::int32_t>(y);
}

namespace {

// What the observers of a walk want to see.
enum class Watch { Nothing, DivisorSteps, EveryEvent };

// The events of one track, from the cursor to end or End of Track. It is
// compiled once for each Watch: a call to an observer inside the loop, even
// one never made, keeps the compiler from holding the walk's state in
// registers, and costs the walk without observers a fifth of its speed.
template <Watch kWatch>
bool WalkEvents(AnalysisState& state, std::int32_t end, std::span<WalkObserver* const> observers) {
    std::int64_t tick = 0;
    while (state.CurOffset < end && !state.TrackEnded) {
        const std::int32_t deltaOffset = state.CurOffset;
        const std::int32_t delta = CalcDelta(state);
        if (state.ReadFailed) {
            return false;
        }
        const std::int32_t eventOffset = state.CurOffset;
        const std::int32_t before = state.CommonDiv;
        state.CommonDiv = GetGCD(delta, state.CommonDiv);
        PassEvent(state);
        if (state.ReadFailed) {
            return false;
        }
        if constexpr (kWatch != Watch::Nothing) {
            tick += delta;
            const bool stepped = state.CommonDiv != before;
            if (kWatch == Watch::EveryEvent || stepped) {
                const WalkedEvent event{deltaOffset,     eventOffset, delta,          tick,
                                        state.RunStatus, before,      state.CommonDiv};
                for (WalkObserver* observer : observers) {
                    if (stepped) {
                        observer->OnDivisorStep(event);
                    }
                    if (kWatch == Watch::EveryEvent) {
                        observer->OnEvent(event);
                    }
                }
            }
        }
    }
    return true;
}

Watch WatchOf(std::span<WalkObserver* const> observers) {
    Watch watch = Watch::Nothing;
    for (const WalkObserver* observer : observers) {
        watch = observer->WatchesEveryEvent() ? Watch::EveryEvent
                                              : std::max(watch, Watch::DivisorSteps);
    }
    return watch;
}

} // namespace

std::int32_t AnalizeTrack(AnalysisState& state, std::span<WalkObserver* const> observers) {
    if (ReturnLong(state, state.CurOffset) != kTrackChunkId) {
        return 0;
    }
    const std::uint32_t length = ReturnLong(state, AddOffset(state, 4));
    const std::int32_t start = AddOffset(state, 4);
    if (state.ReadFailed) {
        return 0;
    }
    // start lies inside the image here (the length field ended at it), so the
    // subtraction cannot wrap; comparing this way never forms start + length.
    const std::size_t left = state.FileData.size() - static_cast<std::size_t>(start);
    if (length > left) {
        return 0;
    }
    const std::int32_t end = start + static_cast<std::int32_t>(length);
    state.TrackEnded = false;
    for (WalkObserver* observer : observers) {
        observer->OnTrackStart({start, end});
    }
    bool walked = false;
    switch (WatchOf(observers)) {
    case Watch::Nothing:
        walked = WalkEvents<Watch::Nothing>(state, end, observers);
        break;
    case Watch::DivisorSteps:
        walked = WalkEvents<Watch::DivisorSteps>(state, end, observers);
        break;
    case Watch::EveryEvent:
        walked = WalkEvents<Watch::EveryEvent>(state, end, observers);
        break;
    }
    if (!walked) {
        return 0;
    }
    // An event that ran over the chunk's end is absorbed, and bytes after End
    // of Track are never read.
    state.CurOffset = end;
    return 1;
}

} // namespace quorvel
