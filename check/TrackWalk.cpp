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

void SkipCountedData(AnalysisState& state) {
    const std::int32_t length = CalcDelta(state);
    if (!state.ReadFailed) {
        AddOffset(state, length);
    }
}

} // namespace

void PassEvent(AnalysisState& state) {
    std::uint8_t status = GetByteData(state);
    if (state.ReadFailed) {
        // The 0 a failed read gives must not pass for a data byte to step back over.
        return;
    }
    if (status < 0x80) {
        // Running status: the byte just read is the event's first data byte.
        status = state.RunStatus;
        AddOffset(state, -1);
    }
    state.RunStatus = status;
    if (status < 0x80) {
        // No status byte seen since the program started: nothing to step
        // over, and the next delta time consumes this byte.
        return;
    }
    if (status < 0xF0) {
        AddOffset(state, ChannelDataLength(status));
        return;
    }
    switch (status) {
    case 0xFF: {
        constexpr std::uint8_t kEndOfTrack = 0x2F;
        // A failed read gives 0, and the length read after it fails as well.
        if (GetByteData(state) == kEndOfTrack) {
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
        observer->OnTrackStart(start, end);
    }
    while (state.CurOffset < end && !state.TrackEnded) {
        WalkedEvent event;
        event.deltaOffset = state.CurOffset;
        event.delta = CalcDelta(state);
        if (state.ReadFailed) {
            return 0;
        }
        event.eventOffset = state.CurOffset;
        event.divisorBefore = state.CommonDiv;
        state.CommonDiv = GetGCD(event.delta, state.CommonDiv);
        PassEvent(state);
        if (state.ReadFailed) {
            return 0;
        }
        event.divisorAfter = state.CommonDiv;
        event.status = state.RunStatus;
        for (WalkObserver* observer : observers) {
            observer->OnEvent(event);
        }
    }
    // An event that ran over the chunk's end is absorbed, and bytes after End
    // of Track are never read.
    state.CurOffset = end;
    return 1;
}

} // namespace quorvel
