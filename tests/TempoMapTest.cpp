#include "TempoMap.h"
#include "MeterMap.h"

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

namespace quorvel {
namespace {

// Division 480: 3/4 from the start (bars of 1440 ticks), 6/8 from bar 3
// (bars of 1440 ticks again, beats of an eighth, 240 ticks).
// Places as a sequencer writes them: the ticks padded to the width of the
// beat's last tick, a fraction kept where a beat is no whole number of
// ticks, bars past 9,999, and a tick far past 2^55 counted without wrapping.
TEST(MeterMapTest, PositionsReadAsBarBeatTick) {
    MeterMap sixteenths;
    sixteenths.Add(1, 0, 3, 4); // 3/16 at division 90: a beat is 22.5 ticks
    const struct {
        const MeterMap& meters;
        std::int32_t division;
        std::int64_t tick;
        const char* text;
    } cases[] = {
        {MeterMap(), 480, 47, "1:1:047"},
        {MeterMap(), 96, 5, "1:1:05"},
        {MeterMap(), 1, 0, "1:1:0"},
        {sixteenths, 90, 30, "1:2:07.5"},
        {sixteenths, 90, 67, "1:3:22"},
        {sixteenths, 90, 68, "2:1:00.5"},
        {MeterMap(), 480, 9999 * 1920 + 481, "10000:2:001"},
        {MeterMap(), 480, std::int64_t{1} << 60, "600479950316067:1:256"},
    };
    for (const auto& c : cases) {
        const auto place = c.meters.At(1, c.tick, c.division);
        ASSERT_TRUE(place.has_value()) << c.text;
        EXPECT_EQ(PositionText(*place), c.text);
    }
}

TEST(MeterMapTest, CountsBarsAndBeatsAcrossMeterChanges) {
    MeterMap meters;
    meters.Add(1, 0, 3, 2);
    meters.Add(1, 2880, 6, 3);
    const struct {
        std::int64_t tick;
        BarBeat expected;
    } cases[] = {
        {0, {1, 1, 0, 480}},    {1500, {2, 1, 60, 480}}, {2000, {2, 2, 80, 480}},
        {2880, {3, 1, 0, 240}}, {4570, {4, 2, 10, 240}}, {2879, {2, 3, 479, 480}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meters.At(2, c.tick, 480), c.expected) << c.tick;
    }
    // 4/4 until the first time signature; none for SMPTE frames.
    EXPECT_EQ(MeterMap().At(1, 4805, 480), (BarBeat{3, 3, 5, 480}));
    EXPECT_EQ(meters.At(1, 100, 0xE728), std::nullopt);
    // A change in the middle of a bar starts a bar of its own.
    MeterMap midBar;
    midBar.Add(1, 1000, 6, 3);
    EXPECT_EQ(midBar.At(1, 1000, 480), (BarBeat{2, 1, 0, 240}));
    // Format 2: a track's meter is its own.
    MeterMap perTrack(true);
    perTrack.Add(1, 0, 3, 2);
    EXPECT_EQ(perTrack.At(2, 1920, 480), (BarBeat{2, 1, 0, 480}));
    EXPECT_EQ(perTrack.At(1, 1920, 480), (BarBeat{2, 2, 0, 480}));
}

TEST(MeterMapTest, ReadsTimeSignaturesThatCanBeCounted) {
    // The data of FF 58 04: 6/8, 24 clocks a beat, 8 32nds a quarter.
    const std::vector<std::uint8_t> data{0x06, 0x03, 0x18, 0x08};
    EXPECT_EQ(TimeSignatureOf(0x58, data), std::pair(std::uint8_t{6}, std::uint8_t{3}));
    EXPECT_EQ(TimeSignatureOf(0x58, std::span(data).first(3)), std::nullopt);
    EXPECT_EQ(TimeSignatureOf(0x59, data), std::nullopt);
    auto noBeats = data;
    noBeats[0] = 0;
    EXPECT_EQ(TimeSignatureOf(0x58, noBeats), std::nullopt);
    // A beat of a 256th note (2^8) is the shortest a bar is counted in; a
    // denominator's power above that is no meter.
    auto shortest = data;
    shortest[1] = 8;
    EXPECT_EQ(TimeSignatureOf(0x58, shortest), std::pair(std::uint8_t{6}, std::uint8_t{8}));
    shortest[1] = 9;
    EXPECT_EQ(TimeSignatureOf(0x58, shortest), std::nullopt);
}

} // namespace
} // namespace quorvel
