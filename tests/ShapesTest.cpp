#include "FileCheck.h"
#include "GridCosts.h"
#include "MidiBytes.h"
#include "RescaleFile.h"
#include "ShapeFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

// The shapes that once cost the comparison the square of their size, a pass
// per row or a clear of every key per track, each built large enough that
// such a program would not finish while the tests run. The figures must be
// the rescale's own; the time is measured in bench/run-shapes.
struct ShapeCase {
    std::string name;
    // Made when the case runs, not when the tests are listed: each test runs
    // in a process of its own, and under the sanitizers making every shape
    // for every one of them took over a second each.
    std::function<shapes::Bytes()> make;
    std::int32_t resolution; // a row where something is lengthened or moved
    std::int64_t notesLengthened;
};

// Named, not dumped byte by byte, when a case fails.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class ShapesTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapesTest, GridRowsAreTheRescalesFiguresAndTheFileIsWritten) {
    const ShapeCase& c = GetParam();
    const shapes::Bytes file = c.make();
    FileCheck check;
    ResolutionGrid grid;
    check.AddObserver(grid);
    check.CheckBytes(testing::ImageOf(file));
    ASSERT_TRUE(check.Outcome().completed);
    const std::vector<std::int32_t> targets{c.resolution};
    const std::vector<GridRow> rows = check.GridRows(targets);
    ASSERT_FALSE(rows.empty());
    bool seen = false;
    for (const GridRow& row : rows) {
        if (row.resolution != c.resolution && row.resolution != rows.front().resolution) {
            continue;
        }
        const auto estimate =
            EstimateRescaleBytes(testing::ImageOf(file), {row.resolution, true, false});
        ASSERT_TRUE(std::holds_alternative<RescaleReport>(estimate)) << row.resolution;
        GridRow rescaled = RowOfCost(row.resolution, std::get<RescaleReport>(estimate).cost);
        EXPECT_NEAR(row.maxErrorMs, rescaled.maxErrorMs, 1e-9) << row.resolution;
        rescaled.maxErrorMs = row.maxErrorMs;
        EXPECT_EQ(row, rescaled) << "at " << row.resolution;
        if (row.resolution == c.resolution) {
            seen = true;
            EXPECT_EQ(row.notesLengthened, c.notesLengthened);
            // Written too, so that the re-check of what was written runs.
            const auto written =
                RescaleBytes(testing::ImageOf(file), {row.resolution, true, false});
            ASSERT_TRUE(std::holds_alternative<RescaledBytes>(written)) << row.resolution;
            EXPECT_EQ(std::get<RescaledBytes>(written).report.cost,
                      std::get<RescaleReport>(estimate).cost);
        }
    }
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapesTest,
    ::testing::Values(
        // 200,000 note events held behind one lengthened note off.
        ShapeCase{"notes_in_a_lengthened_tick",
                  [] { return shapes::NotesInALengthenedTick(100000); }, 24, 1},
        // Its note, from tick 164 to 171 of a quarter note, is one tick at 12.
        ShapeCase{"a_million_meters", [] { return shapes::ManyMeters(1000000); }, 12, 1},
        ShapeCase{"tempos_across_many_tracks",
                  [] { return shapes::ManyTemposManyTracks(200000, 3000); }, 24, 3000},
        // Ticks 7 and 12 of 480 are both tick 1 at 48.
        ShapeCase{"every_track_there_can_be", [] { return shapes::ManyTracks(65535); }, 48, 65535},
        // Notes 7 ticks of 960 apart, 2 long: at 96, four in five start and
        // end within one tick.
        ShapeCase{"short_notes", [] { return shapes::ShortNotes(300000); }, 96, 240000},
        // 2,048 note offs waiting a tick while 300,000 events go before them.
        ShapeCase{"events_behind_every_key_lengthened",
                  [] { return shapes::EventsBehindEveryKeyLengthened(300000); }, 24, 2048}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorvel
