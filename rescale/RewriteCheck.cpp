#include "RewriteCheck.h"

#include "CostTally.h"
#include "ExactPlacer.h"
#include "NotePairing.h"
#include "Rounding.h"
#include "RoundingCost.h"
#include "SmfLayout.h"
#include "StrictReader.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <tuple>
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
    const std::size_t xData = x.eventOffset + (a[x.eventOffset] >= 0x80 ? 1 : 0);
    const std::size_t yData = y.eventOffset + (b[y.eventOffset] >= 0x80 ? 1 : 0);
    return x.status == y.status && SameBytes(a, xData, x.end, b, yData, y.end);
}

bool IsNote(std::uint8_t status) { return (status & 0xE0) == 0x80; }
std::size_t KeyOf(const StrictEvent& event) {
    return std::size_t{event.status & 0x0Fu} * 128 + event.data1;
}

// The promises a rounded rescale makes, held for one track of the input and
// of the written file read side by side, without the planner that placed it:
// the same messages; each key's note events in their order; each event
// within a tick and a half of its exact place; End of Track last (the strict
// reading of the written file asks that). The figures of the cost are counted
// anew from the two files, for the caller to hold against the report.
//
// A written event is matched with the input's next event when they are the
// same message, as most are; otherwise the input's events are set aside until
// one is, and the written event is looked for among those set aside first,
// oldest first (a note off written after its tick's events was set aside
// just before). One set aside longer than two ticks of the new resolution
// can no longer be within a tick and a half: a difference at once, so that
// no written file can make the matching slow.
class RoundedTrack {
public:
    RoundedTrack(std::span<const std::uint8_t> input, std::span<const std::uint8_t> written,
                 std::int32_t division, std::int32_t resolution, const TempoMap& tempos,
                 RoundingCost& cost)
        : input_(input), written_(written), division_(division), resolution_(resolution),
          cost_(cost), tally_(division, resolution, tempos), pairing_(division, resolution),
          keys_(16 * 128) {}

    void Start(std::int32_t track) {
        track_ = track;
        aside_.clear();
        index_ = 0;
        pairing_.StartTrack(track);
    }

    // The next written event; false when it breaks a promise. next() gives
    // the input's next event, or nothing at the track's end.
    template <class NextInput> bool Written(const StrictEvent& b, NextInput&& next) {
        for (auto held = aside_.begin(); held != aside_.end(); ++held) {
            if (SameMessage(input_, held->event, written_, b)) {
                const Indexed a = *held;
                aside_.erase(held);
                return Matched(a.event, a.index, b);
            }
        }
        for (;;) {
            const StrictEvent* a = next();
            if (a == nullptr) {
                return false;
            }
            const std::int64_t index = index_++;
            if (SameMessage(input_, *a, written_, b)) {
                return Matched(*a, index, b);
            }
            if (!aside_.empty() && Nearest(aside_.front().event.tick) + 2 < b.tick) {
                return false;
            }
            // Made in its place, not copied in from the stack (see the
            // planner's held events).
            Indexed& aside = aside_.emplace_back();
            aside.event = *a;
            aside.index = index;
        }
    }

    // The track's written events are over: so must the input's be.
    bool Over(bool inputOver) const { return inputOver && aside_.empty(); }

private:
    struct Indexed {
        StrictEvent event;
        std::int64_t index = 0; // in the input's track
    };
    // A key's note events as matched: the input's order they must keep.
    struct Key {
        std::int32_t track = 0;
        std::int64_t lastIndex = -1;
    };

    std::int64_t Nearest(std::int64_t tick) const {
        return NearestTick(tick, resolution_, division_);
    }

    bool Matched(const StrictEvent& a, std::int64_t index, const StrictEvent& b) {
        const std::int64_t tick = a.tick;
        // The distance from the exact place, in ticks of both resolutions.
        const std::int64_t error = b.tick * division_ - tick * resolution_;
        if (2 * std::abs(error) > 3 * std::int64_t{division_}) {
            return false;
        }
        if (IsNote(a.status)) {
            Key& key = keys_[KeyOf(a)];
            if (key.track != track_) {
                key = Key{track_, -1};
            }
            if (index <= key.lastIndex) {
                return false;
            }
            key.lastIndex = index;
        }
        if (pairing_.KeptShort(a, b.tick)) {
            ++cost_.notesKeptShort;
        }
        tally_.Add(cost_, track_, a, b.tick);
        return true;
    }

    std::span<const std::uint8_t> input_;
    std::span<const std::uint8_t> written_;
    std::int32_t division_;
    std::int32_t resolution_;
    RoundingCost& cost_;
    CostTally tally_;
    NotePairing pairing_;
    std::int32_t track_ = 0;
    std::int64_t index_ = 0;
    std::deque<Indexed> aside_;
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
        return track.Over(next() == nullptr) && planned.Chunk().track == chunk.track &&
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
