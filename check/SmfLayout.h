#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Where a Standard MIDI File keeps what, for the code that reads its bytes
// one by one. The readers here read where they are told: their callers have
// checked that the bytes are there.
namespace quorvel::smf {

// "MThd", its length, then the format, the number of tracks and the division.
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr std::uint32_t kHeaderLength = 6;
inline constexpr std::size_t kFormatOffset = 8;
inline constexpr std::size_t kDivisionOffset = 12;
// "MTrk" and the chunk's length.
inline constexpr std::size_t kChunkHeaderSize = 8;
// The largest value a variable-length quantity of four bytes holds.
inline constexpr std::int64_t kLargestQuantity = 0x0FFFFFFF;

inline constexpr std::uint8_t kMetaStatus = 0xFF;
inline constexpr std::uint8_t kSetTempoType = 0x51;
inline constexpr std::uint8_t kSetTempoLength = 3;
inline constexpr std::uint8_t kEndOfTrackType = 0x2F;
inline constexpr std::uint8_t kTimeSignatureType = 0x58;

inline std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

inline std::int32_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::int32_t{bytes[at]} << 8) | std::int32_t{bytes[at + 1]};
}

// Data bytes that follow a channel message's status byte: one for program
// change (Cn) and channel pressure (Dn), which alone have 110 in their top
// bits, two for the rest.
inline std::int32_t ChannelDataLength(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// How reading a variable-length quantity ended.
enum class QuantityRead {
    Whole,    // value holds it, and pos the byte after it
    CutShort, // the bytes ended inside it; pos is where they end
    TooLong,  // more than four bytes, which the format never writes; pos is
              // the fourth byte's successor
};

// The one decoder of a variable-length quantity, for every reader of the
// file: delta times, and the lengths of meta and system exclusive events.
// Bounds-checked against bytes, which a caller may cut at a chunk's end. At
// most four bytes (28 bits), so that a value is never negative and always
// fits 32 bits.
inline QuantityRead ReadQuantity(std::span<const std::uint8_t> bytes, std::size_t& pos,
                                 std::uint32_t& value) {
    constexpr int kMaxQuantityBytes = 4;
    value = 0;
    for (int count = 1;; ++count) {
        if (pos >= bytes.size()) {
            return QuantityRead::CutShort;
        }
        const std::uint8_t byte = bytes[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        if (byte < 0x80) {
            return QuantityRead::Whole;
        }
        if (count == kMaxQuantityBytes) {
            return QuantityRead::TooLong;
        }
    }
}

// A meta event or a system exclusive message, whose length the file gives.
inline bool IsCounted(std::uint8_t status) {
    return status == kMetaStatus || status == 0xF0 || status == 0xF7;
}

// Data bytes that follow a message of the wire (F1 to FE but F7), which no
// file may hold, as the wire sends them: F1 and F3 one, F2 two, the rest
// none.
inline std::int32_t WireDataLength(std::uint8_t status) {
    return status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
}

// Whether a whole track chunk header, "MTrk" and its length, stands at `at`.
inline bool IsTrackChunkAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes.size() >= kChunkHeaderSize && at <= bytes.size() - kChunkHeaderSize &&
           bytes[at] == 'M' && bytes[at + 1] == 'T' && bytes[at + 2] == 'r' && bytes[at + 3] == 'k';
}

} // namespace quorvel::smf
