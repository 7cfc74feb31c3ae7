#include "TickRewrite.h"

#include "ByteWriter.h"
#include "DeltaDivider.h"
#include "ExactPlacer.h"
#include "SmfLayout.h"
#include "StrictReader.h"

#include <atomic>
#include <type_traits>

namespace quorvel {

namespace {

using smf::kDivisionOffset;
using smf::kHeaderSize;
constexpr std::int64_t kLargestQuantity = 0x0FFFFFFF;
constexpr std::size_t kQuantityBytes = 4;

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
    if (!reader.ReadHeader()) {
        return reader.Refusal();
    }
    TempoMap tempos(reader.Header().format == 2);
    const StrictReader::Step end = reader.ForEachTrack([&] {
        const std::int32_t track = reader.Chunk().track;
        reader.ReadEvents([&](const StrictEvent& event) {
            if (event.setsTempo) {
                tempos.Add(track, event.tick, event.tempo);
            }
            return true;
        });
        return true;
    });
    if (end == StrictReader::Step::Refused) {
        return reader.Refusal();
    }
    tempos.Order();
    return tempos;
}

namespace {

// Answers for a placer that found the resolution not exact after all, or
// was stopped: the memory it was given, for the rewrite that follows.
struct NotExact {
    FileImage room;
};

// Why a track's events stopped, kept small: what a refusal holds is made
// after the loop, out of its way.
enum class Stop { No, NotPlaced, DeltaTooLarge };

struct EventsRewritten {
    StrictReader::Step step;
    Stop stop = Stop::No;
    std::int64_t stopTick = 0;
};

// One track's events, placed by the planner and written in the order it
// hands them back. Each event keeps its bytes; one that leaned on running
// status gets its status byte back where the event before it in the new
// order no longer sets that status. In the file's own order that never
// happens, so a track whose events keep their order keeps its bytes.
EventsRewritten RewriteEvents(StrictReader& reader, TickPlanner& planner, ByteWriter& out,
                              std::span<const std::uint8_t> file, bool rewrite) {
    EventsRewritten done;
    std::int64_t previous = 0;
    std::uint8_t running = 0; // none at the track's start
    ByteWriter::Cursor cursor = out.Open();
    const auto write = [&](std::span<const PlacedEvent> ready) {
        for (const PlacedEvent& placed : ready) {
            const StrictEvent& event = placed.event;
            const std::int64_t delta = placed.tick - previous;
            if (delta > kLargestQuantity) {
                done.stop = Stop::DeltaTooLarge;
                done.stopTick = event.tick;
                return false;
            }
            previous = placed.tick;
            if (!rewrite) {
                continue;
            }
            cursor = out.Room(cursor, kQuantityBytes + 1 + (event.end - event.eventOffset));
            cursor.at = ByteWriter::Quantity(cursor.at, static_cast<std::uint32_t>(delta));
            if (file[event.eventOffset] < 0x80 && running != event.status) {
                *cursor.at++ = event.status;
            }
            cursor.at = ByteWriter::Copy(cursor.at, file, event.eventOffset, event.end);
            // Meta and system exclusive events cancel running status.
            running = event.status < 0xF0 ? event.status : 0;
        }
        return true;
    };
    done.step = reader.ReadEvents([&](const StrictEvent& event) {
        if (!planner.Place(event)) {
            done.stop = Stop::NotPlaced;
            done.stopTick = event.tick;
            return false;
        }
        return write(planner.Ready());
    });
    if (done.stop == Stop::No && done.step != StrictReader::Step::Refused) {
        planner.FinishTrack();
        write(planner.Ready());
    }
    out.Close(cursor);
    return done;
}

// The same for an exact rescale, in a loop of its own: each delta time
// scaled alone, with no tick carried from event to event; compiled once for
// writing and once for the estimate, and kept apart from its caller so that
// the loop's values have the registers to themselves. The exact rewrite of a
// 9 MiB one-track file in memory took 12.5 ms through the planner's loop and
// takes 11.7 ms so (medians of 31). It does ExactPlacer::Scaled()'s
// arithmetic itself, on the divisor and the multiplier held in locals: a
// 96 MiB rescale took 4 to 7 % longer through the call (median of 31 pairs).
// Held against the planner's general form in tests/RescaleTest.cpp. With
// kStoppable, it looks at stop before every event, for a rewrite that
// another thread may find it no longer needs (the look cost such a rewrite
// of the 96 MiB file about 3 %, median of 41 pairs); the rewrite that needs
// no such look is compiled without it.
template <bool kRewrite, bool kStoppable>
[[gnu::noinline]] EventsRewritten ScaleEvents(StrictReader& reader, ExactPlacer& placer,
                                              ByteWriter& out, std::span<const std::uint8_t> file,
                                              const std::atomic<bool>* stop) {
    const std::uint32_t down = placer.Down();
    const DeltaDivider divide(down);
    const std::uint64_t up = placer.Up();
    EventsRewritten done;
    std::int64_t events = 0;
    ByteWriter::Cursor cursor = out.Open();
    done.step = reader.ReadEvents([&](const StrictEvent& event) {
        if constexpr (kStoppable) {
            if (stop->load(std::memory_order_relaxed)) {
                done.stop = Stop::NotPlaced;
                return false;
            }
        }
        // The strict reader reads four bytes of a quantity at most.
        const std::uint32_t whole = divide(event.delta);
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
std::variant<Rewritten, RescaleRefusal, NotExact>
RewriteWith(std::span<const std::uint8_t> file, std::int32_t resolution, bool write,
            MakePlacer makePlacer, FileImage room, const std::atomic<bool>* stop = nullptr) {
    StrictReader reader(file);
    Rewritten result;
    // Room for a file that does not grow; a finer resolution may grow it.
    ByteWriter out(write ? RewriteRoom(file.size()) : 0, std::move(room));
    if (!reader.ReadHeader()) {
        return reader.Refusal();
    }
    const std::int32_t division = reader.Header().division;
    Placer planner = makePlacer(division);
    // At the file's own division the bytes are copied whole instead.
    const bool rewrite = write && resolution != division;
    if (rewrite) {
        out.Append(file, 0, kHeaderSize);
        out.At(kDivisionOffset) = static_cast<std::uint8_t>(resolution >> 8);
        out.At(kDivisionOffset + 1) = static_cast<std::uint8_t>(resolution);
    }
    // Why a track stopped the rewrite, when one did.
    std::optional<std::variant<Rewritten, RescaleRefusal, NotExact>> stopped;
    const StrictReader::Step end = reader.ForEachTrack([&] {
        const StrictChunk& chunk = reader.Chunk();
        planner.StartTrack(chunk.track);
        ++result.tracks;
        std::size_t lengthField = 0;
        if (rewrite) {
            out.Append(file, chunk.headerOffset, chunk.dataStart);
            lengthField = out.Size() - 4;
        }
        EventsRewritten done;
        if constexpr (std::is_same_v<Placer, ExactPlacer>) {
            if (!rewrite) {
                done = ScaleEvents<false, false>(reader, planner, out, file, nullptr);
            } else if (stop != nullptr) {
                done = ScaleEvents<true, true>(reader, planner, out, file, stop);
            } else {
                done = ScaleEvents<true, false>(reader, planner, out, file, nullptr);
            }
        } else {
            done = RewriteEvents(reader, planner, out, file, rewrite);
        }
        if (done.stop == Stop::NotPlaced) {
            if constexpr (std::is_same_v<Placer, ExactPlacer>) {
                stopped = NotExact{out.Release()};
            } else {
                stopped = Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, done.stopTick,
                                  resolution);
            }
            return false;
        }
        if (done.stop == Stop::DeltaTooLarge) {
            stopped =
                Refusal(RescaleRefusalKind::DeltaTooLarge, chunk.track, done.stopTick, resolution);
            return false;
        }
        // A refusal ends the loop at its next step.
        if (rewrite && done.step != StrictReader::Step::Refused) {
            out.Append(file, reader.TailStart(), chunk.dataEnd);
            const std::size_t length = out.Size() - lengthField - 4;
            if (length > 0xFFFFFFFFu) {
                stopped = Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, 0, resolution);
                return false;
            }
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.At(lengthField++) = static_cast<std::uint8_t>(length >> shift);
            }
        }
        return true;
    });
    if (stopped) {
        return std::move(*stopped);
    }
    if (end == StrictReader::Step::Refused) {
        return reader.Refusal();
    }
    if (rewrite) {
        out.Append(file, reader.TailStart(), file.size());
    } else if (write) {
        out.Append(file, 0, file.size());
    }
    result.image = out.Take();
    result.cost = planner.Cost();
    return result;
}

} // namespace

std::optional<std::variant<Rewritten, RescaleRefusal>>
RewriteExactly(std::span<const std::uint8_t> file, std::int32_t resolution, bool write,
               FileImage& room, const std::atomic<bool>* stop) {
    auto rewritten = RewriteWith<ExactPlacer>(
        file, resolution, write,
        [resolution](std::int32_t division) { return ExactPlacer(division, resolution); },
        std::move(room), stop);
    if (auto* done = std::get_if<Rewritten>(&rewritten)) {
        done->scaledExactly = true;
        return std::move(*done);
    }
    if (auto* refusal = std::get_if<RescaleRefusal>(&rewritten)) {
        return std::move(*refusal);
    }
    room = std::move(std::get<NotExact>(rewritten).room);
    return std::nullopt;
}

std::variant<Rewritten, RescaleRefusal> RewriteAtResolution(std::span<const std::uint8_t> file,
                                                            std::int32_t resolution,
                                                            const TempoMap& tempos, bool write,
                                                            bool exact, FileImage room) {
    if (exact) {
        if (auto rewritten = RewriteExactly(file, resolution, write, room)) {
            return std::move(*rewritten);
        }
    }
    auto rewritten = RewriteWith<TickPlanner>(
        file, resolution, write,
        [&](std::int32_t division) { return TickPlanner(division, resolution, tempos); },
        std::move(room));
    if (auto* done = std::get_if<Rewritten>(&rewritten)) {
        return std::move(*done);
    }
    return std::move(std::get<RescaleRefusal>(rewritten));
}

std::size_t RewriteRoom(std::size_t inputSize) { return inputSize + kQuantityBytes; }

} // namespace quorvel
