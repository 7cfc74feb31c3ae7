/*
 * Places a file's events at another resolution, hands the caller those that miss their exact tick,
 * and puts them into words. ForEachMovedEvent reads the file once for its tempos and again event
 * by event: the planner places each event, and whatever it has ready is measured and handed out,
 * after each event and once more at the end of the track. UnchosenMoves can take those moves one
 * by one and turns the ones its choice leaves out into a single refusal.
 */
#include "MovedEvents.h"

#include "TempoShift.h"

#include "NotePairing.h"
#include "NumberText.h"
#include "RescalePlan.h"
#include "RescaleRefusal.h"
#include "Rounding.h"
#include "SmfLayout.h"
#include "TickPlanner.h"
#include "TickRewrite.h"
#include "Timing.h"

#include <array>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

namespace {

// A note on with velocity 0 is a note off in MIDI, so the status alone does not decide.
bool IsNoteOn(const StrictEvent& event) {
    return (event.status & 0xF0) == 0x90 && event.data2 != 0;
}

} // namespace

// moved is called as the events are found, so some may have been handed out before a refusal comes
// back. A caller that wants all or nothing must hold them until this returns.
std::optional<RescaleRefusal>
ForEachMovedEvent(std::span<const std::uint8_t> file, std::int32_t resolution,
                  const std::function<void(const MovedEvent&)>& moved) {
    const auto tempos = ReadTempoMap(file);
    if (const auto* refused = std::get_if<RescaleRefusal>(&tempos)) {
        return *refused;
    }
    const TempoMap& map = std::get<TempoMap>(tempos);
    StrictReader reader(file);
    if (!reader.ReadHeader()) {
        return reader.Refusal();
    }
    const std::int32_t division = reader.Header().division;
    if (!CountsQuarterNotes(division) || resolution < 1 || resolution > kLargestResolution) {
        RescaleRefusal refusal;
        // The division is judged first, so a file in SMPTE frames or with a division of 0 is
        // refused for that even when the resolution is out of range too.
        refusal.kind = Timing{division}.IsSmpte() ? RescaleRefusalKind::SmpteDivision
                       : division == 0            ? RescaleRefusalKind::ZeroDivision
                                                  : RescaleRefusalKind::ResolutionOutOfRange;
        refusal.division = division;
        refusal.resolution = resolution;
        return refusal;
    }
    TickPlanner planner(division, resolution, map);
    // Where tempo events move, an event's error is its move in time.
    std::optional<TempoTimeline> inputTime;
    std::optional<TempoTimeline> roundedTime;
    std::optional<TimeShifts> timeShifts;
    // Set up under the same condition as in CostTally, so that the error listed for an event
    // follows the rule behind the cost's maxErrorMs.
    if (TempoMoves(map, division, resolution)) {
        inputTime.emplace(map, division);
        roundedTime.emplace(RoundedTempoMap(map, division, resolution), resolution);
        timeShifts.emplace(*inputTime, *roundedTime);
    }
    NotePairing pairing(division, resolution);
    std::int32_t track = 0;
    std::optional<RescaleRefusal> stopped;
    std::int64_t previous = 0; // the tick placed before, in the track
    // What the rescale would refuse to write is not listed as moved.
    const auto refuse = [&](RescaleRefusalKind kind, std::int64_t tick) {
        RescaleRefusal refusal;
        refusal.kind = kind;
        refusal.track = track;
        refusal.tick = tick;
        refusal.resolution = resolution;
        stopped = refusal;
        // False travels back through handOut and the reader's callback and ends the reading, while
        // stopped keeps the reason.
        return false;
    };
    const auto handOut = [&] {
        for (const PlacedEvent& placed : planner.Ready()) {
            const StrictEvent& event = placed.event;
            // Tested before unmoved events are skipped, and previous advances for them too: a
            // delta time in the written file runs from the event before it, moved or not.
            if (placed.tick - previous > smf::kLargestQuantity) {
                return refuse(RescaleRefusalKind::DeltaTooLarge, event.tick);
            }
            previous = placed.tick;
            // Asked for every placed event, ahead of the skip below, because the pairing follows
            // the notes of a track through these calls and would miss those that did not move.
            const bool keptShort = pairing.KeptShort(event, placed.tick);
            // Whole numbers keep the test for zero exact. From division 480 to 96, an event at
            // tick 7 placed at 1 gives 1 × 480 - 7 × 96 = -192; its size over 96 is 2 input ticks,
            // and newTick is 5, two before 7.
            const std::int64_t error = placed.tick * division - event.tick * resolution;
            if (error == 0) {
                continue;
            }
            MovedEvent move;
            move.track = track;
            move.event = event;
            move.metaType = event.status == 0xFF ? event.type : 0;
            move.newTick = static_cast<double>(placed.tick) * division / resolution;
            const double ticks = static_cast<double>(error < 0 ? -error : error) / resolution;
            if (const std::uint32_t tempo = map.At(track, event.tick); tempo != 0) {
                const double shift = timeShifts ? timeShifts->Ms(track, event.tick, placed.tick)
                                                : TempoMap::Milliseconds(ticks, division, tempo);
                move.errorMs = shift < 0 ? -shift : shift;
            }
            const bool later = PlacedLater(placed.tick, event.tick, resolution, division);
            // The mask lets through both 0x80 and 0x90, and IsNoteOn then takes out the notes that
            // start, which leaves note offs in either form.
            move.lengthened = later && (event.status & 0xE0) == 0x80 && !IsNoteOn(event);
            move.keptShort = keptShort;
            moved(move);
        }
        return true;
    };
    const StrictReader::Step end = reader.ForEachTrack([&] {
        track = reader.Chunk().track;
        previous = 0;
        planner.StartTrack(track);
        pairing.StartTrack(track);
        const StrictReader::Step step = reader.ReadEvents([&](const StrictEvent& event) {
            if (!planner.Place(event)) {
                return refuse(RescaleRefusalKind::TrackTooLong, event.tick);
            }
            return handOut();
        });
        if (stopped) {
            return false;
        }
        // The planner may still hold events when the track's last one has been read, and
        // FinishTrack releases them. The result of handOut can be ignored here, since a refusal is
        // left in stopped, which the return below reads.
        if (step != StrictReader::Step::Refused) {
            planner.FinishTrack();
            handOut();
        }
        return !stopped;
    });
    // Looked at before the reader's own step: a stop asked for by the callback has its reason
    // here, not in the reader.
    if (stopped) {
        return stopped;
    }
    if (end == StrictReader::Step::Refused) {
        return reader.Refusal();
    }
    return std::nullopt;
}

// Octaves are numbered so that key 60 is C4: 60 % 12 picks C and 60 / 12 - 1 is 4. Key 0 is C-1
// and key 127 is G9.
std::string NoteName(std::uint8_t key) {
    static constexpr std::array<const char*, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

std::string EventWords(const MovedEvent& moved) {
    const StrictEvent& event = moved.event;
    // Channels count from 1 for the reader, though the status byte counts from 0. Statuses from
    // 0xF0 up have no channel, and their words leave this out.
    const std::string channel = " ch " + std::to_string((event.status & 0x0F) + 1);
    switch (event.status & 0xF0) {
    case 0x80:
        return NoteName(event.data1) + channel + " note off";
    case 0x90:
        return NoteName(event.data1) + channel + (event.data2 != 0 ? " note on" : " note off");
    case 0xA0:
        return NoteName(event.data1) + channel + " key pressure";
    case 0xB0:
        return "controller " + std::to_string(event.data1) + channel;
    case 0xC0:
        return "program " + std::to_string(event.data1) + channel;
    case 0xD0:
        return "channel pressure" + channel;
    case 0xE0:
        return "pitch bend" + channel;
    default:
        break;
    }
    if (event.status != 0xFF) {
        return "system exclusive";
    }
    switch (moved.metaType) {
    case 0x01:
        return "text";
    case 0x03:
        return "track name";
    case 0x05:
        return "lyric";
    case 0x06:
        return "marker";
    case 0x2F:
        return "end of track";
    case 0x51:
        return "tempo";
    case 0x58:
        return "time signature";
    case 0x59:
        return "key signature";
    default:
        return "meta event " + Hex(moved.metaType);
    }
}

UnchosenMoves::UnchosenMoves(const MoveChoice& choice, std::int32_t resolution) : choice_(choice) {
    unchosen_.kind = RescaleRefusalKind::MovesUnchosen;
    unchosen_.resolution = resolution;
}

void UnchosenMoves::Add(const MovedEvent& moved) {
    const StrictEvent& event = moved.event;
    if (choice_.Chooses(moved.track, KindOf(event.status, event.type, event.data1, event.data2))) {
        return;
    }
    // Moves come track by track, so the first one met need not be the earliest. After track 0 at
    // tick 960, a move in track 1 at tick 480 takes its place; at equal ticks the lower track
    // wins.
    if (unchosen_.value == 0 || event.tick < unchosen_.tick ||
        (event.tick == unchosen_.tick && moved.track < unchosen_.track)) {
        unchosen_.track = moved.track;
        unchosen_.tick = event.tick;
    }
    // The count also tells whether a position has been stored yet, so it goes up only after the
    // test above has read it.
    ++unchosen_.value;
}

std::optional<RescaleRefusal> UnchosenMoves::Refusal() const {
    if (unchosen_.value == 0) {
        return std::nullopt;
    }
    return unchosen_;
}

} // namespace quorvel
