#pragma once

#include "EventReader.h"
#include "MeterMap.h"
#include "RescaleRefusal.h"
#include "SmfLayout.h"
#include "TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel {

struct StrictHeader {
    std::int32_t format = 0;
    std::int32_t trackCount = 0;
    std::int32_t division = 0;
};

// A track chunk: its "MTrk" at headerOffset, its events from dataStart up to
// dataEnd.
struct StrictChunk {
    std::int32_t track = 0; // 1-based
    std::size_t headerOffset = 0;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
};

// One event as the file format defines it: its delta time from deltaOffset,
// its own bytes from eventOffset up to end.
struct StrictEvent {
    std::size_t deltaOffset = 0;
    std::size_t eventOffset = 0;
    std::size_t end = 0;
    std::uint32_t delta = 0;
    std::int64_t tick = 0; // from the start of its track
    // The status byte, running status applied, whether the event holds it
    // or leans on running status, and the first two data bytes of a channel
    // message (0 where there are none); a meta event's type, and for a Time
    // Signature, where the meters are read, the numerator and the power of
    // two of the denominator (both 0 where it cannot be read as one).
    std::uint8_t status = 0;
    bool ownStatus = false;
    std::uint8_t type = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    // A Set Tempo meta event, and the tempo it sets (µs per quarter note).
    bool setsTempo = false;
    std::uint32_t tempo = 0;
    // End of Track, the last event of its track.
    bool endsTrack = false;
};

// Where and why a track's reading was refused.
struct StrictFault {
    RescaleRefusalKind kind = RescaleRefusalKind::EventCutShort;
    std::size_t offset = 0;
    std::int64_t value = 0;
};

// The events of one track chunk, read strictly, with all of the reading's
// state in one small value. A caller that reads a track holds a copy in its
// locals, where no byte stored anywhere can be taken to change it: the
// compiler then keeps the position and the bounds in registers instead of
// reloading them after every event.
class StrictTrack {
public:
    StrictTrack() = default;
    StrictTrack(std::span<const std::uint8_t> file, std::size_t start, std::size_t end)
        : file_(file.first(end)), pos_(start) {}

    // The track's events are over: its chunk ends here, or End of Track was
    // read.
    bool Done() const { return pos_ == file_.size(); }
    std::size_t Position() const { return pos_; }
    std::int64_t Tick() const { return tick_; }

    // Reads the next event. False when it is refused; fault says why. With
    // Meters, a Time Signature's data1 and data2 are its meter.
    enum class Meters { Skipped, Read };
    template <Meters kMeters = Meters::Skipped> bool Read(StrictEvent& event, StrictFault& fault);

private:
    static RescaleRefusalKind RefusalFor(EventFault fault);
    static bool Fail(StrictFault& fault, RescaleRefusalKind kind, std::size_t offset,
                     std::int64_t value = 0) {
        fault = {kind, offset, value};
        return false;
    }

    // Cut at the chunk's end, and after End of Track at its end: no read can
    // reach the next chunk or what follows End of Track. The reading's state
    // is kept this small, with no flags beside it, so that a loop over it
    // has registers for more of it (the rewrite of a 9 MiB file in memory:
    // 13.1 ms with two flags more, 12.6 ms without).
    std::span<const std::uint8_t> file_;
    std::size_t pos_ = 0;
    std::int64_t tick_ = 0;
    std::uint8_t runningStatus_ = kNoRunningStatus;
};

// Reads a Standard MIDI File the way its format defines it, for a writer
// that must know which bytes are delta times: running status only after a
// channel message of the same track, every event inside its chunk, exactly
// the tracks the header declares. Where that is not so, it refuses with the
// track and the byte offset, rather than guessing as the check's own walk
// does. Every read is bounds-checked.
class StrictReader {
public:
    enum class Step {
        TrackStart, // Chunk() is the next track
        Event,      // Event() is the track's next event
        TrackEnd,   // the track's events end at TailStart(); the chunk's
                    // bytes from there to its end are not events
        FileEnd,    // the last track ended; TailStart() to the end is kept
        Refused,    // Refusal() says why; every later step is Refused too
    };

    explicit StrictReader(std::span<const std::uint8_t> file);

    Step Next();

    // Reads the header, once, before the first step; false when the reader
    // refuses it. Next() reads it itself when it has not been read.
    bool ReadHeader();

    // Reads the file track by track, the one loop over tracks of every
    // caller: onTrack() is called at each track's start, reads as much of the
    // track as it needs (ReadEvents), and returns false to stop there. The
    // result is FileEnd once every track was read, Refused when the reader
    // refused, and TrackStart when onTrack stopped.
    template <class OnTrack> Step ForEachTrack(OnTrack&& onTrack);

    // Hands the rest of the track's events to visit(const StrictEvent&) one
    // by one, until visit returns false or they end. Then the step is Event
    // (visit stopped, and keeps what it needs of the event), TrackEnd or
    // Refused, as Next() would give. Called at TrackStart, it reads a whole
    // track in one loop whose state lives in locals.
    template <StrictTrack::Meters kMeters = StrictTrack::Meters::Skipped, class Visit>
    Step ReadEvents(Visit&& visit);

    const StrictHeader& Header() const { return header_; }
    const StrictChunk& Chunk() const { return chunk_; }
    const StrictEvent& Event() const { return event_; }
    std::size_t TailStart() const { return tailStart_; }
    const RescaleRefusal& Refusal() const { return refusal_; }

private:
    enum class Place { Header, BetweenTracks, InTrack, Done, Refused };

    Step StartTrack();
    Step EndTrack();
    Step CountTrailingTracks();
    Step Refuse(RescaleRefusalKind kind, std::size_t offset, std::int64_t value = 0);

    std::span<const std::uint8_t> file_;
    Place place_ = Place::Header;
    std::size_t pos_ = 0;
    StrictHeader header_;
    StrictChunk chunk_;
    StrictTrack track_;
    StrictEvent event_;
    std::size_t tailStart_ = 0;
    RescaleRefusal refusal_;
};

template <class OnTrack> StrictReader::Step StrictReader::ForEachTrack(OnTrack&& onTrack) {
    for (Step step = Next();; step = Next()) {
        switch (step) {
        case Step::TrackStart:
            if (!onTrack()) {
                return Step::TrackStart;
            }
            break;
        case Step::Event:
        case Step::TrackEnd:
            break;
        case Step::FileEnd:
        case Step::Refused:
            return step;
        }
    }
}

template <StrictTrack::Meters kMeters>
inline bool StrictTrack::Read(StrictEvent& event, StrictFault& fault) {
    event.deltaOffset = pos_;
    switch (smf::ReadQuantity(file_, pos_, event.delta)) {
    case smf::QuantityRead::Whole:
        break;
    case smf::QuantityRead::CutShort:
        return Fail(fault, RescaleRefusalKind::EventCutShort, pos_);
    case smf::QuantityRead::TooLong:
        return Fail(fault, RescaleRefusalKind::QuantityTooLong, event.deltaOffset);
    }
    tick_ += event.delta;
    event.tick = tick_;
    event.eventOffset = pos_;
    EventHead head;
    bool endsTrack = false;
    const EventFault read =
        ReadEventHead<Strictness::AsWritten>(file_, pos_, runningStatus_, head, endsTrack);
    event.status = head.status;
    event.ownStatus = head.ownStatus;
    event.type = head.type;
    event.setsTempo = false;
    event.tempo = 0;
    event.endsTrack = false;
    if (read != EventFault::None) {
        return Fail(fault, RefusalFor(read), head.faultAt,
                    read == EventFault::UndefinedStatus ? head.status : 0);
    }
    event.end = pos_;
    event.data1 = head.data1;
    event.data2 = head.data2;
    if (head.status != smf::kMetaStatus) {
        return true;
    }
    // The reading made sure the data lies inside the chunk.
    const auto payload = file_.subspan(head.data, head.length);
    if (const auto tempo = SetTempoOf(head.type, payload)) {
        event.setsTempo = true;
        event.tempo = *tempo;
    } else if (endsTrack) {
        event.endsTrack = true;
        file_ = file_.first(pos_);
    }
    // Only for the reader that asks: read for every rewrite, the meters'
    // branch made the rewrite's loop take 23 % more instructions.
    if constexpr (kMeters == Meters::Read) {
        if (const auto meter = TimeSignatureOf(head.type, payload)) {
            event.data1 = meter->first;
            event.data2 = meter->second;
        }
    }
    return true;
}

template <StrictTrack::Meters kMeters, class Visit>
StrictReader::Step StrictReader::ReadEvents(Visit&& visit) {
    if (place_ != Place::InTrack) {
        return Next();
    }
    StrictTrack track = track_;
    StrictEvent event;
    StrictFault fault;
    bool stopped = false;
    bool read = true;
    while (!track.Done()) {
        read = track.Read<kMeters>(event, fault);
        if (!read) {
            break;
        }
        if (!visit(static_cast<const StrictEvent&>(event))) {
            stopped = true;
            break;
        }
    }
    track_ = track;
    if (!read) {
        return Refuse(fault.kind, fault.offset, fault.value);
    }
    return stopped ? Step::Event : EndTrack();
}

} // namespace quorvel
