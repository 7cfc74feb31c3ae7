#pragma once

#include <cstdint>

namespace quorvel {

// What a tick of a file is, read once from its header's division: a share of
// a quarter note, or, with the top bit set, a share of a frame of SMPTE time
// code (the high byte the negative frame rate, the low byte ticks per frame).
struct Timing {
    std::int32_t division = 0;

    bool IsSmpte() const { return (division & kSmpteBit) != 0; }
    // Ticks a quarter note, which bars and beats, the grid and the rescale
    // count in: neither SMPTE frames nor 0, where no tick has a length.
    bool CountsQuarterNotes() const { return division > 0 && !IsSmpte(); }

    std::int32_t FramesPerSecond() const { return 256 - ((division >> 8) & 0xFF); }
    std::int32_t TicksPerFrame() const { return division & 0xFF; }
    // Ticks a second of SMPTE time: a tick lasts as long whatever the tempo.
    // 29.97 drop-frame time code counts 30 frames a second, as the file says.
    std::int32_t SmpteTicksPerSecond() const {
        const std::int32_t frames = FramesPerSecond();
        return (frames == 29 ? 30 : frames) * TicksPerFrame();
    }

private:
    static constexpr std::int32_t kSmpteBit = 0x8000;
};

inline bool CountsQuarterNotes(std::int32_t division) {
    return Timing{division}.CountsQuarterNotes();
}

} // namespace quorvel
