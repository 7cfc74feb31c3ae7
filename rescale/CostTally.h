#pragma once

#include "Rounding.h"
#include "RoundingCost.h"
#include "StrictReader.h"
#include "TempoMap.h"
#include "TempoShift.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quorvel {

// Counts what placing events at the ticks of another resolution cost, one
// event at a time: the planner as it places them, and the re-check as it
// finds them in the written file, so that both count by one rule.
//
// The largest error is kept in whole numbers, and the tempo looked up only
// for an event that could beat it at the slowest tempo of the file: most
// moved events cost two multiplications and no lookup. Where Set Tempo
// events move, each moved event's error in milliseconds is its move in time,
// the tempo events' moves included, from the two files' timelines.
class CostTally {
public:
    CostTally(std::int32_t division, std::int32_t resolution, const TempoMap& tempos)
        : division_(division), resolution_(resolution), tempos_(tempos),
          slowest_(tempos.Slowest()) {
        if (TempoMoves(tempos, division, resolution)) {
            inputTime_.emplace(tempos, division);
            roundedTime_.emplace(RoundedTempoMap(tempos, division, resolution), resolution);
            shifts_.emplace(*inputTime_, *roundedTime_);
        }
    }

    // event, at tick `placed` of the new resolution, in track.
    void Add(RoundingCost& cost, std::int32_t track, const StrictEvent& event,
             std::int64_t placed) {
        ++cost.events;
        const std::int64_t tick = event.tick;
        const std::int64_t error = placed * division_ - tick * resolution_;
        if (error == 0) {
            return;
        }
        ++cost.offGrid;
        ++cost.offGridByKind[IndexOf(KindOf(event.status, event.type, event.data1, event.data2))];
        const bool note = (event.status & 0xE0) == 0x80;
        const bool on = (event.status & 0xF0) == 0x90 && event.data2 != 0;
        if (on) {
            ++cost.offGridNotes;
        }
        // Later than its nearest tick: a note off kept sounding, or an End
        // of Track behind one.
        const bool later = PlacedLater(placed, tick, resolution_, division_);
        if (later && note && !on) {
            ++cost.notesLengthened;
        } else if (later && event.endsTrack) {
            ++cost.eventsPushed;
        }
        const std::int64_t size = error < 0 ? -error : error;
        if (size > largest_) {
            largest_ = size;
            cost.maxError = static_cast<double>(size) / resolution_;
        }
        if (inputTime_) {
            const double shift = shifts_->Ms(track, tick, placed);
            cost.maxErrorMs = std::max(cost.maxErrorMs, shift < 0 ? -shift : shift);
        } else if (size * slowest_ > largestTimed_) {
            // |error| < 2^27 and a tempo < 2^24: the product fits.
            const std::uint32_t tempo = tempos_.At(track, tick);
            if (size * tempo > largestTimed_) {
                largestTimed_ = size * tempo;
                cost.maxErrorMs = TempoMap::Milliseconds(static_cast<double>(size) / resolution_,
                                                         division_, tempo);
            }
        }
        if (!cost.first || tick < cost.first->tick ||
            (tick == cost.first->tick && track < cost.first->track)) {
            cost.first = GridPosition{track, tick};
        }
    }

private:
    std::int32_t division_;
    std::int32_t resolution_;
    const TempoMap& tempos_;
    std::int64_t slowest_;
    std::int64_t largest_ = 0;
    std::int64_t largestTimed_ = 0;
    std::optional<TempoTimeline> inputTime_;
    std::optional<TempoTimeline> roundedTime_;
    std::optional<TimeShifts> shifts_;
};

} // namespace quorvel
