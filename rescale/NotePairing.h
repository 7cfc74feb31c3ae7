#pragma once

#include "StrictReader.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace quorvel {

// Pairs each note off with the oldest note sounding on its channel and key in
// its track, first in, first out as the planner pairs them, as the events are
// placed at another resolution, to tell the notes kept short: a note that had
// length and whose note off landed on its note on's new tick. For the
// re-check, which counts them in a written file, and the list of moves.
class NotePairing {
public:
    NotePairing(std::int32_t division, std::int32_t resolution)
        : division_(division), resolution_(resolution), keys_(16 * 128) {}

    void StartTrack(std::int32_t track) { track_ = track; }

    // A note event at its tick in the file, placed at `placed` at the new
    // resolution: true for a note off kept short.
    bool KeptShort(const StrictEvent& event, std::int64_t placed) {
        if ((event.status & 0xE0) != 0x80) {
            return false;
        }
        Key& key = keys_[std::size_t{event.status & 0x0Fu} * 128 + event.data1];
        if (key.track != track_) {
            key = Key{track_, 0, {}};
        }
        // A note begun more than three ticks of the new resolution before can
        // end on its tick in no file within a tick and a half: only counted,
        // so that notes never ended cost no memory.
        while (!key.sounding.empty() && (event.tick - key.sounding.front().first) * resolution_ >
                                            3 * std::int64_t{division_}) {
            key.sounding.pop_front();
            ++key.longer;
        }
        if ((event.status & 0xF0) == 0x90 && event.data2 != 0) {
            key.sounding.emplace_back(event.tick, placed);
            return false;
        }
        if (key.longer > 0) {
            --key.longer;
            return false;
        }
        if (key.sounding.empty()) {
            return false;
        }
        const auto [onTick, onPlaced] = key.sounding.front();
        key.sounding.pop_front();
        return event.tick > onTick && placed == onPlaced;
    }

private:
    struct Key {
        std::int32_t track = 0;  // the track whose notes these are; another's start afresh
        std::int64_t longer = 0; // sounding, older than those in `sounding`
        std::deque<std::pair<std::int64_t, std::int64_t>> sounding; // (tick, placed)
    };

    std::int32_t division_;
    std::int32_t resolution_;
    std::int32_t track_ = 0;
    std::vector<Key> keys_;
};

} // namespace quorvel
