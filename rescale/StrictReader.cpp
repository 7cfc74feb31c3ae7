#include "StrictReader.h"

#include "SmfLayout.h"

namespace quorvel {

namespace {

using smf::BigEndian16;
using smf::BigEndian32;
using smf::IsTrackChunkAt;
using smf::kChunkHeaderSize;
using smf::kEndOfTrackType;
using smf::kHeaderLength;
using smf::kHeaderSize;
using smf::kMetaStatus;
using smf::kSetTempoLength;
using smf::kSetTempoType;
constexpr int kMaxQuantityBytes = 4;

// Data bytes after a channel message's status byte.
std::size_t ChannelDataLength(std::uint8_t status) {
    const std::uint8_t kind = status >> 4;
    return (kind == 0xC || kind == 0xD) ? 1 : 2;
}

} // namespace

StrictReader::StrictReader(std::span<const std::uint8_t> file) : file_(file) {}

StrictReader::Step StrictReader::Refuse(RescaleRefusalKind kind, std::size_t offset,
                                        std::int64_t value) {
    place_ = Place::Refused;
    refusal_ = {};
    refusal_.kind = kind;
    refusal_.track = chunk_.track;
    refusal_.offset = static_cast<std::int64_t>(offset);
    refusal_.tick = tick_;
    refusal_.value = value;
    return Step::Refused;
}

StrictReader::Step StrictReader::Next() {
    switch (place_) {
    case Place::Header: {
        if (file_.size() < kHeaderSize || BigEndian32(file_, 0) != 0x4D546864) {
            return Refuse(RescaleRefusalKind::HeaderLength, 0);
        }
        const std::uint32_t length = BigEndian32(file_, 4);
        if (length != kHeaderLength) {
            return Refuse(RescaleRefusalKind::HeaderLength, 4, length);
        }
        header_ = {BigEndian16(file_, 8), BigEndian16(file_, 10), BigEndian16(file_, 12)};
        pos_ = kHeaderSize;
        place_ = Place::BetweenTracks;
        return Next();
    }
    case Place::BetweenTracks:
        return chunk_.track == header_.trackCount ? CountTrailingTracks() : StartTrack();
    case Place::InTrack:
        if (trackEnded_ || pos_ == chunk_.dataEnd) {
            tailStart_ = pos_;
            pos_ = chunk_.dataEnd;
            place_ = Place::BetweenTracks;
            return Step::TrackEnd;
        }
        return ReadEvent();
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
    tick_ = 0;
    if (!IsTrackChunkAt(file_, pos_)) {
        return Refuse(RescaleRefusalKind::BrokenTrackChunk, pos_);
    }
    const std::uint32_t length = BigEndian32(file_, pos_ + 4);
    const std::size_t start = pos_ + kChunkHeaderSize;
    if (length > file_.size() - start) {
        return Refuse(RescaleRefusalKind::BrokenTrackChunk, pos_ + 4, length);
    }
    chunk_.dataStart = start;
    chunk_.dataEnd = start + length;
    pos_ = start;
    // Running status never reaches into another track: each track is read
    // as a sequence of its own.
    runningStatus_ = 0;
    afterMetaOrSysex_ = false;
    trackEnded_ = false;
    place_ = Place::InTrack;
    return Step::TrackStart;
}

StrictReader::Step StrictReader::CountTrailingTracks() {
    // Bytes after the last declared track are kept as they are, unless they
    // hold more track chunks: then the header and the file disagree about
    // which bytes are tracks.
    tailStart_ = pos_;
    std::int64_t found = header_.trackCount;
    std::size_t at = pos_;
    while (file_.size() >= kChunkHeaderSize && at <= file_.size() - kChunkHeaderSize) {
        const std::uint32_t length = BigEndian32(file_, at + 4);
        if (length > file_.size() - at - kChunkHeaderSize) {
            break;
        }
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

bool StrictReader::ReadQuantity(std::size_t limit, std::uint32_t& value) {
    value = 0;
    for (int count = 1;; ++count) {
        if (pos_ >= limit) {
            Refuse(RescaleRefusalKind::EventCutShort, pos_);
            return false;
        }
        const std::uint8_t byte = file_[pos_++];
        value = (value << 7) | (byte & 0x7Fu);
        if (byte < 0x80) {
            return true;
        }
        if (count == kMaxQuantityBytes) {
            Refuse(RescaleRefusalKind::QuantityTooLong, pos_ - kMaxQuantityBytes);
            return false;
        }
    }
}

StrictReader::Step StrictReader::ReadEvent() {
    const std::size_t limit = chunk_.dataEnd;
    event_ = {};
    event_.deltaOffset = pos_;
    if (!ReadQuantity(limit, event_.delta)) {
        return Step::Refused;
    }
    tick_ += event_.delta;
    event_.tick = tick_;
    event_.eventOffset = pos_;
    if (pos_ >= limit) {
        return Refuse(RescaleRefusalKind::EventCutShort, pos_);
    }
    std::uint8_t status = file_[pos_];
    if (status < 0x80) {
        if (runningStatus_ == 0) {
            return Refuse(afterMetaOrSysex_ ? RescaleRefusalKind::DataAfterMetaOrSysex
                                            : RescaleRefusalKind::DataWithoutStatus,
                          pos_);
        }
        status = runningStatus_;
    } else {
        ++pos_;
    }
    event_.status = status;
    if (status < 0xF0) {
        runningStatus_ = status;
        const std::size_t count = ChannelDataLength(status);
        if (limit - pos_ < count) {
            return Refuse(RescaleRefusalKind::EventCutShort, event_.eventOffset);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (file_[pos_ + i] >= 0x80) {
                return Refuse(RescaleRefusalKind::StatusInData, pos_ + i);
            }
        }
        event_.data1 = file_[pos_];
        event_.data2 = count > 1 ? file_[pos_ + 1] : 0;
        pos_ += count;
        event_.end = pos_;
        return Step::Event;
    }
    std::uint8_t type = 0;
    if (status == kMetaStatus) {
        if (pos_ >= limit) {
            return Refuse(RescaleRefusalKind::EventCutShort, event_.eventOffset);
        }
        type = file_[pos_++];
    } else if (status != 0xF0 && status != 0xF7) {
        return Refuse(RescaleRefusalKind::UndefinedStatus, event_.eventOffset, status);
    }
    std::uint32_t length = 0;
    if (!ReadQuantity(limit, length)) {
        return Step::Refused;
    }
    if (length > limit - pos_) {
        return Refuse(RescaleRefusalKind::EventCutShort, event_.eventOffset);
    }
    if (status == kMetaStatus && type == kSetTempoType && length == kSetTempoLength) {
        event_.setsTempo = true;
        event_.tempo = (std::uint32_t{file_[pos_]} << 16) | (std::uint32_t{file_[pos_ + 1]} << 8) |
                       file_[pos_ + 2];
    }
    pos_ += length;
    event_.end = pos_;
    // Meta and system exclusive events cancel running status.
    runningStatus_ = 0;
    afterMetaOrSysex_ = true;
    trackEnded_ = status == kMetaStatus && type == kEndOfTrackType;
    return Step::Event;
}

} // namespace quorvel
