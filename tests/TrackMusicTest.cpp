// How a track's notes were put down: the verdict, its grid and strays, and
// the median metric level beside it, held to the public heuristic's own
// definition and to what it says of random quantised and humanised parts.
#include "TrackMusic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace quorvel {
namespace {

// The heuristic as its authors' script computes it, in floating point: the
// first of six halvings of a quarter the tick falls on, then of six of two
// thirds of a quarter, else 12.
int ScriptMetricLevel(std::int64_t tick, std::int32_t division) {
    for (int i = 0; i < 6; ++i) {
        if (std::fmod(static_cast<double>(tick), division / static_cast<double>(1 << i)) == 0) {
            return 2 * i;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (std::fmod(static_cast<double>(tick), division * 2.0 / ((1 << i) * 3)) == 0) {
            return 2 * i + 1;
        }
    }
    return 12;
}

TEST(TrackMusicTest, MetricLevelsAreTheHeuristicsLadder) {
    const std::vector<std::pair<std::int64_t, std::int32_t>> levels{
        {0, 0},  {480, 0}, {240, 2}, {120, 4}, {60, 6}, {30, 8},    {15, 10},  {320, 1}, {160, 3},
        {80, 5}, {40, 7},  {20, 9},  {10, 11}, {7, 12}, {1447, 12}, {2400, 0}, {2560, 1}};
    for (const auto& [tick, level] : levels) {
        EXPECT_EQ(MetricLevel(tick, 480), level) << "tick " << tick;
    }
    // Where the script's periods are exact in binary floating point, it and
    // the exact reading agree on every tick.
    std::mt19937 random(11);
    for (const std::int32_t division : {96, 192, 384, 480, 960}) {
        for (int i = 0; i < 20000; ++i) {
            const std::int64_t tick =
                std::uniform_int_distribution<std::int64_t>(0, 1 << 22)(random);
            ASSERT_EQ(MetricLevel(tick, division), ScriptMetricLevel(tick, division))
                << "tick " << tick << " of " << division;
        }
    }
    // The median, the middle two's mean rounded down.
    EXPECT_EQ(MedianMetricLevel(std::vector<std::int64_t>{0, 240, 15, 7}, 480), 6);
    EXPECT_EQ(MedianMetricLevel(std::vector<std::int64_t>{0, 7, 7}, 480), 12);
}

constexpr std::int32_t kDivision = 480;
constexpr double kTicksPerMs = 0.96; // at 120 beats a minute

TrackMusic Judge(const std::vector<std::int64_t>& starts, const TempoMap& tempos = TempoMap(),
                 double toleranceMs = 1.0) {
    std::int32_t divisor = kDivision;
    for (const std::int64_t tick : starts) {
        divisor = std::gcd(divisor, static_cast<std::int32_t>(tick % kDivision));
    }
    MeterMap meters;
    meters.Order(kDivision);
    return MusicOf(starts, kDivision / divisor, kDivision, 1, tempos, meters, toleranceMs);
}

// Starts on a grid of `grid` a quarter: random steps of it.
std::vector<std::int64_t> OnGrid(std::mt19937& random, std::int32_t grid, int count) {
    std::vector<std::int64_t> starts;
    std::int64_t at = 0;
    for (int i = 0; i < count; ++i) {
        at += kDivision / grid * std::uniform_int_distribution<int>(1, 3)(random);
        starts.push_back(at);
    }
    return starts;
}

TEST(TrackMusicTest, VerdictsAgreeWithTheHeuristicWhereItIsClear) {
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Quantised, binary and ternary: exact, and the heuristic's median
        // below 12.
        for (const std::int32_t grid : {1, 2, 4, 8, 16, 3, 6, 12}) {
            const TrackMusic music = Judge(OnGrid(random, grid, 200));
            EXPECT_EQ(music.verdict, MusicVerdict::Quantised) << grid;
            EXPECT_EQ(grid % music.grid, 0) << grid;
            EXPECT_EQ(music.share, 1);
            EXPECT_EQ(music.stray, 0);
            EXPECT_LT(music.medianMetricLevel, 12);
        }
        // Humanised by 2 to 5 ms either way: played in, and the heuristic's
        // median 12.
        std::vector<std::int64_t> human = OnGrid(random, 4, 200);
        for (std::int64_t& tick : human) {
            const int ms = std::uniform_int_distribution<int>(2, 5)(random);
            tick += std::lround(ms * kTicksPerMs) * (random() % 2 ? 1 : -1);
        }
        const TrackMusic played = Judge(human);
        EXPECT_EQ(played.verdict, MusicVerdict::PlayedIn);
        EXPECT_EQ(played.medianMetricLevel, 12);
        // A few strays among sixteenths: nearly quantised on 4, the strays
        // told by place; the heuristic still sees a quantised part.
        std::vector<std::int64_t> strays = OnGrid(random, 4, 200);
        strays[17] += 7;
        strays[150] -= 9;
        const TrackMusic nearly = Judge(strays);
        EXPECT_EQ(nearly.verdict, MusicVerdict::NearlyQuantised);
        EXPECT_EQ(nearly.grid, 4);
        EXPECT_EQ(nearly.stray, 2);
        ASSERT_EQ(nearly.strays.size(), 2u);
        EXPECT_EQ(nearly.strays[0].tick, strays[17]);
        EXPECT_EQ(nearly.strays[1].tick, strays[150]);
        EXPECT_LT(nearly.medianMetricLevel, 12);
    }
}

// The tolerance is in milliseconds at the tempo where each start stands: a
// start a tick late is 1.04 ms late at 120 beats a minute, 0.52 ms at 240.
TEST(TrackMusicTest, TheToleranceFollowsTheTempo) {
    std::vector<std::int64_t> quarters;
    for (int i = 0; i < 100; ++i) {
        quarters.push_back(std::int64_t{kDivision} * i + (i >= 90 ? 1 : 0));
    }
    TempoMap fast;
    fast.Add(1, kDivision * 50, 250000);
    fast.Order();
    const TrackMusic atFast = Judge(quarters, fast);
    EXPECT_EQ(atFast.verdict, MusicVerdict::NearlyQuantised);
    EXPECT_EQ(atFast.grid, 1);
    EXPECT_EQ(atFast.stray, 0);
    TempoMap late;
    late.Add(1, kDivision * 95, 250000);
    late.Order();
    // Five late starts at 120 are strays: 95 % is still the grid's share.
    const TrackMusic atSlow = Judge(quarters, late);
    EXPECT_EQ(atSlow.verdict, MusicVerdict::NearlyQuantised);
    EXPECT_EQ(atSlow.stray, 5);
    // All ten at 120: a tenth off every grid, played in at 480.
    const TrackMusic slow = Judge(quarters);
    EXPECT_EQ(slow.verdict, MusicVerdict::PlayedIn);
    EXPECT_EQ(slow.grid, 480);
}

} // namespace
} // namespace quorvel
