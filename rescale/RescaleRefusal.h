#pragma once

#include "CheckOutcome.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace quorvel {

// Why a file was not written at another resolution. Its category, its name
// and its texts are its row in RefusalTable; keep the two in one order.
enum class RescaleRefusalKind {
    // The input failed its check: check holds the check's own failure.
    CheckFailed,
    // The division counts SMPTE frames (division holds it).
    SmpteDivision,
    // A division of 0: no tick has a length.
    ZeroDivision,
    // resolution is outside 1 to 32767.
    ResolutionOutOfRange,
    // resolution would move events and rounding was not asked for; division
    // and divisor tell which resolutions are exact.
    NotExact,
    // At resolution, the delta time before the event at tick of track would
    // exceed the largest variable-length quantity.
    DeltaTooLarge,
    // track reaches tick, too far to be counted at resolution.
    TrackTooLong,
    // At resolution, value events would move that the choice of what may
    // move leaves out; the first of them at tick of track.
    MovesUnchosen,
    // The division is to be kept, and is no multiple of resolution.
    DivisionNotMultiple,

    // Reading the input strictly, where the writer would have to guess which
    // bytes are delta times. track and offset say where.
    HeaderLength,         // value: the header's length field, not 6
    BrokenTrackChunk,     // no "MTrk", or a length the file cannot hold
    TrackCountMismatch,   // value: tracks the header declares; found: the chunks there
    EventCutShort,        // a delta time or an event runs past its chunk's end
    QuantityTooLong,      // a variable-length quantity of more than four bytes
    DataAfterMetaOrSysex, // a data byte follows a meta or system exclusive event
    DataWithoutStatus,    // a track opens with a data byte
    UndefinedStatus,      // value: a status byte no file may hold (F1 to FE but F7)
    StatusInData,         // a channel message's data byte is 0x80 or more

    // Writing.
    NoOutput,            // no output was named
    OutputIsInput,       // path: the output, which is the input file
    OutputIsFolder,      // path
    OutputExists,        // path, and replacing was not asked for
    OutputFolderMissing, // path: the folder that does not exist
    CannotWrite,         // path, and the system's reason
    WrittenFileDiffers,  // the written file did not read back as planned
    OutputTooLarge,      // value: the bytes it would take, more than the check reads

    // The machine had not the memory the job needed; nothing was written.
    OutOfMemory,
};

struct RescaleRefusal {
    RescaleRefusalKind kind = RescaleRefusalKind::CheckFailed;
    CheckOutcome check;
    std::int32_t resolution = 0;
    std::int32_t division = 0;
    std::int32_t divisor = 0;
    std::int32_t track = 0;
    std::int64_t offset = 0;
    std::int64_t tick = 0;
    std::int64_t value = 0;
    std::int64_t found = 0;
    std::string path;       // UTF-8
    std::error_code reason; // why a write failed (WriteFailure.h)

    bool operator==(const RescaleRefusal&) const = default;
};

} // namespace quorvel
