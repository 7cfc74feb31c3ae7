// What a save may move (動かすもの) and 分解能を変えずに直す, as the
// comparison offers them: the rows it marks for a choice are those the
// rescale's own --only writes, and a save writes with the choice.
#include "ComparisonPresenter.h"
#include "ComparisonTexts.h"
#include "FakeComparisonView.h"
#include "FileCheck.h"
#include "FileLoading.h"
#include "MidiBytes.h"
#include "RescaleFile.h"
#include "TempDirectory.h"
#include "TrackResolutions.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::Bytes;
using window::ComparisonPresenter;
using window::GridComparison;

struct Checked {
    GridComparison comparison;
    FileImage bytes;
};

Checked CheckedBytes(const Bytes& file) {
    FileCheck check;
    ResolutionGrid grid;
    TrackResolutions tracks(kDefaultToleranceMs);
    check.AddObserver(grid);
    check.AddObserver(tracks);
    const FileImage image(file.begin(), file.end());
    check.CheckBytes(image);
    Checked checked{window::MakeGridComparison(check, grid), image};
    checked.comparison.tracks = tracks.Tracks();
    checked.comparison.kinds = tracks.File();
    return checked;
}

// Whether the rescale with --only's choice refuses the row for moving what
// the choice leaves out; none where it refuses the row for another reason.
std::optional<bool> RescaleMovesUnchosen(const FileImage& bytes, std::int32_t resolution,
                                         const MoveChoice& choice) {
    RescaleOptions options(resolution, true);
    options.only = choice;
    const RescaleResult result = EstimateRescaleBytes(bytes, options);
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        if (refusal->kind != RescaleRefusalKind::MovesUnchosen) {
            return std::nullopt;
        }
        return true;
    }
    return false;
}

// Every listed row, for each choice, marked as the rescale refuses it.
void ExpectMarksAgreeWithTheRescale(const Checked& checked, std::vector<MoveChoice> choices,
                                    const std::string& name) {
    if (const auto holding = window::HoldingBackChoice(checked.comparison.kinds)) {
        choices.push_back(*holding);
    }
    for (const GridRow& row : checked.comparison.rows) {
        for (const MoveChoice& choice : choices) {
            const auto refused = RescaleMovesUnchosen(checked.bytes, row.resolution, choice);
            if (!refused) {
                continue;
            }
            EXPECT_EQ(window::MovesOnlyChosen(checked.comparison.tracks, row, choice), !*refused)
                << name << " at " << row.resolution << ", " << choice.tracks.size()
                << " tracks and " << choice.kinds.size() << " kinds chosen";
        }
    }
}

const std::vector<MoveChoice> kChoices{
    {{}, {EventKind::NoteStart}},
    {{}, {EventKind::NoteStart, EventKind::NoteEnd}},
    {{}, {EventKind::NoteStart, EventKind::Pedal, EventKind::PitchBend}},
    {{}, {EventKind::NoteStart, EventKind::Pedal, EventKind::PitchBend, EventKind::EndOfTrack}},
    {{}, {EventKind::NoteStart, EventKind::NoteEnd, EventKind::Pedal, EventKind::PitchBend}},
    {{}, {EventKind::Pedal, EventKind::PitchBend, EventKind::TempoMeter}},
    {{1}, {}},
    {{2}, {EventKind::Pedal, EventKind::EndOfTrack}},
};

// Division 96. Track 1: C4 from 0 to 48, a tempo at 24, D4 from 47 to 48
// and End of Track at 48: where D4's start lands on its end's tick, its
// note off is put later, and End of Track behind it, though both are on
// the grid. Track 2: a pedal at 3, a pitch bend at 7, E4 from 48 to 96 and
// End of Track at 96.
const Bytes kMixed = testing::Join(
    {testing::Header(2, 96), testing::Track({0x00, 0x90, 0x3C, 0x64, 0x18, 0xFF, 0x51, 0x03, 0x07,
                                             0xA1, 0x20, 0x17, 0x90, 0x3E, 0x64, 0x01, 0x80, 0x3C,
                                             0x40, 0x00, 0x80, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00}),
     testing::Track({0x03, 0xB0, 0x40, 0x7F, 0x04, 0xE1, 0x00, 0x48, 0x29, 0x91,
                     0x40, 0x64, 0x30, 0x81, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00})});

TEST(MoveChoiceTest, TheRowsMarkedForAChoiceAreThoseTheRescaleWritesWithOnly) {
    const Checked mixed = CheckedBytes(kMixed);
    ASSERT_GT(mixed.comparison.rows.size(), 10U);
    ExpectMarksAgreeWithTheRescale(mixed, kChoices, "the mixed file");
}

TEST(MoveChoiceTest, TheMarksAgreeWithTheRescaleOnTheSharedFiles) {
    const std::filesystem::path suite = QUORVEL_SHARED_MIDI_DIR;
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << suite;
    }
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        if (entry.path().extension() != ".mid") {
            continue;
        }
        const auto bytes = ReadWholeFile(entry.path(), std::uint64_t{1} << 24);
        if (!bytes) {
            continue;
        }
        const Checked checked = CheckedBytes(Bytes(bytes->begin(), bytes->end()));
        ExpectMarksAgreeWithTheRescale(checked, kChoices, entry.path().filename().string());
    }
}

// Division 960. Track 1 plays four sixteenths (240 ticks apart); track 2
// presses the pedal a tick late, at 1, and lets it go at 961: the file is
// held at 960 by track 2's pedal alone, and at 4 only the pedal moves, by a
// tick (0.52 ms at the default tempo).
const Bytes kHeldByThePedal =
    testing::Join({testing::Header(2, 960),
                   testing::Track({0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x40, 0x00,
                                   0x90, 0x3E, 0x64, 0x81, 0x70, 0x80, 0x3E, 0x40, 0x00, 0x90,
                                   0x40, 0x64, 0x81, 0x70, 0x80, 0x40, 0x40, 0x00, 0x90, 0x41,
                                   0x64, 0x81, 0x70, 0x80, 0x41, 0x40, 0x00, 0xFF, 0x2F, 0x00}),
                   testing::Track({0x01, 0xB0, 0x40, 0x7F, 0x87, 0x40, 0xB0, 0x40, 0x00, 0x87, 0x3F,
                                   0xFF, 0x2F, 0x00})});

class MoveChoicePresenterTest : public ::testing::Test {
protected:
    MoveChoicePresenterTest() {
        const auto song = dir_.Write("held.mid", kHeldByThePedal);
        Checked checked = CheckedBytes(kHeldByThePedal);
        checked.comparison.path = Utf8FromPath(song);
        checked.comparison.fileName = "held.mid";
        presenter_.emplace(view_, std::move(checked.comparison));
        presenter_->Open();
    }

    std::size_t RowOf(std::int32_t resolution) const {
        const auto& rows = view_.tables.at(0).resolutions;
        return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), resolution) -
                                        rows.begin());
    }
    const std::string& State(std::int32_t resolution) const {
        return view_.tables.back().cells.at(RowOf(resolution)).at(1);
    }
    std::optional<CheckOutcome> Written(const std::string& name) const {
        FileCheck check;
        const CheckOutcome outcome = check.CheckPath(dir_.path() / name);
        return outcome.division ? std::optional(outcome) : std::nullopt;
    }

    testing::TempDirectory dir_;
    testing::FakeComparisonView view_;
    std::optional<ComparisonPresenter> presenter_;
};

// The row chosen first moves only the pedal, so the comparison opens moving
// only what holds the file back; the rows that would move more are marked,
// and lose the marks once everything may move.
TEST_F(MoveChoicePresenterTest, OpensOnWhatHoldsTheFileBackAndMarksTheRowsThatMoveMore) {
    const window::ComparisonTable& table = view_.tables.at(0);
    EXPECT_EQ(
        table.moveChoices,
        (std::vector<std::string>{"すべて", "分解能を決めているものだけ（トラック 2 のペダル）"}));
    EXPECT_EQ(table.moveChoice, 1U);
    ASSERT_TRUE(table.chosenRow);
    EXPECT_EQ(table.resolutions[*table.chosenRow], 4);
    EXPECT_EQ(State(4), "丸め・推奨（1.00 ms 以内）");
    EXPECT_EQ(State(3), "丸め・ほかも動く");
    EXPECT_EQ(State(960), "正確・最適");
    EXPECT_TRUE(view_.keepDivisionOffered);
    EXPECT_FALSE(view_.keepDivisionChecked);

    view_.selected = RowOf(8);
    presenter_->MoveChoiceChosen(0);
    EXPECT_EQ(view_.tables.back().moveChoice, 0U);
    EXPECT_EQ(State(3), "丸め");
    EXPECT_EQ(view_.tables.back().chosenRow, RowOf(8));
}

// With only what holds the file back chosen, a resolution that moves the
// notes is refused before anything is asked or written; one that moves only
// the pedal is written, exact at its resolution.
TEST_F(MoveChoicePresenterTest, ASaveMovesOnlyWhatIsChosen) {
    view_.typed = 3;
    presenter_->SaveTypedRequested();
    EXPECT_TRUE(view_.questions.empty());
    ASSERT_FALSE(view_.results.empty());
    EXPECT_EQ(view_.results.back(), "分解能 3 では選んでいないイベントが 6 個動くため保存しません"
                                    "（最初はトラック 1 のティック 240）");
    EXPECT_TRUE(view_.failedResults.back());
    EXPECT_FALSE(Written("held-3.mid"));

    presenter_->SaveAt(4);
    ASSERT_EQ(view_.questions.size(), 1U);
    EXPECT_TRUE(view_.questions[0].starts_with("分解能 4 ではイベントが動きます。"))
        << view_.questions[0];
    ASSERT_EQ(view_.suggestions.size(), 1U);
    const auto written = Written(std::filesystem::path(view_.suggestions[0]).filename().string());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->division, 4);
    EXPECT_EQ(written->Optimal(), 4);
}

// 分解能を変えずに直す is offered where the division is a multiple of the
// row's resolution: the save keeps 960 and puts the pedal on 4's grid, and
// a row it cannot keep the division at clears the box.
TEST_F(MoveChoicePresenterTest, KeepingTheDivisionPutsTheEventsOnTheGrid) {
    presenter_->KeepDivisionChanged(true);
    EXPECT_TRUE(view_.keepDivisionChecked);
    presenter_->SaveRowRequested();
    ASSERT_EQ(view_.questions.size(), 1U);
    EXPECT_TRUE(view_.questions[0].starts_with(
        "分解能 4 のグリッドに合わせると、イベントが動きます（分解能 960 のまま保存します）。"))
        << view_.questions[0];
    ASSERT_EQ(view_.suggestions.size(), 1U);
    const auto written = Written(std::filesystem::path(view_.suggestions[0]).filename().string());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->division, 960);
    EXPECT_EQ(written->Optimal(), 4);
    EXPECT_TRUE(view_.results.back().starts_with("held-4.mid を分解能 960 のまま、分解能 4 の"
                                                 "グリッドに合わせて保存しました"))
        << view_.results.back();

    view_.selected = RowOf(72);
    presenter_->RowChosen();
    EXPECT_FALSE(view_.keepDivisionOffered);
    EXPECT_FALSE(view_.keepDivisionChecked);
    presenter_->KeepDivisionChanged(true);
    EXPECT_FALSE(view_.keepDivisionChecked);
}

} // namespace
} // namespace quorvel
