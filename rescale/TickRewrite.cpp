#include "TickRewrite.h"

#include "ExactPlacer.h"
#include "SmfLayout.h"
#include "StrictReader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace quorvel {

namespace {

using smf::kChunkHeaderSize;
using smf::kDivisionOffset;
using smf::kHeaderSize;
constexpr std::int64_t kLargestQuantity = 0x0FFFFFFF;
constexpr std::size_t kQuantityBytes = 4;

// The rewritten file as it is written: bytes with a write position, the
// buffer grown only when full and never cleared. The hot loop holds the
// position as a Cursor in its locals: a position kept in the writer itself
// would be read again after every byte stored, since a byte store may alias
// anything whose address has escaped, and the buffer's growth lets it
// escape.
class ByteWriter {
public:
    struct Cursor {
        std::uint8_t* at = nullptr;
        std::uint8_t* end = nullptr;
    };

    explicit ByteWriter(std::size_t capacity) { bytes_.resize(capacity); }

    Cursor Open() { return {bytes_.data() + size_, bytes_.data() + bytes_.size()}; }
    void Close(Cursor cursor) { size_ = static_cast<std::size_t>(cursor.at - bytes_.data()); }

    // A cursor with room for count bytes at its position.
    Cursor Room(Cursor cursor, std::size_t count) {
        if (static_cast<std::size_t>(cursor.end - cursor.at) >= count) {
            return cursor;
        }
        return Grow(cursor, count);
    }

    std::size_t Size() const { return size_; }
    std::uint8_t& At(std::size_t at) { return bytes_[at]; }

    void Append(std::span<const std::uint8_t> file, std::size_t from, std::size_t to) {
        Cursor cursor = Room(Open(), to - from);
        cursor.at = Copy(cursor.at, file, from, to);
        Close(cursor);
    }

    // The shortest variable-length quantity for value (at most 0x0FFFFFFF),
    // at `at`, which has room for four bytes; returns the position after it.
    static std::uint8_t* Quantity(std::uint8_t* at, std::uint32_t value) {
        // Most delta times take one byte (the 9 MiB file's rewrite: 11.7 ms
        // without this, 10.8 ms with it).
        if (value < 0x80) {
            *at = static_cast<std::uint8_t>(value);
            return at + 1;
        }
        std::size_t count = 1;
        for (std::uint32_t rest = value >> 7; rest != 0; rest >>= 7) {
            ++count;
        }
        for (std::size_t i = count; i-- > 0; value >>= 7) {
            at[i] = static_cast<std::uint8_t>((value & 0x7F) | (i + 1 < count ? 0x80 : 0));
        }
        return at + count;
    }

    // The file's bytes from `from` up to `to`, at `at`, which has room for
    // them; returns the position after them.
    static std::uint8_t* Copy(std::uint8_t* at, std::span<const std::uint8_t> file,
                              std::size_t from, std::size_t to) {
        const std::size_t count = to - from;
        // A channel message is one to three bytes: copied in place, not
        // through a call (which a loop would be compiled into).
        if (count <= 3) {
            if (count > 0) {
                at[0] = file[from];
            }
            if (count > 1) {
                at[1] = file[from + 1];
            }
            if (count > 2) {
                at[2] = file[from + 2];
            }
        } else {
            std::memcpy(at, file.data() + from, count);
        }
        return at + count;
    }

    // Out of the loop's way: the growth's code, inlined into it, took the
    // registers the loop keeps its values in (the rewrite of a 9 MiB file in
    // memory: 15.1 ms with it inlined, 13.1 ms without).
    [[gnu::noinline]] Cursor Grow(Cursor cursor, std::size_t count) {
        Close(cursor);
        bytes_.resize(std::max(bytes_.size() * 2, size_ + count));
        return Open();
    }

    FileImage Take() {
        bytes_.resize(size_);
        return std::move(bytes_);
    }

private:
    FileImage bytes_;
    std::size_t size_ = 0;
};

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

RescaleRefusal Refusal(RescaleRefusalKind kind, std::int32_t track, std::int64_t tick,
                       std::int32_t resolution) {
    RescaleRefusal refusal;
    refusal.kind = kind;
    refusal.track = track;
    refusal.tick = tick;
    refusal.resolution = resolution;
    return refusal;
}

} // namespace

std::variant<TempoMap, RescaleRefusal> ReadTempoMap(std::span<const std::uint8_t> file) {
    StrictReader reader(file);
    std::optional<TempoMap> tempos;
    for (StrictReader::Step step = reader.Next();; step = reader.Next()) {
        switch (step) {
        case StrictReader::Step::TrackStart: {
            if (!tempos) {
                tempos.emplace(reader.Header().format == 2);
            }
            const std::int32_t track = reader.Chunk().track;
            step = reader.ReadEvents([&](const StrictEvent& event) {
                if (event.setsTempo) {
                    tempos->Add(track, event.tick, event.tempo);
                }
                return true;
            });
            if (step == StrictReader::Step::Refused) {
                return reader.Refusal();
            }
            break;
        }
        case StrictReader::Step::Event:
        case StrictReader::Step::TrackEnd:
            break;
        case StrictReader::Step::FileEnd:
            return tempos ? std::move(*tempos) : TempoMap();
        case StrictReader::Step::Refused:
            return reader.Refusal();
        }
    }
}

namespace {

// Answers for a placer that found the resolution not exact after all.
struct NotExact {};

// Why a track's events stopped, kept small: what a refusal holds is made
// after the loop, out of its way.
enum class Stop { No, NotPlaced, DeltaTooLarge };

struct EventsRewritten {
    StrictReader::Step step;
    Stop stop = Stop::No;
    std::int64_t stopTick = 0;
};

// One track's events, placed and written. A function of its own, kept apart
// from its caller, so that the loop's values have the registers to
// themselves: 6 % fewer instructions for the rescale than inlined.
template <class Placer>
[[gnu::noinline]] EventsRewritten RewriteEvents(StrictReader& reader, Placer& planner,
                                                ByteWriter& out, std::span<const std::uint8_t> file,
                                                bool rewrite) {
    EventsRewritten done;
    std::int64_t previous = 0;
    ByteWriter::Cursor cursor = out.Open();
    done.step = reader.ReadEvents([&](const StrictEvent& event) {
        const std::optional<std::int64_t> placed = planner.Place(event);
        const std::int64_t delta = placed ? *placed - previous : 0;
        if (!placed || delta > kLargestQuantity) {
            done.stop = placed ? Stop::DeltaTooLarge : Stop::NotPlaced;
            done.stopTick = event.tick;
            return false;
        }
        previous = *placed;
        if (rewrite) {
            cursor = out.Room(cursor, kQuantityBytes + (event.end - event.eventOffset));
            cursor.at = ByteWriter::Quantity(cursor.at, static_cast<std::uint32_t>(delta));
            cursor.at = ByteWriter::Copy(cursor.at, file, event.eventOffset, event.end);
        }
        return true;
    });
    out.Close(cursor);
    return done;
}

// The same for an exact rescale, in a loop of its own: each delta time
// divided and multiplied as ExactPlacer would place it, with the divisor,
// the multiplier and the count in registers and no tick carried from event
// to event; compiled once for writing and once for the estimate. The exact
// rewrite of a 9 MiB one-track file in memory took 12.5 ms through
// RewriteEvents and takes 11.7 ms so (medians of 31). Held against the
// planner's general form in tests/RescaleTest.cpp.
template <bool kRewrite>
[[gnu::noinline]] EventsRewritten ScaleEvents(StrictReader& reader, ExactPlacer& placer,
                                              ByteWriter& out, std::span<const std::uint8_t> file) {
    const std::uint32_t down = placer.Down();
    const std::uint64_t up = placer.Up();
    EventsRewritten done;
    std::int64_t events = 0;
    ByteWriter::Cursor cursor = out.Open();
    done.step = reader.ReadEvents([&](const StrictEvent& event) {
        const std::uint32_t whole = event.delta / down;
        const std::uint64_t delta = whole * up;
        if (whole * down != event.delta || delta > kLargestQuantity) {
            done.stop = whole * down != event.delta ? Stop::NotPlaced : Stop::DeltaTooLarge;
            done.stopTick = event.tick;
            return false;
        }
        ++events;
        if constexpr (kRewrite) {
            cursor = out.Room(cursor, kQuantityBytes + (event.end - event.eventOffset));
            cursor.at = ByteWriter::Quantity(cursor.at, static_cast<std::uint32_t>(delta));
            cursor.at = ByteWriter::Copy(cursor.at, file, event.eventOffset, event.end);
        }
        return true;
    });
    out.Close(cursor);
    placer.AddEvents(events);
    return done;
}

template <class Placer, class MakePlacer>
std::variant<Rewritten, RescaleRefusal, NotExact> RewriteWith(std::span<const std::uint8_t> file,
                                                              std::int32_t resolution, bool write,
                                                              MakePlacer makePlacer) {
    StrictReader reader(file);
    Rewritten result;
    // Room for the input, and for the three bytes more than a delta time
    // that an event asks room for: a file that does not grow is written
    // without growing the buffer to twice its size. A finer resolution may
    // grow it further.
    ByteWriter out(write ? file.size() + kQuantityBytes : 0);
    StrictReader::Step step = reader.Next();
    if (step == StrictReader::Step::Refused) {
        return reader.Refusal();
    }
    // The header was read by the first step.
    const std::int32_t division = reader.Header().division;
    Placer planner = makePlacer(division);
    // At the file's own division the bytes are copied whole instead.
    const bool rewrite = write && resolution != division;
    if (rewrite) {
        out.Append(file, 0, kHeaderSize);
        out.At(kDivisionOffset) = static_cast<std::uint8_t>(resolution >> 8);
        out.At(kDivisionOffset + 1) = static_cast<std::uint8_t>(resolution);
    }
    for (;; step = reader.Next()) {
        const StrictChunk& chunk = reader.Chunk();
        switch (step) {
        case StrictReader::Step::TrackStart: {
            planner.StartTrack(chunk.track);
            ++result.tracks;
            std::size_t lengthField = 0;
            if (rewrite) {
                out.Append(file, chunk.headerOffset, chunk.dataStart);
                lengthField = out.Size() - 4;
            }
            EventsRewritten done;
            if constexpr (std::is_same_v<Placer, ExactPlacer>) {
                done = rewrite ? ScaleEvents<true>(reader, planner, out, file)
                               : ScaleEvents<false>(reader, planner, out, file);
            } else {
                done = RewriteEvents(reader, planner, out, file, rewrite);
            }
            step = done.step;
            const auto stop = done.stop;
            const std::int64_t stopTick = done.stopTick;
            if (stop == Stop::NotPlaced) {
                if constexpr (std::is_same_v<Placer, ExactPlacer>) {
                    return NotExact{};
                } else {
                    return Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, stopTick,
                                   resolution);
                }
            }
            if (stop == Stop::DeltaTooLarge) {
                return Refusal(RescaleRefusalKind::DeltaTooLarge, chunk.track, stopTick,
                               resolution);
            }
            if (step == StrictReader::Step::Refused) {
                return reader.Refusal();
            }
            if (rewrite) {
                out.Append(file, reader.TailStart(), chunk.dataEnd);
                const std::size_t length = out.Size() - lengthField - 4;
                if (length > 0xFFFFFFFFu) {
                    return Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, 0, resolution);
                }
                for (int shift = 24; shift >= 0; shift -= 8) {
                    out.At(lengthField++) = static_cast<std::uint8_t>(length >> shift);
                }
            }
            break;
        }
        case StrictReader::Step::Event:
        case StrictReader::Step::TrackEnd:
            break;
        case StrictReader::Step::FileEnd:
            if (rewrite) {
                out.Append(file, reader.TailStart(), file.size());
            } else if (write) {
                out.Append(file, 0, file.size());
            }
            result.image = out.Take();
            result.cost = planner.Cost();
            return result;
        case StrictReader::Step::Refused:
            return reader.Refusal();
        }
    }
}

} // namespace

std::variant<Rewritten, RescaleRefusal> RewriteAtResolution(std::span<const std::uint8_t> file,
                                                            std::int32_t resolution,
                                                            const TempoMap& tempos, bool write,
                                                            bool exact) {
    if (exact) {
        auto rewritten =
            RewriteWith<ExactPlacer>(file, resolution, write, [resolution](std::int32_t division) {
                return ExactPlacer(division, resolution);
            });
        if (auto* done = std::get_if<Rewritten>(&rewritten)) {
            done->scaledExactly = true;
            return std::move(*done);
        }
        if (auto* refusal = std::get_if<RescaleRefusal>(&rewritten)) {
            return std::move(*refusal);
        }
    }
    auto rewritten = RewriteWith<TickPlanner>(file, resolution, write, [&](std::int32_t division) {
        return TickPlanner(division, resolution, tempos);
    });
    if (auto* done = std::get_if<Rewritten>(&rewritten)) {
        return std::move(*done);
    }
    return std::move(std::get<RescaleRefusal>(rewritten));
}

namespace {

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

// One track's events as written, each against the input's event beside it
// and where the placer puts it; where the first that differs starts, if one
// does. A function of its own, as RewriteEvents is, working on copies of the
// input's place and of a placer that is a plain value, and an exact rescale's
// delta times compared by their products instead of placed: the re-check of
// a 9 MiB file in memory took 16.6 ms and takes 12.2 ms (medians of 31).
template <class Placer>
[[gnu::noinline]] StrictReader::Step
VerifyEvents(StrictReader& found, InputBeside& plannedRef, Placer& plannerRef,
             std::span<const std::uint8_t> written, std::optional<std::size_t>& differsAt) {
    InputBeside planned = plannedRef;
    std::conditional_t<std::is_trivially_copyable_v<Placer>, Placer, Placer&> planner = plannerRef;
    const StrictReader::Step step = found.ReadEvents([&](const StrictEvent& b) {
        const std::optional<StrictEvent> a = planned.Event(written, b);
        bool same = false;
        if constexpr (std::is_same_v<Placer, ExactPlacer>) {
            same = a && planner.Scales(a->delta, b.delta);
        } else {
            const std::optional<std::int64_t> tick =
                a ? planner.Place(*a) : std::optional<std::int64_t>();
            same = tick && *tick == b.tick;
        }
        if (!same) {
            differsAt = b.deltaOffset;
        }
        return same;
    });
    plannedRef = planned;
    if constexpr (std::is_trivially_copyable_v<Placer>) {
        plannerRef = planner;
    }
    return step;
}

template <class Placer, class MakePlacer>
std::optional<RescaleRefusal> VerifyWith(std::span<const std::uint8_t> input,
                                         std::span<const std::uint8_t> written,
                                         std::int32_t resolution, MakePlacer makePlacer) {
    RescaleRefusal differs;
    differs.kind = RescaleRefusalKind::WrittenFileDiffers;
    differs.resolution = resolution;
    if (input.size() < kHeaderSize || written.size() < kHeaderSize ||
        !SameBytes(input, 0, kDivisionOffset, written, 0, kDivisionOffset) ||
        smf::BigEndian16(written, kDivisionOffset) != resolution) {
        return differs;
    }
    const std::int32_t division = smf::BigEndian16(input, kDivisionOffset);
    Placer planner = makePlacer(division);
    InputBeside planned(input);
    StrictReader found(written);
    for (StrictReader::Step step = found.Next();; step = found.Next()) {
        const StrictChunk& chunk = found.Chunk();
        differs.track = chunk.track;
        switch (step) {
        case StrictReader::Step::TrackStart: {
            if (!planned.StartTrack()) {
                differs.offset = static_cast<std::int64_t>(chunk.headerOffset);
                return differs;
            }
            planner.StartTrack(chunk.track);
            std::optional<std::size_t> differsAt;
            step = VerifyEvents(found, planned, planner, written, differsAt);
            if (differsAt) {
                differs.offset = static_cast<std::int64_t>(*differsAt);
                return differs;
            }
            if (step == StrictReader::Step::Refused) {
                differs.offset = found.Refusal().offset;
                return differs;
            }
            if (!planned.EndTrack(written, found.TailStart(), chunk.dataEnd)) {
                differs.offset = static_cast<std::int64_t>(found.TailStart());
                return differs;
            }
            break;
        }
        case StrictReader::Step::Event:
        case StrictReader::Step::TrackEnd:
            break;
        case StrictReader::Step::FileEnd:
            if (!planned.EndFile(written, found.TailStart())) {
                differs.track = 0;
                differs.offset = static_cast<std::int64_t>(found.TailStart());
                return differs;
            }
            return std::nullopt;
        case StrictReader::Step::Refused:
            differs.offset = found.Refusal().offset;
            return differs;
        }
    }
}

} // namespace

std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact) {
    if (exact) {
        return VerifyWith<ExactPlacer>(input, written, resolution, [resolution](std::int32_t d) {
            return ExactPlacer(d, resolution);
        });
    }
    return VerifyWith<TickPlanner>(input, written, resolution, [&](std::int32_t d) {
        return TickPlanner(d, resolution, tempos);
    });
}

} // namespace quorvel
