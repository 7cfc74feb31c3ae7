#include "TickPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

constexpr std::size_t kChannels = 16;
constexpr std::size_t kKeys = 128;

bool IsNoteOn(const StrictEvent& event) { return (event.status >> 4) == 0x9 && event.data2 != 0; }

bool IsNoteOff(const StrictEvent& event) {
    const std::uint8_t kind = event.status >> 4;
    return kind == 0x8 || (kind == 0x9 && event.data2 == 0);
}

std::size_t NoteIndex(const StrictEvent& event) {
    return (event.status & 0x0Fu) * kKeys + event.data1;
}

} // namespace

TickPlanner::TickPlanner(std::int32_t division, std::int32_t resolution, const TempoMap& tempos)
    : division_(division), resolution_(resolution), tempos_(tempos),
      // t × resolution × 2 + division must fit: the rounding below forms it.
      tickLimit_((std::numeric_limits<std::int64_t>::max() / 4) /
                 std::max<std::int64_t>({1, division, resolution})),
      sounding_(kChannels * kKeys) {}

void TickPlanner::StartTrack(std::int32_t track) {
    track_ = track;
    floor_ = 0;
    for (Sounding& notes : sounding_) {
        notes = Sounding{};
    }
}

std::optional<std::int64_t> TickPlanner::Place(const StrictEvent& event) {
    const std::int64_t tick = event.tick;
    if (tick > tickLimit_) {
        return std::nullopt;
    }
    const std::int64_t scaled = tick * resolution_; // the exact place × division
    const std::int64_t nearest = (2 * scaled + division_) / (2 * std::int64_t{division_});
    std::int64_t placed = std::max(nearest, floor_);
    bool lengthened = false;
    if (IsNoteOff(event)) {
        Sounding& notes = sounding_[NoteIndex(event)];
        if (notes.atTick < floor_) {
            notes.Pass();
        }
        if (notes.passed > 0) {
            // Its note on was placed before floor_, and so before this note off.
            --notes.passed;
        } else if (notes.oldest < notes.at.size()) {
            const NoteOn on = notes.at[notes.oldest++];
            if (tick > on.tick && placed <= on.placed) {
                placed = on.placed + 1;
                lengthened = true;
            }
        }
    } else if (IsNoteOn(event)) {
        Sounding& notes = sounding_[NoteIndex(event)];
        if (notes.atTick != placed) {
            notes.Pass();
            notes.atTick = placed;
        }
        notes.at.push_back({tick, placed});
    }
    ++cost_.events;
    const std::int64_t error = placed * division_ - scaled;
    if (error != 0) {
        ++cost_.eventsMoved;
        const std::uint8_t kind = event.status >> 4;
        if (kind == 0x8 || kind == 0x9) {
            ++cost_.notesMoved;
        }
        const double ticks = std::abs(static_cast<double>(error)) / division_;
        cost_.maxErrorTicks = std::max(cost_.maxErrorTicks, ticks);
        cost_.maxErrorMs = std::max(
            cost_.maxErrorMs, TempoMap::Milliseconds(ticks, resolution_, tempos_.At(track_, tick)));
    }
    if (lengthened) {
        ++cost_.notesLengthened;
    } else if (placed > nearest) {
        ++cost_.eventsPushed;
    }
    floor_ = placed;
    return placed;
}

} // namespace quorvel
