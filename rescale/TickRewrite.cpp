/*
 * Reads a MIDI file strictly in one pass for its tempos, meters and limits, and rewrites it at
 * another resolution. Both rewrites go through rewrite::RewriteWith, which gets its way of placing
 * events from the function handed to it: ExactPlacer works from the two resolutions alone,
 * TickPlanner needs the tempo map as well. When the exact rewrite gives up, its buffer passes on
 * to the planner. A refusal ends the work and is returned in place of the result.
 */
#include "TickRewrite.h"

#include "PlannedRewrite.h"
#include "StrictReader.h"

#include <algorithm>

namespace quorvel {

namespace {

template <StrictTrack::Meters kMeters>
std::variant<StrictReading, RescaleRefusal> ReadStrictlyWith(std::span<const std::uint8_t> file) {
    StrictReader reader(file);
    if (!reader.ReadHeader()) {
        return reader.Refusal();
    }
    // Format 2 holds independent sequences, so each track keeps its own tempos and meters; in the
    // other formats one map serves the whole file.
    const bool perTrack = reader.Header().format == 2;
    StrictReading read{TempoMap(perTrack), MeterMap(perTrack)};
    const StrictReader::Step end = reader.ForEachTrack([&] {
        const std::int32_t track = reader.Chunk().track;
        std::uint32_t largest = 0;
        std::int64_t latest = 0;
        reader.ReadEvents<kMeters>([&](const StrictEvent& event) {
            largest = std::max(largest, event.delta);
            // Delta times are unsigned, so ticks do not go back within a track and the last one
            // seen is its latest; across tracks the maximum has to be taken.
            latest = event.tick;
            if (event.setsTempo) {
                read.tempos.Add(track, event.tick, event.tempo);
            } else if (kMeters == StrictTrack::Meters::Read && event.status == smf::kMetaStatus &&
                       event.type == smf::kTimeSignatureType && event.data1 != 0) {
                read.meters.Add(track, event.tick, event.data1, event.data2);
            }
            return true;
        });
        read.largestDelta = std::max(read.largestDelta, largest);
        read.latestTick = std::max(read.latestTick, latest);
        return true;
    });
    if (end == StrictReader::Step::Refused) {
        return reader.Refusal();
    }
    // Ordering waits for the last track: a tempo at tick 480 of the second track is added after
    // one at tick 960 of the first.
    read.tempos.Order();
    read.meters.Order(reader.Header().division);
    return read;
}

} // namespace

std::variant<StrictReading, RescaleRefusal> ReadStrictly(std::span<const std::uint8_t> file,
                                                         bool meters) {
    // The meters only for the reader that asks: read for the grid's
    // writability too, they cost --grid 79 M of its 865 M instructions on a
    // 9 MiB file.
    return meters ? ReadStrictlyWith<StrictTrack::Meters::Read>(file)
                  : ReadStrictlyWith<StrictTrack::Meters::Skipped>(file);
}

std::variant<TempoMap, RescaleRefusal> ReadTempoMap(std::span<const std::uint8_t> file) {
    auto read = ReadStrictly(file);
    if (auto* refusal = std::get_if<RescaleRefusal>(&read)) {
        return std::move(*refusal);
    }
    return std::move(std::get<StrictReading>(read).tempos);
}

std::optional<std::variant<Rewritten, RescaleRefusal>>
RewriteExactly(std::span<const std::uint8_t> file, std::int32_t resolution, bool write,
               FileImage& room, const std::atomic<bool>* stop) {
    auto rewritten = rewrite::RewriteWith<ExactPlacer>(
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
    // The buffer was moved into RewriteWith, so it is handed back here for the next try; after a
    // result or a refusal, room must not be counted on.
    room = std::move(std::get<rewrite::NotExact>(rewritten).room);
    return std::nullopt;
}

std::variant<Rewritten, RescaleRefusal> RewriteAtResolution(std::span<const std::uint8_t> file,
                                                            std::int32_t resolution,
                                                            const TempoMap& tempos, bool write,
                                                            bool exact, FileImage room) {
    // Only an empty result leads on to the planner; a refusal from the exact rewrite is final.
    if (exact) {
        if (auto rewritten = RewriteExactly(file, resolution, write, room)) {
            return std::move(*rewritten);
        }
    }
    auto rewritten = rewrite::RewriteWith<TickPlanner>(
        file, resolution, write,
        [&](std::int32_t division) { return TickPlanner(division, resolution, tempos); },
        std::move(room));
    if (auto* done = std::get_if<Rewritten>(&rewritten)) {
        return std::move(*done);
    }
    return std::move(std::get<RescaleRefusal>(rewritten));
}

std::size_t RewriteRoom(std::size_t inputSize) { return inputSize + rewrite::kQuantityBytes; }

} // namespace quorvel
