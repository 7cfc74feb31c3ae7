#pragma once

#include "AnalysisState.h"
#include "ByteReaders.h"
#include "CountedEvents.h"
#include "SmfLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel {

namespace detail {

// Steps over a meta or system exclusive event whose status came just before
// the cursor, wherever its data ends: a skip past the chunk's end ends the
// track, as the walk reads it.
template <class State> inline void SkipCountedEvent(State& state, std::uint8_t status) {
    std::size_t pos = static_cast<std::size_t>(state.CurOffset);
    const CountedRead head = ReadCountedHead(
        std::span<const std::uint8_t>(state.FileData.data(), state.FileData.size()), status, pos);
    // Where the reading stopped, inside the image: a failed read leaves the
    // cursor there, as every reader of the walk does.
    state.CurOffset = static_cast<decltype(state.CurOffset)>(pos);
    if (status == smf::kMetaStatus && head.event.type == smf::kEndOfTrackType) {
        state.TrackEnded = true;
    }
    if (head.fault != CountedFault::None) {
        state.ReadFailed = true;
        return;
    }
    AddOffset(state, static_cast<std::int32_t>(head.event.length));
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
    // Channel messages first, by their own test: asked through LayoutOf,
    // the walk of a file of notes took a fifth longer (bench/).
    if (status < 0xF0) {
        AddOffset(state, smf::ChannelDataLength(status) - stepBack);
        return;
    }
    // The check steps over what the format defines, and over the wire's
    // own messages by their length on the wire.
    const smf::EventLayout layout = smf::LayoutOf(status);
    if (layout.body == smf::EventBody::Counted) {
        AddOffset(state, -stepBack);
        detail::SkipCountedEvent(state, status);
        return;
    }
    AddOffset(state, layout.dataBytes - stepBack);
}

} // namespace quorvel
