#pragma once

#include "AnalysisState.h"
#include "SmfLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// The only way the check reads the untrusted image. Every read is checked
// against the image's size; a read that would leave the image sets
// ReadFailed and returns 0 without moving the cursor. They live in a header
// so that the track walk's hot loop can inline them.
//
// Each reads either the AnalysisState itself or a WalkCursor, the walk's
// copy of the same variables held in locals: both name their members alike.
namespace quorvel {

// True when count bytes starting at offset lie inside the image. Written as a
// subtraction so that the test itself cannot overflow; a negative offset
// becomes a huge unsigned one and fails the same test.
template <class State>
inline bool HasBytesAt(const State& state, std::int32_t offset, std::size_t count) {
    const std::size_t size = state.FileData.size();
    return count <= size && static_cast<std::size_t>(offset) <= size - count;
}

// A skip length from the file can carry the cursor past the largest signed
// 32-bit position. Clamping keeps the arithmetic defined, and the clamped
// position still lies beyond every chunk end, because the image holds at most
// kMaxOffset bytes.
template <class State> inline std::int32_t AddOffset(State& state, std::int32_t num) {
    const std::int64_t moved = std::int64_t{state.CurOffset} + num;
    state.CurOffset = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, kMaxOffset));
    return state.CurOffset;
}

// The walk's cursor is 64 bits wide: a skip of at most 2^28 bytes from inside
// the image cannot overflow it, and no clamp is needed.
inline std::int64_t AddOffset(WalkCursor& cursor, std::int32_t num) {
    cursor.CurOffset += num;
    return cursor.CurOffset;
}

template <class State> inline std::uint8_t GetByteData(State& state) {
    // HasBytesAt for one byte, in the single comparison it comes down to.
    if (static_cast<std::size_t>(state.CurOffset) >= state.FileData.size()) {
        state.ReadFailed = true;
        return 0;
    }
    const std::uint8_t value = state.FileData[static_cast<std::size_t>(state.CurOffset)];
    // The same as AddOffset(state, 1) without its clamp: the offset was just
    // found inside an image of at most kMaxOffset bytes, so one more fits.
    ++state.CurOffset;
    return value;
}

// Big-endian 32 bits at offset; the cursor stays where it is. Unsigned, so a
// first byte of 0x80 or more can never pass for a chunk identifier or a
// length that fits.
template <class State> inline std::uint32_t ReturnLong(State& state, std::int32_t offset) {
    if (!HasBytesAt(state, offset, 4)) {
        state.ReadFailed = true;
        return 0;
    }
    const auto* bytes = state.FileData.data() + offset;
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Big-endian 16 bits at offset, without sign: 0 to 65535.
template <class State> inline std::int32_t ReturnInteger(State& state, std::int32_t offset) {
    if (!HasBytesAt(state, offset, 2)) {
        state.ReadFailed = true;
        return 0;
    }
    const auto* bytes = state.FileData.data() + offset;
    return (std::int32_t{bytes[0]} << 8) | std::int32_t{bytes[1]};
}

// A MIDI variable-length quantity at the cursor, through the file's one
// decoder of them. After a failed read the value means nothing, and the
// cursor stands where the reading stopped; callers test ReadFailed.
template <class State> inline std::int32_t CalcDelta(State& state) {
    std::size_t pos = static_cast<std::size_t>(state.CurOffset);
    std::uint32_t value = 0;
    const smf::QuantityRead read = smf::ReadQuantity(
        std::span<const std::uint8_t>(state.FileData.data(), state.FileData.size()), pos, value);
    // pos stayed inside the image, or where the cursor already was.
    state.CurOffset = static_cast<decltype(state.CurOffset)>(pos);
    if (read != smf::QuantityRead::Whole) {
        state.ReadFailed = true;
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace quorvel
