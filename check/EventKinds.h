#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "SmfLayout.h"

namespace quorvel {

// What an event is to a musician, for telling which of them hold a file at a
// fine resolution: a quantised song is often held there by its pedal, its
// pitch bends or its note ends, never by its notes.
enum class EventKind : std::uint8_t {
    NoteStart,    // note on, velocity above 0
    NoteEnd,      // note off, or note on with velocity 0
    Pedal,        // controllers 64, 66 and 67: sustain, sostenuto, soft
    Controller,   // every other control change
    PitchBend,    //
    ChannelOther, // program change, key and channel pressure
    TempoMeter,   // Set Tempo and Time Signature meta events
    MetaOther,    // every other meta event but End of Track
    EndOfTrack,   //
    Sysex,        // system exclusive, and any other system message
};
inline constexpr std::size_t kEventKinds = 10;

inline constexpr std::array<EventKind, kEventKinds> kAllEventKinds{
    EventKind::NoteStart,  EventKind::NoteEnd,      EventKind::Pedal,      EventKind::Controller,
    EventKind::PitchBend,  EventKind::ChannelOther, EventKind::TempoMeter, EventKind::MetaOther,
    EventKind::EndOfTrack, EventKind::Sysex};

// The kind of an event of this status (running status applied), meta type
// and first two data bytes, where the file holds them (a note on cut before
// its velocity is a note start, a control change cut before its number an
// other controller).
// Inline: the comparison's walk asks it of every event.
inline EventKind KindOf(std::uint8_t status, std::uint8_t metaType,
                        std::optional<std::uint8_t> data1, std::optional<std::uint8_t> data2) {
    constexpr std::uint8_t kSustain = 64;
    constexpr std::uint8_t kSostenuto = 66;
    constexpr std::uint8_t kSoft = 67;
    switch (status & 0xF0) {
    case 0x80:
        return EventKind::NoteEnd;
    case 0x90:
        return data2 == 0 ? EventKind::NoteEnd : EventKind::NoteStart;
    case 0xB0:
        return data1 == kSustain || data1 == kSostenuto || data1 == kSoft ? EventKind::Pedal
                                                                          : EventKind::Controller;
    case 0xE0:
        return EventKind::PitchBend;
    case 0xF0:
        break;
    default:
        return EventKind::ChannelOther;
    }
    if (status != smf::kMetaStatus) {
        return EventKind::Sysex;
    }
    switch (metaType) {
    case smf::kSetTempoType:
    case smf::kTimeSignatureType:
        return EventKind::TempoMeter;
    case smf::kEndOfTrackType:
        return EventKind::EndOfTrack;
    default:
        return EventKind::MetaOther;
    }
}

// A kind's stable English name, for scripts ("note-start", "pedal", ...).
std::string_view KindName(EventKind kind);

// A kind's name as a musician reads it in the window and the page.
std::string_view KindWords(EventKind kind);

inline std::size_t IndexOf(EventKind kind) { return static_cast<std::size_t>(kind); }

} // namespace quorvel
