#pragma once

#include "AnalysisState.h"
#include "ByteReaders.h"
#include "SmfLayout.h"

#include <cstdint>

namespace quorvel {

namespace detail {

template <class State> inline void SkipCountedData(State& state) {
    const std::int32_t length = CalcDelta(state);
    if (!state.ReadFailed) {
        AddOffset(state, length);
    }
}

} // namespace detail

// Steps over the event at the cursor (after its delta time), updating
// RunStatus and, for an End of Track meta event, TrackEnded. Inline, as the
// readers are: the track walk calls it for every event, and a call per event
// costs more than the skip itself.
template <class State> inline void PassEvent(State& state) {
    std::uint8_t status = GetByteData(state);
    // Running status: the byte just read is the event's first data byte, to
    // be stepped back over. The step back is folded into the skip, so that the
    // cursor moves once per event: two moves cost the walk a sixth to a
    // quarter of its speed (bench/).
    std::int32_t stepBack = 0;
    if (status < 0x80) {
        // A failed read gives 0 too, and must not step back.
        if (state.ReadFailed) {
            return;
        }
        status = state.RunStatus;
        stepBack = 1;
    }
    state.RunStatus = status;
    if (status < 0x80) {
        // No status byte seen since the program started: nothing to step
        // over, and the next delta time consumes this byte.
        AddOffset(state, -stepBack);
        return;
    }
    if (status < 0xF0) {
        AddOffset(state, smf::ChannelDataLength(status) - stepBack);
        return;
    }
    AddOffset(state, -stepBack);
    switch (status) {
    case 0xFF: {
        constexpr std::uint8_t kEndOfTrack = 0x2F;
        // A failed read gives 0, and the length read after it fails as well.
        if (GetByteData(state) == kEndOfTrack) {
            state.TrackEnded = true;
        }
        detail::SkipCountedData(state);
        return;
    }
    case 0xF0:
    case 0xF7:
        detail::SkipCountedData(state);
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

} // namespace quorvel
