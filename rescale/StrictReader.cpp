/*
 * Walks a MIDI file as a state machine: place_ says what comes next, and each call of Next() makes
 * one step from there. Between tracks, pos_ is where the next chunk must begin and chunk_.track is
 * the number of tracks begun so far. Within a track the position belongs to track_, and pos_ moves
 * on to the chunk's end when its events are over. A refusal is final, since no step leads out of
 * Place::Refused.
 */
#include "StrictReader.h"

#include "SmfLayout.h"

namespace quorvel {

namespace {

using smf::BigEndian16;
using smf::BigEndian32;
using smf::IsTrackChunkAt;
using smf::kChunkHeaderSize;
using smf::kHeaderLength;
using smf::kHeaderSize;

} // namespace

// None shares the fallback of CutShort; Read asks only after a fault, so it does not come here
// with None.
RescaleRefusalKind StrictTrack::RefusalFor(EventFault fault) {
    switch (fault) {
    case EventFault::None:
    case EventFault::CutShort:
        break;
    case EventFault::QuantityTooLong:
        return RescaleRefusalKind::QuantityTooLong;
    case EventFault::DataWithoutStatus:
        return RescaleRefusalKind::DataWithoutStatus;
    case EventFault::DataAfterMetaOrSysex:
        return RescaleRefusalKind::DataAfterMetaOrSysex;
    case EventFault::StatusInData:
        return RescaleRefusalKind::StatusInData;
    case EventFault::UndefinedStatus:
        return RescaleRefusalKind::UndefinedStatus;
    }
    return RescaleRefusalKind::EventCutShort;
}

StrictReader::StrictReader(std::span<const std::uint8_t> file) : file_(file) {}

// Track and tick are taken from chunk_ and track_ as they stand, so both must already describe the
// place refused. refusal_ is cleared first: a caller adds further fields afterwards.
StrictReader::Step StrictReader::Refuse(RescaleRefusalKind kind, std::size_t offset,
                                        std::int64_t value) {
    place_ = Place::Refused;
    refusal_ = {};
    refusal_.kind = kind;
    refusal_.track = chunk_.track;
    refusal_.offset = static_cast<std::int64_t>(offset);
    refusal_.tick = track_.Tick();
    refusal_.value = value;
    return Step::Refused;
}

bool StrictReader::ReadHeader() {
    // A repeated call reads nothing again and only tells whether the reader has refused.
    if (place_ != Place::Header) {
        return place_ != Place::Refused;
    }
    if (file_.size() < kHeaderSize || BigEndian32(file_, 0) != 0x4D546864) {
        Refuse(RescaleRefusalKind::HeaderLength, 0);
        return false;
    }
    const std::uint32_t length = BigEndian32(file_, 4);
    if (length != kHeaderLength) {
        Refuse(RescaleRefusalKind::HeaderLength, 4, length);
        return false;
    }
    header_ = {BigEndian16(file_, 8), BigEndian16(file_, 10), BigEndian16(file_, 12)};
    pos_ = kHeaderSize;
    place_ = Place::BetweenTracks;
    return true;
}

StrictReader::Step StrictReader::Next() {
    switch (place_) {
    case Place::Header:
        return ReadHeader() ? Next() : Step::Refused;
    case Place::BetweenTracks:
        return chunk_.track == header_.trackCount ? CountTrailingTracks() : StartTrack();
    case Place::InTrack: {
        // Asked before reading, so a chunk of length 0 gives TrackStart and then TrackEnd, with no
        // event between.
        if (track_.Done()) {
            return EndTrack();
        }
        StrictFault fault;
        if (!track_.Read(event_, fault)) {
            return Refuse(fault.kind, fault.offset, fault.value);
        }
        return Step::Event;
    }
    case Place::Done:
        return Step::FileEnd;
    case Place::Refused:
        return Step::Refused;
    }
    return Step::Refused;
}

StrictReader::Step StrictReader::StartTrack() {
    const std::int32_t track = chunk_.track + 1;
    chunk_ = {track, pos_, 0, 0};
    // Reset before the chunk is looked at, so that a broken chunk is reported at tick 0 and not at
    // the previous track's last tick.
    track_ = {};
    if (!IsTrackChunkAt(file_, pos_)) {
        return Refuse(RescaleRefusalKind::BrokenTrackChunk, pos_);
    }
    const std::uint32_t length = BigEndian32(file_, pos_ + 4);
    const std::size_t start = pos_ + kChunkHeaderSize;
    // Compared with what remains, as start + length could wrap where std::size_t has 32 bits. With
    // 30 bytes and start at 22, a length of 8 passes and 9 is refused.
    if (length > file_.size() - start) {
        return Refuse(RescaleRefusalKind::BrokenTrackChunk, pos_ + 4, length);
    }
    chunk_.dataStart = start;
    chunk_.dataEnd = start + length;
    // Running status never reaches into another track: each track is read
    // as a sequence of its own, from a fresh StrictTrack.
    track_ = StrictTrack(file_, start, chunk_.dataEnd);
    pos_ = start;
    place_ = Place::InTrack;
    return Step::TrackStart;
}

StrictReader::Step StrictReader::EndTrack() {
    // If End of Track ends at 40 and the chunk at 44, the tail starts at 40 and the next chunk is
    // looked for at 44.
    tailStart_ = track_.Position();
    pos_ = chunk_.dataEnd;
    place_ = Place::BetweenTracks;
    return Step::TrackEnd;
}

StrictReader::Step StrictReader::CountTrailingTracks() {
    // Bytes after the last declared track are kept as they are, unless they
    // hold more track chunks: then the header and the file disagree about
    // which bytes are tracks.
    tailStart_ = pos_;
    std::int64_t found = header_.trackCount;
    std::size_t at = pos_;
    // The size is tested first, because the subtraction would wrap for a file shorter than a chunk
    // header.
    while (file_.size() >= kChunkHeaderSize && at <= file_.size() - kChunkHeaderSize) {
        const std::uint32_t length = BigEndian32(file_, at + 4);
        if (length > file_.size() - at - kChunkHeaderSize) {
            break;
        }
        // Chunks of other types are stepped over, so a track behind one is still counted: 2
        // declared and 1 more here give 3.
        if (IsTrackChunkAt(file_, at)) {
            ++found;
        }
        at += kChunkHeaderSize + length;
    }
    if (found != header_.trackCount) {
        const std::size_t offset = pos_;
        chunk_.track = 0;
        Step step = Refuse(RescaleRefusalKind::TrackCountMismatch, offset, header_.trackCount);
        refusal_.found = found;
        return step;
    }
    place_ = Place::Done;
    return Step::FileEnd;
}

} // namespace quorvel
