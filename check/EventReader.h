#pragma once

#include "CountedEvents.h"
#include "SmfLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The one reader of a track's events, for every part of the program that
// reads them: the check's walk, the grid and its maps through the walk, the
// strict reader of the rewrite and of the re-check. How strictly it reads is
// its parameter; what the bytes are (SmfLayout.h) and how a counted event's
// head is read (CountedEvents.h) are the same for both readings. It is
// inline, and each reading compiled on its own, so that the check's walk
// carries none of the strict reading's tests: the walk runs it once per
// event, and a call per event cost more than the skip itself (bench/).
namespace quorvel {

enum class Strictness {
    // The check's own reading, which its results depend on: running status
    // is the last status read, a meta event's or another track's too; a data
    // byte with no status before it is no event, and the next delta time
    // starts on it; the wire's own messages (F1 to FE but F7) are stepped
    // over by their length on the wire; a counted event ends where its length
    // says, inside the bytes or not; data bytes are not looked at.
    AsChecked,
    // As the format defines it, for a writer that must know which bytes are
    // which: each of the above is a fault.
    AsWritten,
};

// Why an event could not be read. AsChecked meets only the first two.
enum class EventFault : std::uint8_t {
    None,
    CutShort,             // the bytes end inside it
    QuantityTooLong,      // a length of more than four bytes
    DataWithoutStatus,    // a data byte first in a track
    DataAfterMetaOrSysex, // a data byte after a meta or system exclusive event
    StatusInData,         // a status byte among a channel message's data
    UndefinedStatus,      // a message of the wire, which no file may hold
};

// Running status in force before a track's first event: none. AsWritten
// also keeps, as kNoneAfterCounted, that a meta or system exclusive event
// cancelled it. Neither is a status byte.
inline constexpr std::uint8_t kNoRunningStatus = 0x00;
inline constexpr std::uint8_t kNoneAfterCounted = 0x01;

// One event after its delta time, as the reader found it.
struct EventHead {
    // Running status applied. Below 0x80 only AsChecked, where no status was
    // in force: then the event holds no byte.
    std::uint8_t status = 0;
    // Whether the event holds its status byte, or leans on running status.
    bool ownStatus = false;
    // Its data: after the status byte, or after a counted event's type and
    // length.
    std::size_t data = 0;
    std::uint8_t type = 0;    // a meta event's type, read even where its length fails
    std::uint32_t length = 0; // a counted event's length of data
    std::size_t faultAt = 0;  // where a fault was found
    // AsWritten: a channel message's first two data bytes (0 where there
    // are none).
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Reads the event at pos, running status in force before it in running. On
// success pos is the byte after the event (AsChecked, possibly past the
// bytes' end: a caller walking a chunk stops there) and running the status
// in force after it. On a fault head.faultAt says where: AsWritten leaves pos
// as it was; AsChecked leaves it where the reading stopped, as the check's
// walk reports it. endsTrack is set when the event is End of Track, and
// AsChecked also when only its type could be read: set on the meta event's
// own path, so that a channel message, most of a file, pays nothing for it.
template <Strictness kStrictness>
inline EventFault ReadEventHead(std::span<const std::uint8_t> bytes, std::size_t& pos,
                                std::uint8_t& running, EventHead& head, bool& endsTrack) {
    constexpr bool kStrict = kStrictness == Strictness::AsWritten;
    const std::size_t at = pos;
    if (at >= bytes.size()) {
        head.faultAt = at;
        return EventFault::CutShort;
    }
    const std::uint8_t first = bytes[at];
    // A status byte of its own, or running status: chosen without a branch,
    // since files mix both.
    const bool ownStatus = first >= 0x80;
    const std::uint8_t status = ownStatus ? first : running;
    const std::size_t data = at + (ownStatus ? 1 : 0);
    head.status = status;
    head.ownStatus = ownStatus;
    head.data = data;
    if (status < 0x80) {
        if constexpr (kStrict) {
            head.faultAt = at;
            return status == kNoneAfterCounted ? EventFault::DataAfterMetaOrSysex
                                               : EventFault::DataWithoutStatus;
        }
        return EventFault::None;
    }
    // Channel messages first, by their own test: asked through one function
    // that told every status's layout, the walk of a file of notes took a
    // fifth longer (bench/).
    if (status < 0xF0) {
        running = status;
        const auto count = static_cast<std::size_t>(smf::ChannelDataLength(status));
        if constexpr (kStrict) {
            if (bytes.size() - data < count) {
                head.faultAt = at;
                return EventFault::CutShort;
            }
            head.data1 = bytes[data];
            head.data2 = count > 1 ? bytes[data + 1] : 0;
            if (head.data1 >= 0x80 || head.data2 >= 0x80) {
                head.faultAt = head.data1 >= 0x80 ? data : data + 1;
                return EventFault::StatusInData;
            }
        }
        pos = data + count;
        return EventFault::None;
    }
    running = kStrict ? kNoneAfterCounted : status;
    if (!smf::IsCounted(status)) {
        if constexpr (kStrict) {
            head.faultAt = at;
            return EventFault::UndefinedStatus;
        }
        pos = data + static_cast<std::size_t>(smf::WireDataLength(status));
        return EventFault::None;
    }
    std::size_t reading = data;
    const CountedRead read = ReadCountedHead(bytes, status, reading);
    head.type = read.event.type;
    if (status == smf::kMetaStatus && read.event.type == smf::kEndOfTrackType) {
        endsTrack = kStrict ? read.fault == CountedFault::None : true;
    }
    if (read.fault != CountedFault::None) {
        head.faultAt = read.at;
        if constexpr (!kStrict) {
            pos = reading;
        }
        return read.fault == CountedFault::CutShort ? EventFault::CutShort
                                                    : EventFault::QuantityTooLong;
    }
    head.data = read.event.data;
    head.length = read.event.length;
    if constexpr (kStrict) {
        if (read.event.length > bytes.size() - read.event.data) {
            head.faultAt = at;
            return EventFault::CutShort;
        }
    }
    pos = read.event.end;
    return EventFault::None;
}

} // namespace quorvel
