#include "TempoMap.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Two tracks whose changes interleave, added track by track as a walk adds
// them: every lookup sees them in the order they hold, whatever the order
// they came in.
TEST(TempoMapTest, ChangesOfLaterTracksFallBetweenThoseOfEarlierOnes) {
    TempoMap map;
    map.Add(1, 0, 400000);
    map.Add(1, 20, 420000);
    map.Add(2, 10, 410000);
    map.Add(2, 30, 430000);
    map.Add(2, 20, 425000); // the later of two at one tick holds
    struct Case {
        std::int64_t tick;
        std::uint32_t tempo;
        std::int64_t next;
    };
    for (const Case& c : {Case{0, 400000, 10}, Case{9, 400000, 10}, Case{10, 410000, 20},
                          Case{25, 425000, 30}, Case{30, 430000, kNever}}) {
        // In formats 0 and 1 every track plays the one map.
        for (const std::int32_t track : {1, 2, 7}) {
            EXPECT_EQ(map.At(track, c.tick), c.tempo) << c.tick << " of track " << track;
            EXPECT_EQ(map.NextChangeAfter(track, c.tick), c.next) << c.tick;
        }
    }
}

// The reader a walk uses gives what the lookups give, at ticks that only
// grow, on the ordered map, and sees changes appended as it goes.
TEST(TempoMapTest, AReaderAgreesWithTheLookups) {
    TempoMap map;
    map.Add(2, 10, 410000);
    map.Add(1, 0, 400000);
    map.Add(1, 20, 420000);
    map.Add(2, 20, 425000);
    EXPECT_FALSE(map.Ordered());
    map.Order();
    EXPECT_TRUE(map.Ordered());
    for (const std::int32_t track : {1, 3}) {
        TempoMap::Reader reader(map, track);
        for (std::int64_t tick = 0; tick < 40; tick += 3) {
            std::int64_t until = 0;
            EXPECT_EQ(reader.At(tick, until), map.At(track, tick)) << tick;
            EXPECT_EQ(until, map.NextChangeAfter(track, tick)) << tick;
        }
    }
    TempoMap growing;
    TempoMap::Reader reader(growing, 1);
    std::int64_t until = 0;
    EXPECT_EQ(reader.At(0, until), TempoMap::kDefaultTempo);
    EXPECT_EQ(until, kNever);
    growing.Add(1, 5, 450000);
    EXPECT_EQ(reader.At(5, until), 450000U);
    EXPECT_TRUE(growing.Ordered());
}

TEST(TempoMapTest, InFormatTwoEachTrackKeepsItsOwn) {
    TempoMap map(true);
    map.Add(2, 10, 410000);
    map.Add(1, 20, 420000);
    EXPECT_EQ(map.At(1, 15), TempoMap::kDefaultTempo);
    EXPECT_EQ(map.NextChangeAfter(1, 15), 20);
    EXPECT_EQ(map.At(2, 15), 410000U);
    EXPECT_EQ(map.NextChangeAfter(2, 15), kNever);
    EXPECT_EQ(map.At(3, 100), TempoMap::kDefaultTempo);
    EXPECT_EQ(map.NextChangeAfter(3, 0), kNever);
}

} // namespace
} // namespace quorvel
