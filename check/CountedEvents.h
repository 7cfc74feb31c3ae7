#pragma once

#include "SmfLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The one decoder of the events whose length the file gives: meta events (FF,
// a type, a length and data) and system exclusive messages (F0 or F7, a
// length and data). The strict reader, the tempo and meter maps and the track
// names all read them here. Every read is bounds-checked against bytes, which
// may be cut at a chunk's end.
namespace quorvel {

struct CountedEvent {
    std::uint8_t type = 0; // a meta event's type; 0 for system exclusive
    std::size_t data = 0;  // where its data starts
    std::uint32_t length = 0;
    std::size_t end = 0; // the byte after it
};

enum class CountedFault {
    None,
    CutShort,        // the event runs past the bytes; at is its status byte, or the
                     // length's byte that is missing
    QuantityTooLong, // the length has more than four bytes; at is its first
};

struct CountedRead {
    CountedFault fault = CountedFault::None;
    std::size_t at = 0;
    CountedEvent event;
};

// The head of a counted event whose status (FF, F0 or F7) came just before
// pos: a meta event's type, and the length of its data, which starts at
// event.data. pos moves over each byte read, and stays where the reading
// stopped when it fails, with the type where it was read. The data itself is not looked at: a
// lenient reader steps over it wherever it ends.
inline CountedRead ReadCountedHead(std::span<const std::uint8_t> bytes, std::uint8_t status,
                                   std::size_t& pos) {
    CountedRead read;
    if (status == 0xFF) {
        if (pos >= bytes.size()) {
            return {CountedFault::CutShort, pos - 1, {}};
        }
        read.event.type = bytes[pos++];
    }
    const std::size_t quantity = pos;
    std::uint32_t length = 0;
    switch (smf::ReadQuantity(bytes, pos, length)) {
    case smf::QuantityRead::Whole:
        break;
    case smf::QuantityRead::CutShort:
        return {CountedFault::CutShort, pos, read.event};
    case smf::QuantityRead::TooLong:
        return {CountedFault::QuantityTooLong, quantity, read.event};
    }
    read.event.data = pos;
    read.event.length = length;
    read.event.end = pos + length;
    return read;
}

// The event whose status byte (FF, F0 or F7) is at `at`, whole inside bytes.
inline CountedRead ReadCountedEvent(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::size_t pos = at + 1;
    const CountedRead read = ReadCountedHead(bytes, bytes[at], pos);
    if (read.fault == CountedFault::None && read.event.length > bytes.size() - read.event.data) {
        return {CountedFault::CutShort, at, {}};
    }
    return read;
}

// The data of a counted event where the reader found it (its start and
// length), when it lies whole inside bytes; nothing where it runs past them.
inline std::optional<std::span<const std::uint8_t>>
WholeData(std::span<const std::uint8_t> bytes, std::size_t data, std::uint32_t length) {
    if (data > bytes.size() || length > bytes.size() - data) {
        return std::nullopt;
    }
    return bytes.subspan(data, length);
}

} // namespace quorvel
