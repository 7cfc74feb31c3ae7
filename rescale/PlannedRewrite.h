#pragma once

#include "ByteWriter.h"
#include "DeltaDivider.h"
#include "ExactPlacer.h"
#include "SmfLayout.h"
#include "StrictReader.h"
#include "TickRewrite.h"

#include <atomic>
#include <optional>
#include <type_traits>
#include <variant>

// The rewrite's loops over a file, for any placer of events: the planner,
// the exact placer, and in the tests a planner with a fault planted, whose
// file the re-check must refuse.
//
// Each file that includes this has its own copy, of internal linkage, as the
// rewrite's loops had when they lived in one file: given external linkage,
// the compiler no longer inlined the strict reading into the exact rewrite's
// loop, and the exact rescale of a 96 MiB file took half as long again.
namespace quorvel::rewrite {
namespace {

using smf::kDivisionOffset;
using smf::kHeaderSize;
using smf::kLargestQuantity;
// The largest file the check reads, and so the largest the rewrite writes.
inline constexpr std::size_t kLargestFile = static_cast<std::size_t>(kMaxOffset);
inline constexpr std::size_t kQuantityBytes = 4;

inline RescaleRefusal Refusal(RescaleRefusalKind kind, std::int32_t track, std::int64_t tick,
                              std::int32_t resolution) {
    RescaleRefusal refusal;
    refusal.kind = kind;
    refusal.track = track;
    refusal.tick = tick;
    refusal.resolution = resolution;
    return refusal;
}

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
template <class Planner>
EventsRewritten RewriteEvents(StrictReader& reader, Planner& planner, ByteWriter& out,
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
            if (!event.ownStatus && running != event.status) {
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
            MakePlacer makePlacer, FileImage room, const std::atomic<bool>* stop = nullptr,
            std::size_t largest = kLargestFile) {
    // What the check would refuse to read is not written: refused as soon as
    // a track takes the file past it, before it grows any further.
    const auto tooLarge = [&](std::size_t size) {
        RescaleRefusal refusal;
        refusal.kind = RescaleRefusalKind::OutputTooLarge;
        refusal.resolution = resolution;
        refusal.value = static_cast<std::int64_t>(size);
        return refusal;
    };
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
            if (out.Size() > largest) {
                stopped = tooLarge(out.Size());
                return false;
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
        if (out.Size() > largest) {
            return tooLarge(out.Size());
        }
    } else if (write) {
        out.Append(file, 0, file.size());
    }
    result.image = out.Take();
    result.cost = planner.Cost();
    return result;
}

} // namespace
} // namespace quorvel::rewrite
