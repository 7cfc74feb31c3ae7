#include "ResolutionGrid.h"
#include "DivisorSteps.h"
#include "FakeWindow.h"
#include "FileCheck.h"
#include "MidiBytes.h"
#include "ResolutionCheck.h"
#include "Rounding.h"

#include <gtest/gtest.h>

#include <numeric>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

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
        // Every row counts the file's events, and its moved events by kind
        // (held to a plain count below); the tables leave them out.
        GridRow wanted = expected;
        wanted.events = found->events;
        wanted.offGridByKind = found->offGridByKind;
        EXPECT_EQ(*found, wanted) << "resolution " << expected.resolution;
        EXPECT_EQ(std::accumulate(found->offGridByKind.begin(), found->offGridByKind.end(),
                                  std::int64_t{0}),
                  found->offGrid);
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
                  {96, 0, 0, 0, 0, std::nullopt},
                  // No divisor of 96: the notes land on ticks 18, 36 and 54
                  // of 72, and End of Track on 54.75, a third of a tick of 96
                  // from 55.
                  {72, 1, 0, 1.0 / 3, TempoMap::Milliseconds(1.0 / 3, 96, TempoMap::kDefaultTempo),
                   GridPosition{1, 73}}},
                 22},
        // Running status: the data bytes 3C 00 are a note under 0x80 too.
        GridCase{"notes_under_running_status",
                 MidiFile(96, {WithEnd({0x00, 0x80, 0x3C, 0x40, 0x0C, 0x3C, 0x00, 0x0C, 0xB0, 0x07,
                                        0x64})}),
                 {{4, 1, 0, 12, Ms(12, 96), GridPosition{1, 12}}, {8, 0, 0, 0, 0, std::nullopt}},
                 22},
        // Each track counts its ticks from its own start: 30 in track 2 is
        // off the quarter-note grid although 60 + 30 would be on a half. The
        // first event moved is the earliest in time, whatever its track.
        GridCase{
            "tracks_timed_from_their_own_start",
            MidiFile(120, {WithEnd({0x3C, 0x90, 0x3C, 0x40}), WithEnd({0x1E, 0x90, 0x3C, 0x40})}),
            {{1, 4, 2, 60, Ms(60, 120), GridPosition{2, 30}},
             {2, 2, 1, 30, Ms(30, 120), GridPosition{2, 30}},
             {4, 0, 0, 0, 0, std::nullopt}},
            27},
        GridCase{"division_zero_has_no_candidates", MidiFile(0, {kEndOfTrack}), {}, 0},
        GridCase{"division_960_has_28_divisors_and_5_common_resolutions_more",
                 MidiFile(960, {WithEnd({0x81, 0x70, 0x90, 0x3C, 0x40})}),
                 {{2, 2, 1, 240, Ms(240, 960), GridPosition{1, 240}},
                  {4, 0, 0, 0, 0, std::nullopt},
                  {384, 0, 0, 0, 0, std::nullopt}},
                 33},
        // A division of 89 has two divisors; the common resolutions are
        // listed beside them. Tick 1 is 24 ÷ 89 of a tick at 24.
        GridCase{"division_89_lists_the_common_resolutions",
                 MidiFile(89, {WithEnd({0x01, 0xC0, 0x05})}),
                 {{24, 2, 0, 24.0 / 24, Ms(1, 89), GridPosition{1, 1}}},
                 15},
        // 480 lists 192 and 384, which do not divide it: tick 101 stands at
        // 40.4 of 192, one tick of 480 from 40, and at 80.8 of 384, a
        // quarter of a tick of 480 from 81.
        GridCase{"division_480_lists_192_and_384",
                 MidiFile(480, {WithEnd({0x65, 0xC0, 0x05})}),
                 {{192, 2, 0, 1, Ms(1, 480), GridPosition{1, 101}},
                  {384, 2, 0, 0.25, Ms(1, 480) / 4, GridPosition{1, 101}}},
                 31}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows listed: the divisors of the division, the common resolutions and
// the targets asked for, each once, in order, from 1 to 32767 and no others.
TEST(ListedResolutionsTest, ListsDivisorsCommonOnesAndTargetsWithinRange) {
    const std::vector<std::int32_t> targets{0, 1, 100, 48, 32767, 32768, -5};
    const std::vector<std::int32_t> listed = ListedResolutions(4, targets);
    std::vector<std::int32_t> expected{1, 2, 4, 100, 32767};
    expected.insert(expected.end(), kCommonResolutions.begin(), kCommonResolutions.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(ListedResolutions(0xE728, targets).empty());
}

// The grid folds the events as the check's reader read them: a Set Tempo
// event under the running status a text event left, which the check reads
// as a meta event, sets the tempo as the same event with its own status
// byte does, and a Time Signature and End of Track likewise.
TEST(ResolutionGridRunTest, MetaEventsUnderRunningStatusAreReadAsTheCheckReadsThem) {
    const auto rows = [](const Bytes& events) {
        FileCheck check;
        ResolutionGrid grid;
        check.AddObserver(grid);
        check.CheckBytes(testing::ImageOf(MidiFile(480, {events})));
        EXPECT_TRUE(check.Outcome().completed);
        return std::pair(check.GridRows(std::vector{1}), grid.Meters().At(1, 1440, 480));
    };
    // A text event, a tempo of 1 s a quarter, 3/4, a note 5 ticks in, the end.
    const Bytes own{0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x51, 0x03, 0x0F,
                    0x42, 0x40, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18,
                    0x08, 0x05, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes running{0x00, 0xFF, 0x01, 0x00, 0x00, 0x51, 0x03, 0x0F, 0x42,
                        0x40, 0x00, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x05,
                        0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    const auto [ownRows, ownBar] = rows(own);
    const auto [runningRows, runningBar] = rows(running);
    EXPECT_EQ(runningRows, ownRows);
    ASSERT_EQ(ownRows.front().resolution, 1);
    // 5 ticks of 480 at 1 s a quarter.
    EXPECT_NEAR(ownRows.front().maxErrorMs, 5 * 1000.0 / 480, 1e-9);
    // Tick 1440 is bar 2 in 3/4.
    ASSERT_TRUE(ownBar.has_value());
    EXPECT_EQ(ownBar->bar, 2);
    EXPECT_EQ(runningBar, ownBar);
}

TEST(ResolutionGridRunTest, SecondCalculationStartsAfresh) {
    testing::FakeWindow window;
    ResolutionCheck check(window);
    ResolutionGrid grid;
    check.AddObserver(grid);
    check.CheckImage(testing::ImageOf(MidiFile(96, {WithEnd({0x07, 0x90, 0x3C, 0x40})})));
    check.CheckImage(testing::ImageOf(MidiFile(4, {WithEnd({0x02, 0x90, 0x3C, 0x40})})));
    // The note and End of Track, both at tick 2 of division 4.
    std::vector<GridRow> expected{{1, 2, 1, 2, Ms(2, 4), GridPosition{1, 2}},
                                  {2, 0, 0, 0, 0, std::nullopt},
                                  {4, 0, 0, 0, 0, std::nullopt}};
    for (GridRow& row : expected) {
        row.events = 2;
    }
    expected[0].offGridByKind[IndexOf(EventKind::NoteStart)] = 1;
    expected[0].offGridByKind[IndexOf(EventKind::EndOfTrack)] = 1;
    EXPECT_EQ(grid.Rows(std::vector{1, 2, 4}), expected);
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
    TempoMap finished = late.Tempos();
    finished.Order();
    late.UseTempoMap(finished);
    EXPECT_DOUBLE_EQ(rowsOf(MidiFile(96, {notes, tempoTrack}), late)[5].maxErrorMs, 2 * Ms(1, 96));
}

// The second walk, for a stale tempo map, starts where the first one did:
// from the running status an earlier file left, so that it walks the same
// events and gives the same counts.
TEST(ResolutionGridRunTest, TheSecondWalkStartsFromTheFirstWalksRunningStatus) {
    testing::FakeWindow window;
    ResolutionCheck check(window);
    ResolutionGrid grid;
    check.AddObserver(grid);
    // Leaves running status 0x90.
    check.CheckImage(testing::ImageOf(MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x40})})));
    // Its first track opens with data bytes, note ons under 0x90, at ticks 3
    // and 6; the second track's tempo holds from tick 0, which makes the map
    // stale.
    const Bytes notes = {0x03, 0x3C, 0x40, 0x03, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes tempoTrack = WithEnd({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    check.CheckImage(testing::ImageOf(MidiFile(96, {notes, tempoTrack})));
    ASSERT_TRUE(check.Outcome().completed);
    ASSERT_FALSE(grid.TemposComplete());
    const std::vector<GridRow> first = grid.Rows();
    const std::vector<GridRow> again = check.GridRows();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i].offGrid, first[i].offGrid) << first[i].resolution;
        EXPECT_EQ(again[i].offGridNotes, first[i].offGridNotes) << first[i].resolution;
        EXPECT_EQ(again[i].first, first[i].first) << first[i].resolution;
    }
    // At 48, tick 3 is one tick of 96 off, at 60 quarter notes a minute.
    EXPECT_EQ(again[10].resolution, 48);
    EXPECT_DOUBLE_EQ(again[10].maxErrorMs, 2 * Ms(1, 96));
}

// A residue keeps its first event and the slowest tempo any of its events
// met, whatever tempos came between: ticks 1, 97 and 193 (and End of Track)
// at 120, 60 and 240 a minute.
TEST(ResolutionGridRunTest, AResidueKeepsItsFirstEventAndSlowestTempoAcrossTempoChanges) {
    const Bytes track = WithEnd({0x01, 0xC0, 0x01,                         // tick 1
                                 0x5F, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // 96: 60 a minute
                                 0x01, 0xC0, 0x02,                         // 97
                                 0x5F, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, // 192: 240 a minute
                                 0x01, 0xC0, 0x03});                       // 193
    for (const GridRow& row : GridOf(MidiFile(96, {track}))) {
        if (row.resolution == 48) {
            GridRow expected{48, 4, 0, 1, 2 * Ms(1, 96), GridPosition{1, 1}};
            expected.events = 6; // three programs, two tempos, End of Track
            expected.offGridByKind[IndexOf(EventKind::ChannelOther)] = 3;
            expected.offGridByKind[IndexOf(EventKind::EndOfTrack)] = 1;
            EXPECT_EQ(row, expected);
        }
    }
}

// The grid against the plain count, on random files with tempo changes: for
// each residue every event counted, notes among them, its first event; and
// the largest move in time of an event that moves, from each event's time in
// the file and in the rounded one, where the tempo events move too. It holds
// the grid's count of a residue's tempo changes only where they change, and
// its sums by tempo change, against each event's own times.
TEST(ResolutionGridRunTest, AgreesWithThePlainCountOnRandomFiles) {
    std::mt19937 random(7);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    constexpr std::int32_t kDivision = 96;
    for (int round = 0; round < 100; ++round) {
        Bytes events;
        // Each event with the tempo in force where the walk meets it: a Set
        // Tempo event's own, from that event on.
        struct Event {
            std::int64_t tick;
            bool note;
            std::uint32_t tempo;
            EventKind kind;
        };
        std::vector<Event> walked;
        std::int64_t tick = 0;
        std::uint32_t inForce = TempoMap::kDefaultTempo;
        for (int e = 0; e < 60; ++e) {
            const int delta = pick(0, 1) == 0 ? 0 : pick(1, 100);
            tick += delta;
            events.push_back(static_cast<std::uint8_t>(delta));
            switch (pick(0, 4)) {
            case 0: {
                const std::uint32_t tempo = static_cast<std::uint32_t>(pick(1, 0xFFFFFF));
                events.insert(events.end(),
                              {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16),
                               static_cast<std::uint8_t>(tempo >> 8),
                               static_cast<std::uint8_t>(tempo)});
                inForce = tempo;
                walked.push_back({tick, false, inForce, EventKind::TempoMeter});
                break;
            }
            case 1:
                events.insert(events.end(), {0xC0, 0x05});
                walked.push_back({tick, false, inForce, EventKind::ChannelOther});
                break;
            case 2: {
                // The sustain pedal, or the volume.
                const bool pedal = pick(0, 1) == 1;
                events.insert(events.end(),
                              {0xB0, static_cast<std::uint8_t>(pedal ? 64 : 7), 0x40});
                walked.push_back(
                    {tick, false, inForce, pedal ? EventKind::Pedal : EventKind::Controller});
                break;
            }
            default:
                // Note offs of another key than the note ons: no note is
                // paired, and so none is lengthened; the residues alone count.
                const bool on = pick(0, 1) == 1;
                const auto velocity = static_cast<std::uint8_t>(pick(0, 1) ? 0x40 : 0);
                const bool sounds = on && velocity != 0;
                events.insert(events.end(),
                              {static_cast<std::uint8_t>(on ? 0x90 : 0x80),
                               static_cast<std::uint8_t>(sounds ? 0x3C : 0x3D), velocity});
                walked.push_back(
                    {tick, sounds, inForce, sounds ? EventKind::NoteStart : EventKind::NoteEnd});
                break;
            }
        }
        walked.push_back({tick, false, inForce, EventKind::EndOfTrack});
        testing::FakeWindow window;
        ResolutionCheck check(window);
        ResolutionGrid grid;
        check.AddObserver(grid);
        check.CheckImage(testing::ImageOf(MidiFile(kDivision, {WithEnd(events)})));
        ASSERT_TRUE(check.Outcome().completed);

        struct Plain {
            std::int64_t events = 0;
            std::int64_t notes = 0;
            std::optional<GridPosition> first;
            std::array<std::int64_t, kEventKinds> kinds{};
        };
        std::vector<Plain> residues(kDivision);
        for (const Event& event : walked) {
            Plain& plain = residues[static_cast<std::size_t>(event.tick % kDivision)];
            ++plain.events;
            plain.notes += event.note ? 1 : 0;
            ++plain.kinds[IndexOf(event.kind)];
            if (!plain.first) {
                plain.first = GridPosition{1, event.tick};
            }
        }
        for (const GridRow& row : grid.Rows()) {
            GridRow expected{row.resolution, 0, 0, 0, 0, std::nullopt};
            expected.events = static_cast<std::int64_t>(walked.size());
            for (std::int32_t r = 0; r < kDivision; ++r) {
                const Plain& plain = residues[static_cast<std::size_t>(r)];
                // The exact tick's fraction, in 96ths.
                const std::int32_t fraction = r * row.resolution % kDivision;
                if (plain.events == 0 || fraction == 0) {
                    continue;
                }
                const double error =
                    std::min(fraction, kDivision - fraction) / static_cast<double>(row.resolution);
                expected.offGrid += plain.events;
                expected.offGridNotes += plain.notes;
                for (std::size_t k = 0; k < kEventKinds; ++k) {
                    expected.offGridByKind[k] += plain.kinds[k];
                }
                expected.maxError = std::max(expected.maxError, error);
                if (!expected.first || plain.first->tick < expected.first->tick) {
                    expected.first = plain.first;
                }
            }
            // Each event's time in both files, in µs: the ticks since the
            // event before at the tempo in force after it, in the file and,
            // every event at its nearest tick, in the rounded one.
            double in = 0;
            double out = 0;
            std::int64_t tickBefore = 0;
            std::int64_t placedBefore = 0;
            std::uint32_t tempoBefore = TempoMap::kDefaultTempo;
            for (const Event& event : walked) {
                const std::int64_t placed = NearestTick(event.tick, row.resolution, kDivision);
                in += static_cast<double>(event.tick - tickBefore) * tempoBefore / kDivision;
                out += static_cast<double>(placed - placedBefore) * tempoBefore / row.resolution;
                if (placed * kDivision != event.tick * row.resolution) {
                    expected.maxErrorMs = std::max(expected.maxErrorMs, std::abs(out - in) / 1000);
                }
                tickBefore = event.tick;
                placedBefore = placed;
                tempoBefore = event.tempo;
            }
            EXPECT_NEAR(row.maxErrorMs, expected.maxErrorMs, 1e-6)
                << "round " << round << " at " << row.resolution;
            expected.maxErrorMs = row.maxErrorMs;
            ASSERT_EQ(row, expected) << "round " << round << " at " << row.resolution;
        }
    }
}

} // namespace
} // namespace quorvel
