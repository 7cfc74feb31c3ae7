#pragma once

#include "AnalysisState.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// Small Standard MIDI File images built byte by byte in the tests.
namespace quorvel::testing {

using Bytes = std::vector<std::uint8_t>;

inline void AppendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A loop rather than insert(): GCC 12 warns falsely on the inlined memmove.
inline void AppendText(Bytes& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// "MThd", length 6, format 1, the track count and the division.
inline Bytes Header(std::uint16_t trackCount, std::uint16_t division) {
    Bytes out;
    AppendText(out, "MThd");
    AppendBigEndian32(out, 6);
    out.insert(out.end(),
               {0x00, 0x01, static_cast<std::uint8_t>(trackCount >> 8),
                static_cast<std::uint8_t>(trackCount), static_cast<std::uint8_t>(division >> 8),
                static_cast<std::uint8_t>(division)});
    return out;
}

// A track chunk whose length field is the data's true length.
inline Bytes Track(const Bytes& data) {
    Bytes out;
    AppendText(out, "MTrk");
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Track data of an End of Track meta event at delta time 0.
inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

// Track data: the events, then End of Track.
inline Bytes WithEnd(Bytes events) {
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    return events;
}

// The bytes as the check holds a loaded file.
inline FileImage ImageOf(const Bytes& bytes) { return FileImage(bytes.begin(), bytes.end()); }

// A whole file: a header and one track per data block.
inline Bytes MidiFile(std::uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes out = Header(static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& data : tracks) {
        const Bytes chunk = Track(data);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

} // namespace quorvel::testing
