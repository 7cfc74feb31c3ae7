#pragma once

#include "AnalysisState.h"
#include "EventReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel {

// Steps over the event at the cursor (after its delta time) as the check
// reads it, updating RunStatus and, for an End of Track meta event,
// TrackEnded; head is what the reader found. A read that fails sets
// ReadFailed, with the cursor where the reading stopped. Inline, as the
// reader is: the track walk calls it for every event.
template <class State> inline void PassEvent(State& state, EventHead& head) {
    std::size_t pos = static_cast<std::size_t>(state.CurOffset);
    const EventFault fault = ReadEventHead<Strictness::AsChecked>(
        std::span<const std::uint8_t>(state.FileData.data(), state.FileData.size()), pos,
        state.RunStatus, head, state.TrackEnded);
    if (fault != EventFault::None) {
        state.ReadFailed = true;
    }
    // A skip the file asks for may carry the cursor past the largest offset
    // the state holds; every such place lies beyond every chunk's end.
    using Offset = decltype(state.CurOffset);
    if constexpr (sizeof(Offset) < sizeof(std::int64_t)) {
        state.CurOffset = static_cast<Offset>(std::min<std::size_t>(pos, kMaxOffset));
    } else {
        state.CurOffset = static_cast<Offset>(pos);
    }
}

template <class State> inline void PassEvent(State& state) {
    EventHead head;
    PassEvent(state, head);
}

} // namespace quorvel
