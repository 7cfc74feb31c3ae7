#include "TrackWalk.h"

#include "ByteReaders.h"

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

// Data bytes that follow a channel message's status byte, by its high nibble.
std::int32_t ChannelDataLength(std::uint8_t status) {
    const std::uint8_t kind = status >> 4;
    return (kind == 0xC || kind == 0xD) ? 1 : 2;
}

// The divisor changes at most about 17 times in a file but meets every delta
// time, and a delta that is already a multiple of it leaves it unchanged.
// Testing that with one multiplication (Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019) instead of Euclid's division keeps
// the walk near the speed of reading the bytes.
class MultipleTest {
public:
    explicit MultipleTest(std::int32_t divisor) { Reset(divisor); }

    void Reset(std::int32_t divisor) {
        // Only positive divisors; 0 and (never seen) negative ones go to Euclid.
        usable_ = divisor > 0;
        factor_ =
            usable_ ? UINT64_C(0xFFFFFFFFFFFFFFFF) / static_cast<std::uint64_t>(divisor) + 1 : 0;
    }
    bool IsMultiple(std::int32_t value) const {
        return usable_ && static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) * factor_ <=
                              factor_ - 1;
    }

private:
    bool usable_ = false;
    std::uint64_t factor_ = 0;
};

void SkipCountedData(AnalysisState& state) {
    const std::int32_t length = CalcDelta(state);
    if (!state.ReadFailed) {
        AddOffset(state, length);
    }
}

// Inline, so that the track walk's loop does not pay a call for every event.
inline void StepOverEvent(AnalysisState& state) {
    std::uint8_t status = GetByteData(state);
    // Running status: the byte just read is the event's first data byte, to
    // be stepped back over. A channel message folds that step into its skip.
    std::int32_t stepBack = 0;
    if (status < 0x80) {
        // A failed read gives 0 too, and must not step back.
        if (state.ReadFailed) {
            return;
        }
        status = state.RunStatus;
        stepBack = 1;
    }
    // Written only when it changes: a byte store may alias anything, and
    // would make the walk reload the whole state after every event.
    if (state.RunStatus != status) {
        state.RunStatus = status;
    }
    if (status < 0x80) {
        // No status byte seen since the program started: nothing to step
        // over, and the next delta time consumes this byte.
        AddOffset(state, -stepBack);
        return;
    }
    if (status < 0xF0) {
        AddOffset(state, ChannelDataLength(status) - stepBack);
        return;
    }
    AddOffset(state, -stepBack);
    switch (status) {
    case 0xFF: {
        constexpr std::uint8_t kEndOfTrack = 0x2F;
        // A failed read gives 0, and the length read after it fails as well.
        const std::uint8_t type = GetByteData(state);
        if (type == kEndOfTrack) {
            state.TrackEnded = true;
        }
        SkipCountedData(state);
        return;
    }
    case 0xF0:
    case 0xF7:
        SkipCountedData(state);
        return;
    case 0xF2:
        AddOffset(state, 2);
        return;
    case 0xF1:
    case 0xF3:
        AddOffset(state, 1);
        return;
    default:
        return;
    }
}

// The walk is instantiated twice so that, without a recorder, it is exactly
// the walk that never heard of one: recording costs nothing when it is off.
template <bool kRecording>
std::int32_t WalkTrack(AnalysisState& state, DivisorStepRecorder* recorder) {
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
    MultipleTest multiple(state.CommonDiv);
    while (state.CurOffset < end && !state.TrackEnded) {
        const std::int32_t deltaOffset = state.CurOffset;
        const std::int32_t delta = CalcDelta(state);
        if (state.ReadFailed) {
            return 0;
        }
        const std::int32_t before = state.CommonDiv;
        if (!multiple.IsMultiple(delta)) {
            state.CommonDiv = GetGCD(delta, before);
            multiple.Reset(state.CommonDiv);
        }
        if constexpr (kRecording) {
            recorder->OnDelta(deltaOffset, delta, before, state.CommonDiv);
        }
        StepOverEvent(state);
        if (state.ReadFailed) {
            return 0;
        }
    }
    // An event that ran over the chunk's end is absorbed, and bytes after End
    // of Track are never read.
    state.CurOffset = end;
    return 1;
}

} // namespace

void PassEvent(AnalysisState& state) { StepOverEvent(state); }

std::int32_t AnalizeTrack(AnalysisState& state, DivisorStepRecorder* recorder) {
    return recorder != nullptr ? WalkTrack<true>(state, recorder)
                               : WalkTrack<false>(state, nullptr);
}

} // namespace quorvel
