#pragma once

#include "MeterMap.h"
#include "TempoMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

// How a track's notes were put down: on a grid (quantised), on a grid but
// for a few, or played in by hand.
enum class MusicVerdict : std::uint8_t { Quantised, NearlyQuantised, PlayedIn };

// The tolerance a comparison opens with, and a track's music is judged
// with where none is given: an error a listener does not hear.
inline constexpr double kDefaultToleranceMs = 1.0;

// The grids a sequencer's quantise offers, in notes per quarter note: from
// quarters to 48ths (sixty-fourth-note triplets), binary and ternary.
inline constexpr std::array<std::int32_t, 11> kMusicalGrids{1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48};

// The share of a track's note starts a grid must hold, within the
// tolerance, to be the track's grid: a few stray starts in twenty do not
// make a quantised part played in.
inline constexpr double kGridShare = 0.95;

// Stray starts told by place; the rest are counted.
inline constexpr std::size_t kStraysTold = 5;

struct StrayStart {
    std::int64_t tick = 0;
    std::optional<BarBeat> place;
    bool operator==(const StrayStart&) const = default;
};

struct TrackMusic {
    MusicVerdict verdict = MusicVerdict::PlayedIn;
    // The coarsest of kMusicalGrids and the track's exact resolution of note
    // starts that holds kGridShare of them within the tolerance, and the
    // share it holds.
    std::int32_t grid = 0;
    double share = 0;
    // The starts further from that grid than the tolerance: how many, and
    // the first kStraysTold of them.
    std::int64_t stray = 0;
    std::vector<StrayStart> strays;
    // The median metric level of the note starts, as the public heuristic
    // that splits a corpus into quantised and expressive tracks defines it.
    std::int32_t medianMetricLevel = 0;
    bool operator==(const TrackMusic&) const = default;
};

// The music of one track, from its note starts (ticks in the track's order),
// its exact resolution of note starts, and the file's division, tempo map
// and meters; the tolerance in milliseconds at the tempo at each start. For
// a division that counts quarter notes and a track with note starts only.
TrackMusic MusicOf(std::span<const std::int64_t> starts, std::int32_t startsOptimal,
                   std::int32_t division, std::int32_t track, const TempoMap& tempos,
                   const MeterMap& meters, double toleranceMs);

// The depth of the first grid tick falls on, in the heuristic's ladder:
// 0, 2, ..., 10 for a quarter note and its halvings down to a 128th; 1, 3,
// ..., 11 for a half-note triplet's beat (two thirds of a quarter) and its
// halvings; 12 for none. In exact arithmetic, where the heuristic's own
// script divides in floating point: for a division that 3 does not divide,
// a tick on a triplet grid may read 12 there.
std::int32_t MetricLevel(std::int64_t tick, std::int32_t division);

// The median of the starts' metric levels, as a whole number (the mean of
// the middle two, rounded down, for an even count).
std::int32_t MedianMetricLevel(std::span<const std::int64_t> starts, std::int32_t division);

} // namespace quorvel
