#include "TrackMusic.h"

#include <algorithm>
#include <cstdlib>

namespace quorvel {

namespace {

constexpr int kLevels = 6; // a quarter note and five halvings

// The distance in ticks, times grid, from tick to the nearest line of a grid
// of `grid` per quarter note. Lines fall on whole quarters, so the tick's
// place within its quarter is enough; below division × grid, the product
// fits.
std::int64_t ScaledDistance(std::int64_t tick, std::int32_t grid, std::int32_t division) {
    const std::int64_t within = tick % division * grid % division;
    return std::min<std::int64_t>(within, division - within);
}

} // namespace

std::int32_t MetricLevel(std::int64_t tick, std::int32_t division) {
    const std::int64_t quarter = tick % division;
    for (int i = 0; i < kLevels; ++i) {
        if ((quarter << i) % division == 0) {
            return 2 * i;
        }
    }
    // A period of 2 × division ÷ (3 × 2^i): the tick is on it when 3 × 2^i
    // × tick is a whole number of 2 × division.
    const std::int64_t twoQuarters = 2 * std::int64_t{division};
    const std::int64_t pair = tick % twoQuarters;
    for (int i = 0; i < kLevels; ++i) {
        if ((3 * pair << i) % twoQuarters == 0) {
            return 2 * i + 1;
        }
    }
    return 2 * kLevels;
}

std::int32_t MedianMetricLevel(std::span<const std::int64_t> starts, std::int32_t division) {
    if (starts.empty()) {
        return 0;
    }
    std::array<std::int64_t, 2 * kLevels + 1> counts{};
    for (const std::int64_t tick : starts) {
        ++counts[static_cast<std::size_t>(MetricLevel(tick, division))];
    }
    // The levels at places n ÷ 2 and (n - 1) ÷ 2 of the sorted list.
    const auto levelAt = [&](std::size_t place) {
        std::size_t seen = 0;
        for (std::size_t level = 0; level < counts.size(); ++level) {
            seen += static_cast<std::size_t>(counts[level]);
            if (place < seen) {
                return static_cast<std::int32_t>(level);
            }
        }
        return static_cast<std::int32_t>(counts.size() - 1);
    };
    const std::size_t n = starts.size();
    return (levelAt((n - 1) / 2) + levelAt(n / 2)) / 2;
}

TrackMusic MusicOf(std::span<const std::int64_t> starts, std::int32_t startsOptimal,
                   std::int32_t division, std::int32_t track, const TempoMap& tempos,
                   const MeterMap& meters, double toleranceMs) {
    TrackMusic music;
    music.medianMetricLevel = MedianMetricLevel(starts, division);
    if (startsOptimal <= kMusicalGrids.back()) {
        music.verdict = MusicVerdict::Quantised;
        music.grid = startsOptimal;
        music.share = 1;
        return music;
    }
    // The tolerance in ticks, times the grid, at the tempo at each start.
    std::vector<double> tolerances;
    tolerances.reserve(starts.size());
    TempoMap::Reader tempo(tempos, track);
    for (const std::int64_t tick : starts) {
        std::int64_t until = 0;
        tolerances.push_back(toleranceMs * 1000.0 * division / tempo.At(tick, until));
    }
    const auto within = [&](std::size_t i, std::int32_t grid) {
        // A hair of slack, so that a start exactly at the tolerance is in.
        return static_cast<double>(ScaledDistance(starts[i], grid, division)) <=
               tolerances[i] * grid + 1e-9;
    };
    music.verdict = MusicVerdict::PlayedIn;
    music.grid = startsOptimal;
    music.share = 1;
    for (const std::int32_t grid : kMusicalGrids) {
        std::size_t held = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            held += within(i, grid) ? 1 : 0;
        }
        const double share = static_cast<double>(held) / static_cast<double>(starts.size());
        if (share >= kGridShare) {
            music.verdict = MusicVerdict::NearlyQuantised;
            music.grid = grid;
            music.share = share;
            break;
        }
    }
    if (music.verdict == MusicVerdict::NearlyQuantised) {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (!within(i, music.grid)) {
                if (music.strays.size() < kStraysTold) {
                    music.strays.push_back({starts[i], meters.At(track, starts[i], division)});
                }
                ++music.stray;
            }
        }
    }
    return music;
}

} // namespace quorvel
