#include "RewriteCheck.h"

#include "ExactPlacer.h"
#include "SmfLayout.h"
#include "StrictReader.h"
#include "TickPlanner.h"

#include <algorithm>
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
        event.delta = 0;
        for (int count = 1;; ++count) {
            if (pos_ >= end_ || count > 4) {
                return std::nullopt;
            }
            const std::uint8_t byte = file_[pos_++];
            event.delta = (event.delta << 7) | (byte & 0x7Fu);
            if (byte < 0x80) {
                break;
            }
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

// The input's events of one track as the planner hands them back, in the
// order they are to be written, a few at a time.
class PlannedTrack {
public:
    PlannedTrack(StrictReader& input, TickPlanner& planner) : input_(input), planner_(planner) {}

    void Start(std::int32_t track) {
        planner_.StartTrack(track);
        over_ = false;
        ready_.clear();
        next_ = 0;
    }

    // The next event to be written, or nothing when the track has no more.
    const PlacedEvent* Next() {
        while (next_ == ready_.size() && !over_) {
            const StrictReader::Step step = input_.Next();
            if (step == StrictReader::Step::Event) {
                over_ = !planner_.Place(input_.Event());
            } else {
                over_ = true;
                if (step == StrictReader::Step::TrackEnd) {
                    planner_.FinishTrack();
                } else {
                    return nullptr;
                }
            }
            const std::span<const PlacedEvent> ready = planner_.Ready();
            ready_.assign(ready.begin(), ready.end());
            next_ = 0;
        }
        return next_ < ready_.size() ? &ready_[next_++] : nullptr;
    }

private:
    StrictReader& input_;
    TickPlanner& planner_;
    std::vector<PlacedEvent> ready_;
    std::size_t next_ = 0;
    bool over_ = false;
};

// A rounded rescale's re-check: the input read strictly once more and placed
// by the planner, so that each written event is held against the event the
// planner put in its place, at its tick.
std::optional<RescaleRefusal> VerifyPlanned(std::span<const std::uint8_t> input,
                                            std::span<const std::uint8_t> written,
                                            std::int32_t resolution, const TempoMap& tempos) {
    RescaleRefusal differs = Differs(resolution);
    StrictReader planned(input);
    StrictReader found(written);
    if (!SameHeader(input, written, resolution) || !planned.ReadHeader() || !found.ReadHeader()) {
        return differs;
    }
    TickPlanner planner(planned.Header().division, resolution, tempos);
    PlannedTrack expected(planned, planner);
    const StrictReader::Step end = found.ForEachTrack([&] {
        const StrictChunk& chunk = found.Chunk();
        differs.track = chunk.track;
        differs.offset = static_cast<std::int64_t>(chunk.headerOffset);
        if (planned.Next() != StrictReader::Step::TrackStart) {
            return false;
        }
        expected.Start(chunk.track);
        std::optional<std::size_t> differsAt;
        const StrictReader::Step step = found.ReadEvents([&](const StrictEvent& b) {
            const PlacedEvent* a = expected.Next();
            if (a == nullptr || a->tick != b.tick || !SameMessage(input, a->event, written, b)) {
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
        return expected.Next() == nullptr && planned.Chunk().track == chunk.track &&
               SameBytes(input, planned.TailStart(), planned.Chunk().dataEnd, written,
                         found.TailStart(), chunk.dataEnd);
    });
    return Verdict(end, found, differs, [&] {
        return planned.Next() == StrictReader::Step::FileEnd &&
               SameBytes(input, planned.TailStart(), input.size(), written, found.TailStart(),
                         written.size());
    });
}

} // namespace

std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact) {
    if (exact) {
        return VerifyScaled(input, written, resolution);
    }
    return VerifyPlanned(input, written, resolution, tempos);
}

} // namespace quorvel
