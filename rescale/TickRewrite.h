#pragma once

#include "AnalysisState.h"
#include "MeterMap.h"
#include "RescaleRefusal.h"
#include "TempoMap.h"
#include "TickPlanner.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace quorvel {

// What a strict reading of a file finds besides its events: its tempo map,
// its meters, which tell a tick as a bar and a beat, and its largest delta
// time and latest tick, which tell at which resolutions the rescale could
// not count or write it.
struct StrictReading {
    TempoMap tempos;
    MeterMap meters;
    std::uint32_t largestDelta = 0;
    std::int64_t latestTick = 0;
};

// A file read strictly, or why it cannot be read so; its meters only when
// asked for (else the map is empty).
std::variant<StrictReading, RescaleRefusal> ReadStrictly(std::span<const std::uint8_t> file,
                                                         bool meters = false);
// The tempo map of a file read strictly, or why it cannot be read so.
std::variant<TempoMap, RescaleRefusal> ReadTempoMap(std::span<const std::uint8_t> file);

struct Rewritten {
    FileImage image; // empty unless written
    RoundingCost cost;
    std::int32_t tracks = 0;
    // Every delta time was scaled alone: the re-check may do the same.
    bool scaledExactly = false;
};

// The file at another resolution: each event at the tick the planner gives
// it, written as the shortest delta time; each track's length made true;
// the division replaced; every other byte kept as it is, in order. With
// `write` false, only what it would cost. At the file's own division the
// bytes are copied as they are. `exact` says the check found every event on
// a whole tick at resolution: then each delta time is scaled alone, and the
// planner places the file only if one is found that does not scale.
// room, when it holds RewriteRoom(file.size()) bytes, is written into
// instead of new memory.
std::variant<Rewritten, RescaleRefusal> RewriteAtResolution(std::span<const std::uint8_t> file,
                                                            std::int32_t resolution,
                                                            const TempoMap& tempos, bool write,
                                                            bool exact, FileImage room = {});

// The same at a resolution the file is meant to be exact at, with each
// delta time scaled alone; nothing when one does not scale, where
// RewriteAtResolution gives way to the planner, or when stop (if given) is
// set, which is looked at before every event. For a rewrite started before
// the check has said whether the resolution is exact, which the thread that
// started it may stop. room, when it holds RewriteRoom(file.size()) bytes,
// is written into; when nothing is written, it holds that memory again, for
// the rewrite that follows.
std::optional<std::variant<Rewritten, RescaleRefusal>>
RewriteExactly(std::span<const std::uint8_t> file, std::int32_t resolution, bool write,
               FileImage& room, const std::atomic<bool>* stop = nullptr);

// The bytes a rewrite of a file of inputSize bytes starts with: the input's
// size and the three bytes more than a delta time that an event asks room
// for, so that a file that does not grow never grows the buffer.
std::size_t RewriteRoom(std::size_t inputSize);

} // namespace quorvel
