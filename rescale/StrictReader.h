#pragma once

#include "RescaleRefusal.h"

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
    // The status byte, running status applied, and the first two data bytes
    // of a channel message (0 where there are none).
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    // A Set Tempo meta event, and the tempo it sets (µs per quarter note).
    bool setsTempo = false;
    std::uint32_t tempo = 0;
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

    const StrictHeader& Header() const { return header_; }
    const StrictChunk& Chunk() const { return chunk_; }
    const StrictEvent& Event() const { return event_; }
    std::size_t TailStart() const { return tailStart_; }
    const RescaleRefusal& Refusal() const { return refusal_; }

private:
    enum class Place { Header, BetweenTracks, InTrack, Done, Refused };

    Step StartTrack();
    Step ReadEvent();
    Step CountTrailingTracks();
    bool ReadQuantity(std::size_t limit, std::uint32_t& value);
    Step Refuse(RescaleRefusalKind kind, std::size_t offset, std::int64_t value = 0);

    std::span<const std::uint8_t> file_;
    Place place_ = Place::Header;
    std::size_t pos_ = 0;
    StrictHeader header_;
    StrictChunk chunk_;
    StrictEvent event_;
    std::size_t tailStart_ = 0;
    RescaleRefusal refusal_;
    std::int64_t tick_ = 0;
    std::uint8_t runningStatus_ = 0; // 0: none in force
    bool afterMetaOrSysex_ = false;
    bool trackEnded_ = false;
};

} // namespace quorvel
