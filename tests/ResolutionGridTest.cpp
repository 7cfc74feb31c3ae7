#include "ResolutionGrid.h"
#include "DivisorSteps.h"
#include "FakeWindow.h"
#include "MidiBytes.h"
#include "ResolutionCheck.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvel {
namespace {

// An error of ticks at the tempo of a file without Set Tempo events.
double Ms(std::int64_t ticks, std::int32_t division) {
    return TempoMap::Milliseconds(static_cast<double>(ticks), division, TempoMap::kDefaultTempo);
}

using testing::Bytes;
using testing::kEndOfTrack;
using testing::MidiFile;
using testing::WithEnd;

struct GridCase {
    const char* name;
    Bytes file;
    std::vector<GridRow> someRows; // rows that must be among the grid's
    std::size_t rowCount;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class ResolutionGridTest : public ::testing::TestWithParam<GridCase> {};

// Checks the file with a grid attached and returns the grid's rows.
std::vector<GridRow> GridOf(const Bytes& file, CheckOutcome* outcome = nullptr) {
    testing::FakeWindow window;
    ResolutionCheck check(window);
    ResolutionGrid grid;
    check.AddObserver(grid);
    check.CheckImage(testing::ImageOf(file));
    EXPECT_TRUE(check.Outcome().completed);
    if (outcome != nullptr) {
        *outcome = check.Outcome();
    }
    return grid.Rows();
}

TEST_P(ResolutionGridTest, CountsWhatEachResolutionWouldMove) {
    const GridCase& c = GetParam();
    CheckOutcome outcome;
    const std::vector<GridRow> rows = GridOf(c.file, &outcome);
    EXPECT_EQ(rows.size(), c.rowCount);
    for (const GridRow& expected : c.someRows) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const GridRow& row) {
            return row.resolution == expected.resolution;
        });
        ASSERT_NE(found, rows.end()) << expected.resolution;
        EXPECT_EQ(*found, expected) << "resolution " << expected.resolution;
    }
    // The coarsest resolution that moves nothing is the check's own answer.
    const auto onGrid =
        std::find_if(rows.begin(), rows.end(), [](const GridRow& row) { return row.offGrid == 0; });
    if (!rows.empty()) {
        ASSERT_NE(onGrid, rows.end());
        EXPECT_EQ(onGrid->resolution, outcome.Optimal());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ResolutionGridTest,
    ::testing::Values(
        // Notes on sixteenths (24 ticks of 96), End of Track one tick late.
        GridCase{"end_of_track_off_by_one",
                 MidiFile(96, {{0x00, 0x90, 0x3C, 0x40, 0x18, 0x90, 0x3C, 0x40, 0x18, 0x90,
                                0x3C, 0x40, 0x18, 0x90, 0x3C, 0x40, 0x01, 0xFF, 0x2F, 0x00}}),
                 {{4, 1, 0, 1, Ms(1, 96), GridPosition{1, 73}},
                  {1, 4, 3, 48, Ms(48, 96), GridPosition{1, 24}},
                  {3, 4, 3, 16, Ms(16, 96), GridPosition{1, 24}},
                  {96, 0, 0, 0, 0, std::nullopt}},
                 12},
        // Running status: the data bytes 3C 00 are a note under 0x80 too.
        GridCase{"notes_under_running_status",
                 MidiFile(96, {WithEnd({0x00, 0x80, 0x3C, 0x40, 0x0C, 0x3C, 0x00, 0x0C, 0xB0, 0x07,
                                        0x64})}),
                 {{4, 1, 1, 12, Ms(12, 96), GridPosition{1, 12}}, {8, 0, 0, 0, 0, std::nullopt}},
                 12},
        // Each track counts its ticks from its own start: 30 in track 2 is
        // off the quarter-note grid although 60 + 30 would be on a half.
        GridCase{
            "tracks_timed_from_their_own_start",
            MidiFile(120, {WithEnd({0x3C, 0x90, 0x3C, 0x40}), WithEnd({0x1E, 0x90, 0x3C, 0x40})}),
            {{1, 4, 2, 60, Ms(60, 120), GridPosition{1, 60}},
             {2, 2, 1, 30, Ms(30, 120), GridPosition{2, 30}},
             {4, 0, 0, 0, 0, std::nullopt}},
            16},
        GridCase{"division_zero_has_no_candidates", MidiFile(0, {kEndOfTrack}), {}, 0},
        GridCase{
            "division_960_has_28_candidates",
            MidiFile(960, {WithEnd({0x81, 0x70, 0x90, 0x3C, 0x40})}),
            {{2, 2, 1, 240, Ms(240, 960), GridPosition{1, 240}}, {4, 0, 0, 0, 0, std::nullopt}},
            28}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolutionGridRunTest, SecondCalculationStartsAfresh) {
    testing::FakeWindow window;
    ResolutionCheck check(window);
    ResolutionGrid grid;
    check.AddObserver(grid);
    check.CheckImage(testing::ImageOf(MidiFile(96, {WithEnd({0x07, 0x90, 0x3C, 0x40})})));
    check.CheckImage(testing::ImageOf(MidiFile(4, {WithEnd({0x02, 0x90, 0x3C, 0x40})})));
    // The note and End of Track, both at tick 2 of division 4.
    const std::vector<GridRow> expected{{1, 2, 1, 2, Ms(2, 4), GridPosition{1, 2}},
                                        {2, 0, 0, 0, 0, std::nullopt},
                                        {4, 0, 0, 0, 0, std::nullopt}};
    EXPECT_EQ(grid.Rows(), expected);
}

// Milliseconds follow the tempo at each event: 60 a minute from tick 96 on,
// set in the first track, times the second track's late event.
TEST(ResolutionGridRunTest, MillisecondsFollowTheTempoMap) {
    const Bytes tempoTrack = WithEnd({0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    const Bytes notes = WithEnd({0x01, 0xC0, 0x01, 0x60, 0xC0, 0x02});
    const auto rowsOf = [](const Bytes& file, ResolutionGrid& grid) {
        testing::FakeWindow window;
        ResolutionCheck check(window);
        check.AddObserver(grid);
        check.CheckImage(testing::ImageOf(file));
        return grid.Rows();
    };
    ResolutionGrid inOrder;
    // Resolution 48: ticks 1 and 97 are half a tick off, the later at 60 a minute.
    EXPECT_DOUBLE_EQ(rowsOf(MidiFile(96, {tempoTrack, notes}), inOrder)[5].maxErrorMs,
                     2 * Ms(1, 96));
    EXPECT_TRUE(inOrder.TemposComplete());

    // Format 2: each track is its own sequence, and the first track's tempo
    // does not time the second; a later calculation starts its map afresh.
    Bytes formatTwo = MidiFile(96, {tempoTrack, notes});
    formatTwo[9] = 2;
    ResolutionGrid own;
    EXPECT_DOUBLE_EQ(rowsOf(formatTwo, own)[5].maxErrorMs, Ms(1, 96));
    EXPECT_DOUBLE_EQ(rowsOf(MidiFile(96, {tempoTrack, notes}), own)[5].maxErrorMs, 2 * Ms(1, 96));
    EXPECT_DOUBLE_EQ(rowsOf(MidiFile(96, {notes}), own)[5].maxErrorMs, Ms(1, 96));

    // The check's own rows walk again when they must: the same figure.
    {
        testing::FakeWindow window;
        ResolutionCheck check(window);
        ResolutionGrid grid;
        check.AddObserver(grid);
        check.CheckImage(testing::ImageOf(MidiFile(96, {notes, tempoTrack})));
        ASSERT_FALSE(grid.TemposComplete());
        EXPECT_DOUBLE_EQ(check.GridRows()[5].maxErrorMs, 2 * Ms(1, 96));
    }

    // The tempo track last: the first walk cannot know it, and says so; a
    // second walk with the finished map gives the same figure.
    ResolutionGrid late;
    rowsOf(MidiFile(96, {notes, tempoTrack}), late);
    ASSERT_FALSE(late.TemposComplete());
    late.UseTempoMap(late.Tempos());
    EXPECT_DOUBLE_EQ(rowsOf(MidiFile(96, {notes, tempoTrack}), late)[5].maxErrorMs, 2 * Ms(1, 96));
}

} // namespace
} // namespace quorvel
