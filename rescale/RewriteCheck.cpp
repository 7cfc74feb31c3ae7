#include "RewriteCheck.h"

#include "ExactPlacer.h"
#include "RoundingCost.h"
#include "SmfLayout.h"
#include "StrictReader.h"
#include "TempoShift.h"
#include "TickRewrite.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

namespace {

using smf::kChunkHeaderSize;
using smf::kDivisionOffset;
using smf::kHeaderSize;

bool SameBytes(std::span<const std::uint8_t> a, std::size_t aFrom, std::size_t aTo,
               std::span<const std::uint8_t> b, std::size_t bFrom, std::size_t bTo) {
    if (aTo - aFrom != bTo - bFrom) {
        return false;
    }
    // An event is a few bytes: compared in place, not through a call.
    for (std::size_t i = 0; i < aTo - aFrom; ++i) {
        if (a[aFrom + i] != b[bFrom + i]) {
            return false;
        }
    }
    return true;
}

// The input, walked beside the written file as that is read strictly: the
// written file says where each event ends, and the input must hold the same
// bytes there, each after a delta time of its own. The input was read
// strictly when it was rewritten; reading it strictly once more would only
// find the same events at a quarter of the re-check's cost. Every read is
// bounds-checked; anything that does not match is a difference.
class InputBeside {
public:
    explicit InputBeside(std::span<const std::uint8_t> input) : file_(input) {}

    bool StartTrack() {
        if (!smf::IsTrackChunkAt(file_, pos_)) {
            return false;
        }
        const std::uint32_t length = smf::BigEndian32(file_, pos_ + 4);
        pos_ += kChunkHeaderSize;
        if (length > file_.size() - pos_) {
            return false;
        }
        end_ = pos_ + length;
        tick_ = 0;
        return true;
    }

    // The next event of the track, holding the bytes of written's event:
    // its delta time and its tick in the input, with written's status and
    // data, as the planner takes it. Nothing when they differ.
    std::optional<StrictEvent> Event(std::span<const std::uint8_t> written,
                                     const StrictEvent& found) {
        StrictEvent event = found;
        if (smf::ReadQuantity(file_.first(end_), pos_, event.delta) != smf::QuantityRead::Whole) {
            return std::nullopt;
        }
        if (!SameBytes(file_, pos_, std::min(end_, pos_ + (found.end - found.eventOffset)), written,
                       found.eventOffset, found.end)) {
            return std::nullopt;
        }
        pos_ += found.end - found.eventOffset;
        tick_ += event.delta;
        event.tick = tick_;
        return event;
    }

    // The bytes after the track's events, up to its chunk's end.
    bool EndTrack(std::span<const std::uint8_t> written, std::size_t from, std::size_t to) {
        const bool same = SameBytes(file_, pos_, end_, written, from, to);
        pos_ = end_;
        return same;
    }

    // The bytes after the last track.
    bool EndFile(std::span<const std::uint8_t> written, std::size_t from) const {
        return SameBytes(file_, pos_, file_.size(), written, from, written.size());
    }

private:
    std::span<const std::uint8_t> file_;
    std::size_t pos_ = kHeaderSize;
    std::size_t end_ = kHeaderSize;
    std::int64_t tick_ = 0;
};

// One track's events as written, each against the input's event beside it,
// with an exact rescale's delta times compared by their products. A
// function of its own, working on copies of the input's place and of the
// placer: the re-check of a 9 MiB file in memory took 16.6 ms and takes
// 12.2 ms so (medians of 31).
[[gnu::noinline]] StrictReader::Step VerifyEvents(StrictReader& found, InputBeside& plannedRef,
                                                  ExactPlacer placer,
                                                  std::span<const std::uint8_t> written,
                                                  std::optional<std::size_t>& differsAt) {
    InputBeside planned = plannedRef;
    const StrictReader::Step step = found.ReadEvents([&](const StrictEvent& b) {
        const std::optional<StrictEvent> a = planned.Event(written, b);
        const bool same = a && placer.Scales(a->delta, b.delta);
        if (!same) {
            differsAt = b.deltaOffset;
        }
        return same;
    });
    plannedRef = planned;
    return step;
}

// How a re-check's loop over the written file's tracks ended, as its answer:
// at the file's end, nothing when the bytes after the last track are the
// same too (sameTail, asked only then); where the written file was refused,
// where it was; where a track stopped the loop, what that track said.
template <class SameTail>
std::optional<RescaleRefusal> Verdict(StrictReader::Step end, const StrictReader& found,
                                      RescaleRefusal differs, SameTail sameTail) {
    switch (end) {
    case StrictReader::Step::FileEnd:
        if (!sameTail()) {
            differs.track = 0;
            differs.offset = static_cast<std::int64_t>(found.TailStart());
            return differs;
        }
        return std::nullopt;
    case StrictReader::Step::Refused:
        differs.track = found.Chunk().track;
        differs.offset = found.Refusal().offset;
        return differs;
    default: // a track stopped the loop, and said why
        return differs;
    }
}

RescaleRefusal Differs(std::int32_t resolution) {
    RescaleRefusal differs;
    differs.kind = RescaleRefusalKind::WrittenFileDiffers;
    differs.resolution = resolution;
    return differs;
}

// The same header but the division, which is resolution.
bool SameHeader(std::span<const std::uint8_t> input, std::span<const std::uint8_t> written,
                std::int32_t resolution) {
    return input.size() >= kHeaderSize && written.size() >= kHeaderSize &&
           SameBytes(input, 0, kDivisionOffset, written, 0, kDivisionOffset) &&
           smf::BigEndian16(written, kDivisionOffset) == resolution;
}

std::optional<RescaleRefusal> VerifyScaled(std::span<const std::uint8_t> input,
                                           std::span<const std::uint8_t> written,
                                           std::int32_t resolution) {
    RescaleRefusal differs = Differs(resolution);
    if (!SameHeader(input, written, resolution)) {
        return differs;
    }
    const std::int32_t division = smf::BigEndian16(input, kDivisionOffset);
    const ExactPlacer placer(division, resolution);
    InputBeside planned(input);
    StrictReader found(written);
    const StrictReader::Step end = found.ForEachTrack([&] {
        const StrictChunk& chunk = found.Chunk();
        differs.track = chunk.track;
        if (!planned.StartTrack()) {
            differs.offset = static_cast<std::int64_t>(chunk.headerOffset);
            return false;
        }
        std::optional<std::size_t> differsAt;
        const StrictReader::Step step = VerifyEvents(found, planned, placer, written, differsAt);
        if (differsAt) {
            differs.offset = static_cast<std::int64_t>(*differsAt);
            return false;
        }
        // A refusal ends the loop at its next step.
        if (step != StrictReader::Step::Refused &&
            !planned.EndTrack(written, found.TailStart(), chunk.dataEnd)) {
            differs.offset = static_cast<std::int64_t>(found.TailStart());
            return false;
        }
        return true;
    });
    return Verdict(end, found, differs,
                   [&] { return planned.EndFile(written, found.TailStart()); });
}

// Whether two events are the same message, whether or not each carries its
// status byte: a written event may carry one its input left to running
// status, or the other way round, once the planner has changed their order.
bool SameMessage(std::span<const std::uint8_t> a, const StrictEvent& x,
                 std::span<const std::uint8_t> b, const StrictEvent& y) {
    const std::size_t xData = x.eventOffset + (x.ownStatus ? 1 : 0);
    const std::size_t yData = y.eventOffset + (y.ownStatus ? 1 : 0);
    return x.status == y.status && SameBytes(a, xData, x.end, b, yData, y.end);
}

bool IsNote(std::uint8_t status) { return (status & 0xE0) == 0x80; }
bool IsNoteOn(const StrictEvent& event) {
    return (event.status & 0xF0) == 0x90 && event.data2 != 0;
}
std::size_t KeyOf(const StrictEvent& event) {
    return std::size_t{event.status & 0x0Fu} * 128 + event.data1;
}

// The rounding rule, held for one track of the input and of the written file
// read side by side, by code of its own: the planner's word is taken for
// nothing, so that a planner that breaks the rule in any way is a refusal.
//
// The rule: each event at the nearest tick of the new resolution, a tie to
// the later one; a note off whose note on (its channel and key's oldest
// sounding in the track) began earlier and lands on the same tick one tick
// later instead, unless a note event of its key that stays put follows it
// on that tick, where it stays short; End of Track last, behind whatever was
// put after it; and within a tick, the events in the input's order. The
// written order is then the input's, stably ordered by the new ticks.
//
// The input's next event is matched with each written event. A note off that
// could be lengthened (a candidate) and is not written where it is due is
// taken as lengthened, and waits for the next tick, where it must come first;
// whether it had to be is settled by its key's later events on the tick. Each
// written event costs a constant: nothing is searched.
class RoundedTrack {
public:
    RoundedTrack(std::span<const std::uint8_t> input, std::span<const std::uint8_t> written,
                 std::int32_t division, std::int32_t resolution, const TempoMap& tempos,
                 RoundingCost& cost)
        : input_(input), written_(written), division_(division), resolution_(resolution),
          // t × resolution × 2 + division must fit, as the rounding forms it.
          tickLimit_((std::numeric_limits<std::int64_t>::max() / 4) /
                     std::max<std::int64_t>({1, division, resolution})),
          tempos_(tempos), slowest_(tempos.Slowest()), cost_(cost), keys_(16 * 128) {
        // Where tempo events move, an event's error is its move in time: the
        // written file's own tempo events give its times.
        if (TempoMoves(tempos, division, resolution)) {
            if (auto found = ReadTempoMap(written); std::holds_alternative<TempoMap>(found)) {
                inputTime_.emplace(tempos, division);
                writtenTime_.emplace(std::move(std::get<TempoMap>(found)), resolution);
                shifts_.emplace(*inputTime_, *writtenTime_);
            }
        }
    }

    void Start(std::int32_t track) {
        track_ = track;
        peeked_ = nullptr;
        inputOver_ = false;
        waiting_.clear();
        waitingAt_ = 0;
        tick_ = -1;
        owing_.clear();
        lastPlaced_ = 0;
    }

    // The next written event; false when it breaks the rule. next() gives the
    // input's next event, or nothing at the track's end.
    template <class NextInput> bool Written(const StrictEvent& b, NextInput&& next) {
        if (b.tick > tickLimit_) {
            return false;
        }
        for (;;) {
            if (peeked_ == nullptr && !inputOver_) {
                peeked_ = next();
                inputOver_ = peeked_ == nullptr;
                if (peeked_ != nullptr && !Classify(*peeked_)) {
                    return false;
                }
            }
            const StrictEvent* a = peeked_;
            // The lengthened note offs of the tick before go first at theirs.
            if (!waiting_.empty() && (a == nullptr || a->endsTrack || nearest_ > waitingAt_)) {
                const StrictEvent& due = waiting_.front();
                if (b.tick != waitingAt_ + 1 || !SameMessage(input_, due, written_, b)) {
                    return false;
                }
                ++cost_.notesLengthened;
                Count(due, b.tick);
                waiting_.pop_front();
                return true;
            }
            if (a == nullptr) {
                return false;
            }
            const bool due = SameMessage(input_, *a, written_, b);
            if (a->endsTrack) {
                if (!due || b.tick != std::max(nearest_, lastPlaced_)) {
                    return false;
                }
                if (b.tick > nearest_) {
                    ++cost_.eventsPushed;
                }
                return Take(*a, b.tick);
            }
            if (due && b.tick == nearest_) {
                if (IsNote(a->status) && !Stays(KeyOf(*a), candidate_)) {
                    return false;
                }
                return Take(*a, b.tick);
            }
            if (!candidate_) {
                return false;
            }
            Lengthen(KeyOf(*a));
            // Made in its place, not copied in from the stack (see the
            // planner's held events).
            StrictEvent& waiting = waiting_.emplace_back();
            waiting = *a;
            waitingAt_ = nearest_;
            peeked_ = nullptr;
        }
    }

    // The track's written events are over: so must the input's be, and every
    // note off left short must have had a reason to.
    template <class NextInput> bool Over(NextInput&& next) {
        if (peeked_ == nullptr && !inputOver_) {
            peeked_ = next();
            inputOver_ = peeked_ == nullptr;
        }
        return peeked_ == nullptr && waiting_.empty() && Settled();
    }

private:
    // A channel and key in the track: the note ons sounding, first in, first
    // out (of those older than the latest tick they began on only their
    // number, as no note off can land on their tick any more), and on the
    // current tick, the note offs left short that a later note event of the
    // key must justify, and whether one was lengthened, after which none may
    // come.
    struct Key {
        std::int32_t track = 0;
        std::int64_t older = 0;
        std::vector<std::int64_t> ons; // ticks in the input, all near onsAt
        std::size_t oldest = 0;
        std::int64_t onsAt = -1;
        std::int64_t tick = -1; // of owed and lengthened
        std::int64_t owed = 0;
        bool lengthened = false;
    };

    Key& KeyState(std::size_t index) {
        Key& key = keys_[index];
        if (key.track != track_) {
            key = Key{};
            key.track = track_;
        }
        if (key.tick != tick_) {
            key.tick = tick_;
            key.owed = 0;
            key.lengthened = false;
        }
        return key;
    }

    // The nearest tick by the residue of tick × resolution in the division.
    std::int64_t Nearest(std::int64_t tick) const {
        const std::int64_t scaled = tick * resolution_;
        const std::int64_t below = scaled / division_;
        return 2 * (scaled % division_) >= division_ ? below + 1 : below;
    }

    // The input's next event, read once: its nearest tick, whether it is a
    // candidate, and the tick it closes when it begins another.
    bool Classify(const StrictEvent& a) {
        if (a.tick > tickLimit_) {
            return false;
        }
        nearest_ = Nearest(a.tick);
        candidate_ = false;
        if (nearest_ != tick_ || a.endsTrack) {
            if (!Settled()) {
                return false;
            }
            tick_ = nearest_;
        }
        if (!IsNote(a.status)) {
            return true;
        }
        Key& key = KeyState(KeyOf(a));
        if (IsNoteOn(a)) {
            if (key.onsAt != nearest_) {
                key.older += static_cast<std::int64_t>(key.ons.size() - key.oldest);
                key.ons.clear();
                key.oldest = 0;
                key.onsAt = nearest_;
            }
            key.ons.push_back(a.tick);
            return true;
        }
        // First in, first out: those begun on an earlier tick before those
        // on this one, which alone can land with it.
        if (key.older > 0) {
            --key.older;
        } else if (key.oldest < key.ons.size()) {
            const std::int64_t on = key.ons[key.oldest++];
            candidate_ = key.onsAt == nearest_ && on < a.tick;
        }
        return true;
    }

    // A note event of key written on its nearest tick: a candidate left short
    // owes a later one; any other justifies those owed, and may not follow
    // one lengthened.
    bool Stays(std::size_t index, bool candidate) {
        Key& key = KeyState(index);
        if (candidate) {
            if (key.owed++ == 0) {
                owing_.push_back(static_cast<std::uint16_t>(index));
            }
            ++cost_.notesKeptShort;
            return true;
        }
        key.owed = 0;
        return !key.lengthened;
    }

    void Lengthen(std::size_t index) { KeyState(index).lengthened = true; }

    // Whether each note off left short on the current tick was justified.
    bool Settled() {
        for (const std::uint16_t index : owing_) {
            const Key& key = keys_[index];
            if (key.track == track_ && key.tick == tick_ && key.owed > 0) {
                return false;
            }
        }
        owing_.clear();
        return true;
    }

    bool Take(const StrictEvent& a, std::int64_t placed) {
        Count(a, placed);
        peeked_ = nullptr;
        return true;
    }

    // The report's figures, from each event's place in both files.
    void Count(const StrictEvent& a, std::int64_t placed) {
        lastPlaced_ = std::max(lastPlaced_, placed);
        ++cost_.events;
        const std::int64_t error = placed * division_ - a.tick * resolution_;
        if (error == 0) {
            return;
        }
        ++cost_.offGrid;
        ++cost_.offGridByKind[IndexOf(KindOf(a.status, a.type, a.data1, a.data2))];
        if (IsNoteOn(a)) {
            ++cost_.offGridNotes;
        }
        const std::int64_t size = std::abs(error);
        if (size > largest_) {
            largest_ = size;
            cost_.maxError = static_cast<double>(size) / resolution_;
        }
        if (inputTime_) {
            const double shift = shifts_->Ms(track_, a.tick, placed);
            cost_.maxErrorMs = std::max(cost_.maxErrorMs, shift < 0 ? -shift : shift);
        } else if (size * slowest_ > largestTimed_) {
            // |error| < 2^27 and a tempo < 2^24: the product fits.
            const std::uint32_t tempo = tempos_.At(track_, a.tick);
            if (size * tempo > largestTimed_) {
                largestTimed_ = size * tempo;
                cost_.maxErrorMs = TempoMap::Milliseconds(static_cast<double>(size) / resolution_,
                                                          division_, tempo);
            }
        }
        if (!cost_.first || a.tick < cost_.first->tick ||
            (a.tick == cost_.first->tick && track_ < cost_.first->track)) {
            cost_.first = GridPosition{track_, a.tick};
        }
    }

    std::span<const std::uint8_t> input_;
    std::span<const std::uint8_t> written_;
    std::int32_t division_;
    std::int32_t resolution_;
    std::int64_t tickLimit_;
    const TempoMap& tempos_;
    std::int64_t slowest_;
    std::optional<TempoTimeline> inputTime_;
    std::optional<TempoTimeline> writtenTime_;
    std::optional<TimeShifts> shifts_;
    RoundingCost& cost_;
    std::int64_t largest_ = 0;
    std::int64_t largestTimed_ = 0;
    std::int32_t track_ = 0;
    const StrictEvent* peeked_ = nullptr;
    bool inputOver_ = false;
    std::int64_t nearest_ = 0; // of the event peeked
    bool candidate_ = false;   // the event peeked is a note off that could be lengthened
    std::int64_t tick_ = -1;   // the nearest tick of the latest input event
    std::deque<StrictEvent> waiting_;
    std::int64_t waitingAt_ = 0;
    std::int64_t lastPlaced_ = 0;
    std::vector<std::uint16_t> owing_;
    std::vector<Key> keys_;
};

// A rounded rescale's re-check: the promises held for every track, and the
// figures counted from the two files the same as those reported.
std::optional<RescaleRefusal> VerifyRounded(std::span<const std::uint8_t> input,
                                            std::span<const std::uint8_t> written,
                                            std::int32_t resolution, const TempoMap& tempos,
                                            const RoundingCost& reported) {
    RescaleRefusal differs = Differs(resolution);
    StrictReader planned(input);
    StrictReader found(written);
    if (!SameHeader(input, written, resolution) || !planned.ReadHeader() || !found.ReadHeader()) {
        return differs;
    }
    RoundingCost cost;
    RoundedTrack track(input, written, planned.Header().division, resolution, tempos, cost);
    const StrictReader::Step end = found.ForEachTrack([&] {
        const StrictChunk& chunk = found.Chunk();
        differs.track = chunk.track;
        differs.offset = static_cast<std::int64_t>(chunk.headerOffset);
        if (planned.Next() != StrictReader::Step::TrackStart) {
            return false;
        }
        track.Start(chunk.track);
        bool inputOver = false;
        const auto next = [&]() -> const StrictEvent* {
            if (inputOver) {
                return nullptr;
            }
            if (planned.Next() == StrictReader::Step::Event) {
                return &planned.Event();
            }
            inputOver = true;
            return nullptr;
        };
        std::optional<std::size_t> differsAt;
        const StrictReader::Step step = found.ReadEvents([&](const StrictEvent& b) {
            if (!track.Written(b, next)) {
                differsAt = b.deltaOffset;
                return false;
            }
            return true;
        });
        if (differsAt) {
            differs.offset = static_cast<std::int64_t>(*differsAt);
            return false;
        }
        // A refusal ends the loop at its next step.
        if (step == StrictReader::Step::Refused) {
            return true;
        }
        differs.offset = static_cast<std::int64_t>(found.TailStart());
        return track.Over(next) && planned.Chunk().track == chunk.track &&
               SameBytes(input, planned.TailStart(), planned.Chunk().dataEnd, written,
                         found.TailStart(), chunk.dataEnd);
    });
    if (auto verdict = Verdict(end, found, differs, [&] {
            return planned.Next() == StrictReader::Step::FileEnd &&
                   SameBytes(input, planned.TailStart(), input.size(), written, found.TailStart(),
                             written.size());
        })) {
        return verdict;
    }
    cost.tempoZero = tempos.HasTempo(0) && !cost.Exact();
    if (cost != reported) {
        differs.track = 0;
        differs.offset = 0;
        return differs;
    }
    return std::nullopt;
}

} // namespace

std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact, const RoundingCost& reported) {
    if (exact) {
        return VerifyScaled(input, written, resolution);
    }
    return VerifyRounded(input, written, resolution, tempos, reported);
}

} // namespace quorvel
