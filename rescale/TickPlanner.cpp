/*
 * Rounds a track's events to new ticks one at a time and hands them back in writing order.
 * StartTrack resets the track's state, Place takes each event in file order, and FinishTrack lets
 * out what still waits. Place and FinishTrack clear ready_ first, so Ready() has to be read after
 * every call. Events pass straight to Emit until a note off is lengthened; that one opens a queue
 * in held_, which later events of the same rounded tick join until Release empties it.
 */
#include "TickPlanner.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace quorvel {

namespace {

constexpr std::size_t kChannels = 16;
constexpr std::size_t kKeys = 128;

bool IsNote(const StrictEvent& event) {
    const std::uint8_t kind = event.status >> 4;
    return kind == 0x8 || kind == 0x9;
}

// A note on with velocity 0 counts as a note off, as MIDI defines it.
bool IsNoteOn(const StrictEvent& event) { return (event.status >> 4) == 0x9 && event.data2 != 0; }

bool IsNoteOff(const StrictEvent& event) { return IsNote(event) && !IsNoteOn(event); }

// Status 0x91 with key 60 gives 1 × 128 + 60 = 188. The index stays within the tables only while
// data1 is below 128.
std::size_t NoteIndex(const StrictEvent& event) {
    return (event.status & 0x0Fu) * kKeys + event.data1;
}

} // namespace

TickPlanner::TickPlanner(std::int32_t division, std::int32_t resolution, const TempoMap& tempos)
    : division_(division), resolution_(resolution),
      // t × resolution × 2 + division must fit: the rounding below forms it.
      tickLimit_((std::numeric_limits<std::int64_t>::max() / 4) /
                 std::max<std::int64_t>({1, division, resolution})),
      tally_(division, resolution, tempos), sounding_(kChannels * kKeys),
      heldOfKey_(kChannels * kKeys) {}

void TickPlanner::StartTrack(std::int32_t track) {
    track_ = track;
    floor_ = 0;
    lastTick_ = 0;
    held_.clear();
    lengthenedHeld_ = 0;
    // A new generation makes every chain in heldOfKey_ stale at once, without touching its
    // entries.
    ++heldGeneration_;
    ready_.clear();
    for (const std::uint16_t key : keysUsed_) {
        sounding_[key] = Sounding{};
    }
    keysUsed_.clear();
}

TickPlanner::Sounding& TickPlanner::SoundingOf(std::size_t key) {
    Sounding& notes = sounding_[key];
    if (!notes.listed) {
        keysUsed_.push_back(static_cast<std::uint16_t>(key));
        notes.listed = true;
    }
    return notes;
}

// Puts the key's waiting note offs back on their rounded tick. They keep their places in held_, so
// Release then emits them in file order with the others.
void TickPlanner::KeepShort(std::size_t key) {
    HeldOfKey& ofKey = heldOfKey_[key];
    if (ofKey.generation != heldGeneration_) {
        return;
    }
    for (std::int32_t at = ofKey.latest; at >= 0;
         at = held_[static_cast<std::size_t>(at)].sameKeyBefore) {
        Held& waiting = held_[static_cast<std::size_t>(at)];
        waiting.lengthened = false;
        waiting.placed.tick = waiting.nearest;
        ++cost_.notesKeptShort;
        --lengthenedHeld_;
    }
    // The chain must end here, or a further event of the key would walk it again and lower
    // lengthenedHeld_ twice.
    ofKey.latest = -1;
}

std::int64_t TickPlanner::Nearest(std::int64_t tick) const {
    return NearestTick(tick, resolution_, division_);
}

bool TickPlanner::Place(const StrictEvent& event) {
    ready_.clear();
    const std::int64_t tick = event.tick;
    if (tick > tickLimit_) {
        return false;
    }
    const std::int64_t nearest = Nearest(tick);
    if (!held_.empty() && nearest > heldTick_) {
        Release();
    }
    if (event.endsTrack) {
        Release();
        // A lengthened note off may already stand one tick past nearest, and End of Track may not
        // come before it.
        Emit({event, std::max(nearest, lastTick_)});
        floor_ = nearest;
        return true;
    }
    std::int64_t placed = nearest;
    bool lengthened = false;
    if (IsNoteOff(event)) {
        Sounding& notes = SoundingOf(NoteIndex(event));
        // floor_ is still the previous event's rounded tick here, so note ons below it can no
        // longer share a tick with this note off.
        if (notes.atTick < floor_) {
            notes.Pass();
        }
        if (notes.passed > 0) {
            // Its note on was placed before floor_, and so before this note off.
            --notes.passed;
        } else if (notes.oldest < notes.at.size()) {
            const NoteOn on = notes.at[notes.oldest++];
            // From 480 to 96, a note from tick 10 to 12 rounds to 2 and 2, so its note off goes to
            // 3. A note without length in the file stays so.
            if (tick > on.tick && nearest == on.placed) {
                placed = nearest + 1;
                lengthened = true;
            }
        }
    } else if (IsNoteOn(event)) {
        Sounding& notes = SoundingOf(NoteIndex(event));
        if (notes.atTick != nearest) {
            notes.Pass();
            notes.atTick = nearest;
        }
        notes.at.push_back({tick, nearest});
    }
    floor_ = nearest;
    // A note off lengthened itself has placed at heldTick_ + 1 and so leaves the key's earlier
    // ones lengthened.
    if (!held_.empty() && placed == heldTick_ && IsNote(event)) {
        KeepShort(NoteIndex(event));
    }
    if (!lengthened && held_.empty()) {
        Emit({event, placed});
        return true;
    }
    if (held_.empty()) {
        heldTick_ = nearest;
    }
    // Made in its place: made on the stack and copied in, its fields were
    // read back in wider pieces than they were written, which the processor
    // cannot forward, and the copy took two fifths of the planner's time
    // (perf).
    const auto index = static_cast<std::int32_t>(held_.size());
    Held& waiting = held_.emplace_back();
    waiting.placed.event = event;
    waiting.placed.tick = placed;
    waiting.nearest = nearest;
    waiting.lengthened = lengthened;
    if (lengthened) {
        HeldOfKey& ofKey = heldOfKey_[NoteIndex(event)];
        if (ofKey.generation != heldGeneration_) {
            ofKey = {heldGeneration_, -1};
        }
        waiting.sameKeyBefore = ofKey.latest;
        ofKey.latest = index;
        ++lengthenedHeld_;
    }
    // KeepShort may have taken back the last lengthened note off; nothing is then left to wait
    // for.
    if (lengthenedHeld_ == 0) {
        Release();
    }
    return true;
}

void TickPlanner::FinishTrack() {
    ready_.clear();
    Release();
}

// Two passes give ascending ticks: first the events at heldTick_, then the note offs one tick
// later, each group in file order.
void TickPlanner::Release() {
    for (const Held& waiting : held_) {
        if (!waiting.lengthened) {
            Emit(waiting.placed);
        }
    }
    for (const Held& waiting : held_) {
        if (waiting.lengthened) {
            Emit(waiting.placed);
        }
    }
    held_.clear();
    lengthenedHeld_ = 0;
    ++heldGeneration_;
}

// Costs are counted only here, once a tick is final, because KeepShort may still change a held
// one.
void TickPlanner::Emit(const PlacedEvent& placed) {
    ready_.push_back(placed);
    lastTick_ = std::max(lastTick_, placed.tick);
    tally_.Add(cost_, track_, placed.event, placed.tick);
}

} // namespace quorvel
