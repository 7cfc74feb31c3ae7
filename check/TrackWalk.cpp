#include "TrackWalk.h"

#include "ByteReaders.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace {

// Euclid's algorithm on magnitudes, with gcd(0, y) == y and gcd(x, 0) == x.
std::uint32_t GcdOfMagnitudes(std::uint32_t x, std::uint32_t y) {
    if (x == 0) {
        return y;
    }
    if (y == 0) {
        return x;
    }
    while (x != 0) {
        if (x < y) {
            std::swap(x, y);
        }
        x %= y;
    }
    return y;
}

} // namespace

std::int32_t GetGCD(std::int32_t a, std::int32_t b) {
    const auto magnitude = [](std::int32_t v) {
        return v < 0 ? 0U - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    };
    return static_cast<std::int32_t>(GcdOfMagnitudes(magnitude(a), magnitude(b)));
}

namespace {

// What the observers of a walk want to see.
enum class Watch { Nothing, DivisorSteps, EveryEvent };

// Which observers watch every event, asked once a track rather than once an
// event: bit i for observer i, and the top bit for any beyond the 63rd, which
// are asked again.
constexpr std::size_t kMaskedObservers = 63;

std::uint64_t EveryEventMask(std::span<WalkObserver* const> observers) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < observers.size(); ++i) {
        if (observers[i]->WatchesEveryEvent()) {
            mask |= std::uint64_t{1} << std::min(i, kMaskedObservers);
        }
    }
    return mask;
}

bool WatchesEveryEvent(std::span<WalkObserver* const> observers, std::uint64_t everyEvent,
                       std::size_t i) {
    return i < kMaskedObservers ? ((everyEvent >> i) & 1U) != 0 : observers[i]->WatchesEveryEvent();
}

// Counts nothing: the walk without a grid.
struct NoGridCounter {
    explicit NoGridCounter(ResolutionGrid* /*grid*/) {}
    void Count(const WalkedEvent& /*event*/) {}
    void Done(std::int64_t /*lastTick*/) const {}
};

struct GridCounter : ResolutionGrid::TrackCounter {
    explicit GridCounter(ResolutionGrid* grid) : TrackCounter(*grid) {}
};

// The events of one track, from the cursor to end or End of Track. It is
// compiled once for each Watch: a call to an observer inside the loop, even
// one never made, keeps the compiler from holding the walk's state in
// registers, and costs the walk without observers a fifth of its speed.
// everyEvent has bit i set when observer i watches every event; the others
// hear only of divisor steps, whatever their neighbours asked for. Never
// inlined, so that each loop starts a function of its own, which the build
// aligns: inlined into AnalizeTrack, the plain walk's place moved with the
// grid's code, and a change to the grid's note pairing made the check of a
// 96 MiB file 1.18 times as slow (bench/).
template <Watch kWatch, bool kGrid>
[[gnu::noinline]] bool WalkEvents(WalkCursor& walked, std::int32_t end,
                                  std::span<WalkObserver* const> observers,
                                  std::uint64_t everyEvent, ResolutionGrid* grid) {
    // A copy of its own, which nothing outside this loop can see; and the
    // grid's counting, likewise.
    WalkCursor state = walked;
    std::conditional_t<kGrid, GridCounter, NoGridCounter> counter(grid);
    std::int64_t tick = state.Tick;
    bool ok = true;
    while (state.CurOffset < end && !state.TrackEnded) {
        // Both inside the image, whose offsets fit 32 bits.
        const auto deltaOffset = static_cast<std::int32_t>(state.CurOffset);
        const std::int32_t delta = CalcDelta(state);
        if (state.ReadFailed) {
            ok = false;
            break;
        }
        const auto eventOffset = static_cast<std::int32_t>(state.CurOffset);
        const std::int32_t before = state.CommonDiv;
        // A delta time and the divisor are never negative: GetGCD's care for
        // signs is not needed here.
        state.CommonDiv = static_cast<std::int32_t>(GcdOfMagnitudes(
            static_cast<std::uint32_t>(delta), static_cast<std::uint32_t>(state.CommonDiv)));
        EventHead head;
        PassEvent(state, head);
        if (state.ReadFailed) {
            ok = false;
            break;
        }
        if constexpr (kWatch != Watch::Nothing || kGrid) {
            tick += delta;
            // The reader's positions lie inside the image. Made where it is
            // handed on: made for every event, the walk that only tells of
            // divisor steps took an eighth longer.
            const auto made = [&] {
                return WalkedEvent{deltaOffset,
                                   eventOffset,
                                   static_cast<std::int32_t>(head.data),
                                   delta,
                                   tick,
                                   state.RunStatus,
                                   before,
                                   state.CommonDiv,
                                   head.type,
                                   head.length,
                                   head.ownStatus};
            };
            if constexpr (kGrid) {
                counter.Count(made());
            }
            const bool stepped = state.CommonDiv != before;
            if (kWatch == Watch::EveryEvent || (kWatch == Watch::DivisorSteps && stepped)) {
                const WalkedEvent event = made();
                for (std::size_t i = 0; i < observers.size(); ++i) {
                    if (stepped) {
                        observers[i]->OnDivisorStep(event);
                    }
                    if (kWatch == Watch::EveryEvent &&
                        WatchesEveryEvent(observers, everyEvent, i)) {
                        observers[i]->OnEvent(event);
                    }
                }
            }
        }
    }
    state.Tick = tick;
    walked = state;
    counter.Done(tick);
    return ok;
}

// The walk for these observers and grid, compiled for each combination.
template <bool kGrid>
bool WalkTrack(WalkCursor& cursor, std::int32_t end, std::span<WalkObserver* const> observers,
               ResolutionGrid* grid) {
    const std::uint64_t everyEvent = EveryEventMask(observers);
    if (everyEvent != 0) {
        return WalkEvents<Watch::EveryEvent, kGrid>(cursor, end, observers, everyEvent, grid);
    }
    if (!observers.empty()) {
        return WalkEvents<Watch::DivisorSteps, kGrid>(cursor, end, observers, everyEvent, grid);
    }
    return WalkEvents<Watch::Nothing, kGrid>(cursor, end, observers, everyEvent, grid);
}

} // namespace

std::int32_t AnalizeTrack(AnalysisState& state, std::span<WalkObserver* const> observers,
                          ResolutionGrid* grid) {
    return AnalizeTrack(state, observers, grid, nullptr) == TrackWalk::Walked ? 1 : 0;
}

TrackWalk AnalizeTrack(AnalysisState& state, std::span<WalkObserver* const> observers,
                       ResolutionGrid* grid, const std::function<bool()>* pause) {
    if (ReturnLong(state, state.CurOffset) != kTrackChunkId) {
        return TrackWalk::Refused;
    }
    const std::uint32_t length = ReturnLong(state, AddOffset(state, 4));
    const std::int32_t start = AddOffset(state, 4);
    if (state.ReadFailed) {
        return TrackWalk::Refused;
    }
    // start lies inside the image here (the length field ended at it), so the
    // subtraction cannot wrap; comparing this way never forms start + length.
    const std::size_t left = state.FileData.size() - static_cast<std::size_t>(start);
    if (length > left) {
        return TrackWalk::Refused;
    }
    const std::int32_t end = start + static_cast<std::int32_t>(length);
    state.TrackEnded = false;
    for (WalkObserver* observer : observers) {
        observer->OnTrackStart({start, end});
    }
    if (grid != nullptr) {
        grid->OnTrackStart({start, end});
    }
    WalkCursor cursor = WalkCursor::Of(state);
    // A grid with nothing to count (a division of 0) is walked without.
    const auto walk = [&](std::int32_t until) {
        return grid != nullptr && grid->Counts() ? WalkTrack<true>(cursor, until, observers, grid)
                                                 : WalkTrack<false>(cursor, until, observers, grid);
    };
    bool walked = true;
    if (pause == nullptr) {
        walked = walk(end);
    } else {
        // A piece at a time, with a pause after each: a track of a hundred
        // megabytes kept the window from answering for a second and more.
        // An event may reach past a piece's end; the next piece starts after it.
        while (walked && cursor.CurOffset < end && !cursor.TrackEnded) {
            const std::int64_t until = std::min<std::int64_t>(end, cursor.CurOffset + kWalkPiece);
            walked = walk(static_cast<std::int32_t>(until));
            if (walked && cursor.CurOffset < end && !cursor.TrackEnded && !(*pause)()) {
                cursor.WriteBack(state);
                return TrackWalk::Stopped;
            }
        }
    }
    cursor.WriteBack(state);
    if (!walked) {
        return TrackWalk::Refused;
    }
    // An event that ran over the chunk's end is absorbed, and bytes after End
    // of Track are never read.
    state.CurOffset = end;
    return TrackWalk::Walked;
}

} // namespace quorvel
