#include "ComparisonPresenter.h"
#include "ComparisonTexts.h"
#include "DisplayTexts.h"
#include "FakeComparisonView.h"
#include "FileCheck.h"
#include "FileLoading.h"
#include "MidiBytes.h"
#include "TempDirectory.h"
#include "TrackResolutions.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quorvel::testing::MidiFile;
using quorvel::window::ComparisonPresenter;
using quorvel::window::EnterIn;
using quorvel::window::GridComparison;

std::string Utf8(const std::filesystem::path& path) { return quorvel::Utf8FromPath(path); }

// The comparison the window makes of a checked file.
GridComparison ComparisonOf(const std::filesystem::path& file) {
    quorvel::FileCheck check;
    quorvel::ResolutionGrid grid;
    quorvel::TrackResolutions tracks(quorvel::kDefaultToleranceMs);
    check.AddObserver(grid);
    check.AddObserver(tracks);
    check.CheckPath(file);
    GridComparison comparison = quorvel::window::MakeGridComparison(check, grid);
    comparison.tracks = tracks.Tracks();
    comparison.kinds = tracks.File();
    return comparison;
}

using quorvel::testing::FakeComparisonView;

class ComparisonPresenterTest : public ::testing::Test {
protected:
    ComparisonPresenterTest() {
        // Division 480 and one note 120 ticks in: the optimal resolution is 4.
        song_ = dir_.Write("song.mid",
                           MidiFile(480, {{0x78, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}}));
        presenter_.emplace(view_, ComparisonOf(song_));
        presenter_->Open();
    }

    // The division a written file has, or none when it is not there.
    std::optional<std::int32_t> DivisionOf(const std::string& name) const {
        quorvel::FileCheck check;
        return check.CheckPath(dir_.path() / name).division;
    }

    std::size_t RowOf(std::int32_t resolution) const {
        const auto& rows = view_.tables.at(0).resolutions;
        return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), resolution) -
                                        rows.begin());
    }

    quorvel::testing::TempDirectory dir_;
    std::filesystem::path song_;
    FakeComparisonView view_;
    std::optional<ComparisonPresenter> presenter_;
};

TEST_F(ComparisonPresenterTest, OpensWithEveryRowsCellsAndTheOptimalRowChosen) {
    ASSERT_EQ(view_.tables.size(), 1U);
    const quorvel::window::ComparisonTable& table = view_.tables[0];
    EXPECT_EQ(table.title, "分解能の比較 ― song.mid");
    EXPECT_EQ(table.headers,
              (std::vector<std::string>{
                  "分解能", "状態", "ずれるイベント数", "ずれるノート数", "延ばすノート数",
                  "最大のずれ（ms）", "最大のずれ（元の分解能 480 のティック）",
                  "最初のずれ（トラック）", "最初のずれ（小節:拍:ティック）", "動くもの"}));
    EXPECT_EQ(table.resolutions.front(), 1);
    EXPECT_EQ(table.resolutions.back(), 960);
    ASSERT_TRUE(table.chosenRow);
    EXPECT_EQ(table.resolutions[*table.chosenRow], 4);
    // Resolution 1 moves the note on 120 ticks of the 480 a quarter holds,
    // at the default tempo of 500 ms a quarter; resolution 4 moves nothing,
    // and is the coarsest within 1 ms.
    // The note and End of Track move at 1.
    EXPECT_EQ(table.cells[0],
              (std::vector<std::string>{"1", "丸め", "2", "1", "0", "125.00", "120.00", "1",
                                        "1:1:120", "ノートの開始 1、トラックの終わり 1"}));
    EXPECT_EQ(table.cells[*table.chosenRow],
              (std::vector<std::string>{"4", "正確・最適・推奨（1.00 ms 以内）", "0", "0", "0",
                                        "0.00", "0.00", "―", "―", "―"}));
    EXPECT_EQ(table.recommendedRow, table.chosenRow);
    EXPECT_EQ(table.recommendation, "推奨 4：これより粗い分解能はどれも許容するずれを超える");
    EXPECT_EQ(table.tolerance, "1.00");
    EXPECT_EQ(table.typedMin, 1);
    EXPECT_EQ(table.typedMax, 32767);
    EXPECT_EQ(table.typedDefault, 4);
}

// The tolerance marks the coarsest row within it; the user's row stays
// chosen, and a tolerance that is no number is said under the table.
TEST_F(ComparisonPresenterTest, TheToleranceMovesTheRecommendedRow) {
    view_.selected = RowOf(8);
    presenter_->ToleranceEdited("200");
    ASSERT_EQ(view_.tables.size(), 2U);
    const auto& table = view_.tables.back();
    // Resolution 1 moves the note by 125 ms.
    EXPECT_EQ(table.recommendedRow, RowOf(1));
    EXPECT_EQ(table.cells[RowOf(1)][1], "丸め・推奨（200.00 ms 以内）");
    EXPECT_EQ(table.recommendation, "推奨 1：動くノートの開始がいちばん少ない（1 個）");
    EXPECT_EQ(table.cells[RowOf(4)][1], "正確・最適");
    EXPECT_EQ(table.chosenRow, RowOf(8));
    EXPECT_EQ(view_.results.back(), "");
    presenter_->ToleranceEdited("1,5");
    EXPECT_EQ(view_.tables.size(), 2U);
    EXPECT_EQ(view_.results.back(), quorvel::window::kToleranceOutOfRange);
}

// A typed resolution joins the rows once its save said what it costs, even
// a save the user declined, and is chosen; one already listed adds nothing.
TEST_F(ComparisonPresenterTest, ATypedResolutionJoinsTheRows) {
    view_.reply = quorvel::window::Reply::No;
    view_.typed = 7;
    presenter_->EnterPressed(EnterIn::TypedField);
    ASSERT_EQ(view_.questions.size(), 1U);
    ASSERT_EQ(view_.tables.size(), 2U);
    const auto& table = view_.tables.back();
    ASSERT_TRUE(table.chosenRow);
    EXPECT_EQ(table.resolutions[*table.chosenRow], 7);
    EXPECT_EQ(table.resolutions.size(), view_.tables[0].resolutions.size() + 1);
    EXPECT_TRUE(std::is_sorted(table.resolutions.begin(), table.resolutions.end()));
    // The note at 120 would land on 1.75 of 7: it and End of Track move, as
    // the question said.
    EXPECT_EQ(table.cells[*table.chosenRow][1], "丸め");
    EXPECT_EQ(table.cells[*table.chosenRow][2], "2");
    view_.typed = 96;
    presenter_->EnterPressed(EnterIn::TypedField);
    EXPECT_EQ(view_.tables.size(), 2U);
}

// A file whose every tick counts (÷1) opens on the coarsest row within the
// tolerance, where its optimal row would save nothing.
TEST(ComparisonTableTest, AFileOfEveryTickOpensOnItsRecommendedRow) {
    GridComparison comparison;
    comparison.division = 96;
    comparison.optimal = 96;
    comparison.rows = {quorvel::GridRow{24, 3, 1, 1, 5.2, std::nullopt},
                       quorvel::GridRow{48, 2, 1, 0.5, 0.9, std::nullopt},
                       quorvel::GridRow{96, 0, 0, 0, 0, std::nullopt}};
    EXPECT_EQ(quorvel::window::MakeComparisonTable(comparison).chosenRow, 1U);
    comparison.optimal = 48;
    comparison.rows[1] = quorvel::GridRow{48, 0, 0, 0, 0, std::nullopt};
    EXPECT_EQ(quorvel::window::MakeComparisonTable(comparison).chosenRow, 1U);
    comparison.toleranceMs = 10;
    EXPECT_EQ(quorvel::window::MakeComparisonTable(comparison).chosenRow, 1U);
    EXPECT_EQ(quorvel::window::MakeComparisonTable(comparison).recommendedRow, 0U);
}

TEST(ComparisonTableTest, WithoutAnOptimalResolutionNoRowIsChosen) {
    GridComparison comparison;
    comparison.rows = {quorvel::GridRow{1, 2, 0, 0, 5, std::nullopt}};
    const auto table = quorvel::window::MakeComparisonTable(comparison);
    EXPECT_FALSE(table.chosenRow);
    EXPECT_EQ(table.typedDefault, 1);
}

TEST(ComparisonTextsTest, AFaceWithoutAccessKeysShowsTheWordsAlone) {
    using quorvel::window::WithoutAccessKey;
    EXPECT_EQ(WithoutAccessKey("この分解能で保存(&S)…"), "この分解能で保存…");
    EXPECT_EQ(WithoutAccessKey("&Save"), "Save");
    EXPECT_EQ(WithoutAccessKey("保存"), "保存");
}

TEST_F(ComparisonPresenterTest, AnExactRowIsSavedWithoutAQuestionBesideTheInput) {
    // As it opened, the chosen row's moves were found as busy work.
    EXPECT_EQ(view_.busy, (std::vector<bool>{true, false}));
    view_.busy.clear();
    presenter_->SaveRowRequested();
    EXPECT_TRUE(view_.questions.empty());
    ASSERT_EQ(view_.suggestions.size(), 1U);
    EXPECT_EQ(view_.suggestions[0], Utf8(dir_.path() / "song-4.mid"));
    EXPECT_EQ(DivisionOf("song-4.mid"), 4);
    ASSERT_EQ(view_.results.size(), 1U);
    EXPECT_NE(view_.results[0].find("song-4.mid"), std::string::npos);
    EXPECT_FALSE(view_.failedResults[0]);
    EXPECT_EQ(view_.beeps, 0);
    EXPECT_EQ(view_.busy, (std::vector<bool>{true, false, true, false}));
}

// What a save that moves events does, by the user's answers.
struct LossySaveCase {
    const char* name;
    bool confirm;
    std::optional<std::optional<std::string>> output;
    bool written;
};

void PrintTo(const LossySaveCase& c, std::ostream* out) { *out << c.name; }

class LossySaveTest : public ComparisonPresenterTest,
                      public ::testing::WithParamInterface<LossySaveCase> {};

TEST_P(LossySaveTest, AsksWithTheCostFirstAndWritesOnlyWhatTheUserAgreedTo) {
    const LossySaveCase& c = GetParam();
    view_.reply = c.confirm ? quorvel::window::Reply::Yes : quorvel::window::Reply::No;
    view_.output = c.output;
    view_.selected = RowOf(1);
    presenter_->SaveRowRequested();
    ASSERT_EQ(view_.questions.size(), 1U);
    EXPECT_NE(view_.questions[0].find("分解能 1 ではイベントが動きます"), std::string::npos);
    EXPECT_EQ(view_.suggestions.size(), c.confirm ? 1U : 0U);
    EXPECT_EQ(DivisionOf("song-1.mid").has_value(), c.written);
    // A cancelled question or dialog writes nothing, not even somewhere
    // else, and clears the line under the table, which may say what an
    // earlier save did.
    ASSERT_EQ(view_.results.size(), 1U);
    EXPECT_EQ(view_.results[0].empty(), !c.written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}),
              c.written ? 2 : 1);
    EXPECT_EQ(view_.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LossySaveTest,
    ::testing::Values(LossySaveCase{"agreed", true, std::nullopt, true},
                      LossySaveCase{"declined", false, std::nullopt, false},
                      LossySaveCase{"dialog_cancelled", true,
                                    std::optional<std::optional<std::string>>(std::in_place),
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Work that runs out of memory, or fails otherwise, is said under the table
// or in the list, with a beep, and nothing is written; the chosen row stays
// chosen, and the same row can be tried again.
TEST_F(ComparisonPresenterTest, WorkThatFailsIsSaidAndLeavesTheRowChosen) {
    const struct {
        std::exception_ptr failure;
        std::string said;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), "メモリが足りないため、処理できませんでした"},
        {std::make_exception_ptr(std::length_error("vector")),
         "メモリが足りないため、処理できませんでした"},
        {std::make_exception_ptr(std::runtime_error("?")),
         "予期しない失敗のため、処理できませんでした"},
    };
    for (const auto& c : cases) {
        view_.plantedFailure = c.failure;
        const int beeps = view_.beeps;
        view_.selected = RowOf(1);
        presenter_->TableKeyPressed(quorvel::window::TableKey::Space);
        ASSERT_FALSE(view_.lists.empty());
        EXPECT_TRUE(view_.lists.back().failed) << c.said;
        EXPECT_EQ(view_.lists.back().summary, c.said);
        EXPECT_EQ(view_.lists.back().count, 0U);
        EXPECT_EQ(view_.selected, RowOf(1));
        presenter_->SaveRowRequested();
        ASSERT_FALSE(view_.results.empty());
        EXPECT_EQ(view_.results.back(), c.said);
        EXPECT_TRUE(view_.failedResults.back());
        EXPECT_EQ(view_.beeps, beeps + 2);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
        EXPECT_EQ(view_.busy.back(), false);

        view_.plantedFailure = nullptr;
        presenter_->TableKeyPressed(quorvel::window::TableKey::Space);
        EXPECT_FALSE(view_.lists.back().failed) << c.said;
        EXPECT_GT(view_.lists.back().count, 0U);
        // Back to the optimal row, so that the next case chooses row 1 anew.
        view_.selected = RowOf(4);
        presenter_->TableKeyPressed(quorvel::window::TableKey::Space);
    }
}

// A typed resolution that is no row is asked about as soon as its save is
// estimated: its moves are listed once the save is over, not before the
// question (listing every move of a large file kept it waiting).
TEST_F(ComparisonPresenterTest, ATypedResolutionIsAskedAboutBeforeItsMovesAreListed) {
    view_.typed = 7;
    const int before = view_.busyRuns;
    presenter_->SaveTypedRequested();
    ASSERT_EQ(view_.questions.size(), 1U);
    // Only the estimate ran before the question, and the list said why it
    // lists nothing yet.
    EXPECT_EQ(view_.busyWhenAsked[0], before + 1);
    EXPECT_EQ(view_.listedWhenAsked[0], "分解能 7 で動くイベントは、保存が終わってから示します");
    ASSERT_TRUE(view_.selected.has_value());
    EXPECT_EQ(view_.tables.back().resolutions.at(*view_.selected), 7);
    // Then written, and the row's moves listed.
    EXPECT_EQ(DivisionOf("song-7.mid"), 7);
    ASSERT_FALSE(view_.lists.empty());
    EXPECT_FALSE(view_.lists.back().failed);
    EXPECT_GT(view_.lists.back().count, 0U);
    EXPECT_NE(view_.lists.back().summary.find("分解能 7 で動くイベント"), std::string::npos);
}

// The strip in words names its first runs of bars and then how many more,
// with their largest error: a screen reader says a row moving all over a
// long song in a breath.
TEST(StripTextTest, SaysTheFirstRunsAndHowManyMore) {
    quorvel::window::RowMoves moves;
    for (std::int64_t bar = 1; bar <= 30; bar += 2) { // 15 runs of one bar
        moves.bars.push_back({bar, static_cast<double>(bar), 0});
    }
    moves.bars.push_back({30, 2.5, 0}); // the 15th run is bars 29–30
    const std::string text = quorvel::window::StripText(moves);
    EXPECT_TRUE(text.starts_with("小節 1：最大 1.00 ms、小節 3：最大 3.00 ms、")) << text;
    EXPECT_NE(text.find("小節 19：最大 19.00 ms、ほか 5 か所（最大 29.00 ms）"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("ほか 5 か所（最大 29.00 ms）")) << text;
    moves.bars.resize(3);
    EXPECT_EQ(quorvel::window::StripText(moves),
              "小節 1：最大 1.00 ms、小節 3：最大 3.00 ms、小節 5：最大 5.00 ms");
}

// The strip's cells: a pixel at least, and each pixel finds the cell drawn
// there, the last one drawn over it, or none where no cell is drawn; what
// was drawn at a pixel is what a click there chooses, however many bars
// share a pixel.
TEST(StripGeometryTest, APixelFindsTheCellDrawnThere) {
    for (const auto& [bars, width] : {std::pair<std::int64_t, int>{4, 400}, {1000, 300}, {7, 7}}) {
        std::vector<quorvel::window::StripCell> cells;
        for (std::int64_t bar = 1; bar <= bars; bar += 3) {
            cells.push_back({bar, 1.0, ""});
        }
        // What each pixel shows, painted cell by cell as the faces paint.
        std::vector<std::optional<std::size_t>> drawn(static_cast<std::size_t>(width));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto span = quorvel::window::StripCellSpan(cells[i].bar, bars, width);
            ASSERT_GT(span.right, span.left);
            for (int x = span.left; x < std::min(span.right, width); ++x) {
                drawn[static_cast<std::size_t>(x)] = i;
            }
        }
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(quorvel::window::StripCellAt(x, cells, bars, width),
                      drawn[static_cast<std::size_t>(x)])
                << bars << " bars, " << width << " px, x " << x;
        }
        EXPECT_EQ(quorvel::window::StripCellAt(width, cells, bars, width), std::nullopt);
        EXPECT_EQ(quorvel::window::StripCellAt(-1, cells, bars, width), std::nullopt);
    }
}

// What the faces paint: each column as dark as its darkest bar, whichever
// was drawn last; neighbours of one darkness one run; blank columns none.
TEST(StripGeometryTest, EachColumnIsPaintedAsDarkAsItsDarkestBar) {
    using quorvel::window::StripRun;
    const std::vector<quorvel::window::StripCell> cells = {
        {1, 0.0, ""}, {2, 1.0, ""}, {3, 0.0, ""}, {4, 0.0, ""}, {7, 1.0, ""}, {8, 0.0, ""}};
    // Two bars a pixel: bar 2 darkens the column bar 1 shares, bar 8 drawn
    // over bar 7 leaves it dark; bars 5 and 6 are blank.
    EXPECT_EQ(quorvel::window::StripRuns(cells, 8, 4),
              (std::vector<StripRun>{{0, 1, 1.0}, {1, 2, 0.25}, {3, 4, 1.0}}));
    // Ten pixels a bar: each cell one run, bars 3 and 4 joined.
    EXPECT_EQ(quorvel::window::StripRuns(std::span(cells).first(4), 4, 40),
              (std::vector<StripRun>{{0, 10, 0.25}, {10, 20, 1.0}, {20, 40, 0.25}}));
    EXPECT_TRUE(quorvel::window::StripRuns(cells, 8, 0).empty());
    EXPECT_TRUE(quorvel::window::StripRuns(cells, 0, 40).empty());
}

TEST_F(ComparisonPresenterTest, NoRowChosenBeepsAndAsksNothing) {
    view_.selected.reset();
    presenter_->SaveRowRequested();
    presenter_->EnterPressed(EnterIn::Table);
    EXPECT_EQ(view_.beeps, 2);
    EXPECT_TRUE(view_.suggestions.empty());
    EXPECT_TRUE(view_.results.empty());
}

TEST_F(ComparisonPresenterTest, ATypedResolutionOutsideTheRangeIsRefusedWithItsLine) {
    for (const std::optional<std::int64_t> typed :
         {std::optional<std::int64_t>(0), std::optional<std::int64_t>(32768),
          std::optional<std::int64_t>()}) {
        view_.typed = typed;
        presenter_->EnterPressed(EnterIn::TypedField);
    }
    EXPECT_EQ(view_.results, std::vector<std::string>(3, "分解能は 1～32767 で指定してください"));
    EXPECT_EQ(view_.beeps, 3);
    EXPECT_TRUE(view_.suggestions.empty());
}

TEST_F(ComparisonPresenterTest, EnterSavesWhatHasTheFocus) {
    view_.typed = 960; // finer than the division: exact, and no row
    presenter_->EnterPressed(EnterIn::TypedField);
    EXPECT_EQ(DivisionOf("song-960.mid"), 960);
    presenter_->EnterPressed(EnterIn::Table);
    EXPECT_EQ(DivisionOf("song-4.mid"), 4);
    // In the tolerance's field, which marks the rows as it is typed, Enter
    // saves nothing.
    const auto saved = std::distance(std::filesystem::directory_iterator(dir_.path()), {});
    presenter_->EnterPressed(EnterIn::ToleranceField);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), saved);
}

TEST_F(ComparisonPresenterTest, TheInputChosenAsOutputIsRefusedAndKeptAsItWas) {
    const std::vector<std::uint8_t> before = dir_.Read("song.mid");
    view_.output = std::optional<std::string>(Utf8(song_));
    presenter_->SaveRowRequested();
    ASSERT_EQ(view_.results.size(), 1U);
    EXPECT_EQ(view_.results[0], "出力先が入力ファイルです");
    EXPECT_TRUE(view_.failedResults[0]);
    EXPECT_EQ(view_.beeps, 1);
    EXPECT_EQ(dir_.Read("song.mid"), before);
}

// The page's way: the file's bytes handed over for each question, the
// question of a save that moves events answered later, and a download.
class HandedSaveTest : public ::testing::Test {
protected:
    HandedSaveTest() {
        const auto bytes = MidiFile(480, {{0x78, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}});
        song_.assign(bytes.begin(), bytes.end());
        // Checked as a file (no Windows name holds "<"), named as the page
        // names a file it was given.
        GridComparison comparison = ComparisonOf(dir_.Write("song.mid", bytes));
        comparison.path = comparison.fileName = "a<b>.mid";
        file_.Hand(song_);
        presenter_.emplace(view_, std::move(comparison), file_);
        presenter_->Open();
        file_.Hand(std::nullopt);
        view_.reply = quorvel::window::Reply::Later;
    }

    std::size_t RowOf(std::int32_t resolution) const {
        const auto& rows = view_.tables.at(0).resolutions;
        return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), resolution) -
                                        rows.begin());
    }

    quorvel::testing::TempDirectory dir_;
    quorvel::FileImage song_;
    std::vector<std::pair<std::string, quorvel::FileImage>> downloads_;
    quorvel::window::HandedBytes file_{
        "a<b>.mid", [this](const std::string& name, const quorvel::FileImage& bytes) {
            downloads_.emplace_back(name, bytes);
        }};
    FakeComparisonView view_;
    std::optional<ComparisonPresenter> presenter_;
};

TEST_F(HandedSaveTest, AQuestionAnsweredLaterWritesOnceWhatTheUserAgreedTo) {
    // As it opened, the optimal row's moves were found in the handed bytes.
    ASSERT_FALSE(view_.lists.empty());
    EXPECT_FALSE(view_.lists.back().failed);

    view_.selected = RowOf(1);
    file_.Hand(song_);
    presenter_->SaveRowRequested();
    ASSERT_EQ(view_.questions.size(), 1U);
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(view_.results.empty());
    // A second press while the question waits starts no second save.
    presenter_->SaveRowRequested();
    presenter_->TableKeyPressed(quorvel::window::TableKey::Enter);
    EXPECT_EQ(view_.questions.size(), 1U);

    presenter_->RoundingAnswered(true);
    ASSERT_EQ(downloads_.size(), 1U);
    // Named as a browser can save it, and said so.
    EXPECT_EQ(downloads_[0].first, "a_b_-1.mid");
    EXPECT_EQ(view_.suggestions, std::vector<std::string>{"a_b_-1.mid"});
    ASSERT_EQ(view_.results.size(), 1U);
    EXPECT_NE(view_.results[0].find("a_b_-1.mid"), std::string::npos);
    EXPECT_FALSE(view_.failedResults[0]);
    quorvel::FileCheck check;
    EXPECT_EQ(check.CheckBytes(downloads_[0].second).division, 1);
    // An answer with no question waiting does nothing.
    presenter_->RoundingAnswered(true);
    EXPECT_EQ(downloads_.size(), 1U);

    // Declined later: nothing is written, and the line clears.
    file_.Hand(song_);
    presenter_->SaveRowRequested();
    presenter_->RoundingAnswered(false);
    EXPECT_EQ(downloads_.size(), 1U);
    EXPECT_EQ(view_.results.back(), "");
}

TEST_F(HandedSaveTest, BytesNotHandedOverAreAFileThatCannotBeRead) {
    view_.selected = RowOf(4);
    presenter_->SaveRowRequested();
    ASSERT_EQ(view_.results.size(), 1U);
    EXPECT_EQ(view_.results[0], quorvel::kNoFileText);
    EXPECT_TRUE(view_.failedResults[0]);
    EXPECT_EQ(view_.beeps, 1);
    EXPECT_TRUE(downloads_.empty());
}

// The table's keys on a face without a table of its own: the arrows, Home
// and End go to a row and list its moves, Space lists the row the keyboard
// is on, Enter saves it, Escape closes.
TEST_F(HandedSaveTest, TheTablesKeysChooseSaveAndClose) {
    using quorvel::window::TableKey;
    const std::size_t rows = view_.tables.at(0).resolutions.size();
    const struct {
        TableKey key;
        std::size_t from;
        std::size_t to;
    } cases[] = {{TableKey::Down, 0, 1}, {TableKey::Up, 3, 2},
                 {TableKey::Up, 0, 0},   {TableKey::Down, rows - 1, rows - 1},
                 {TableKey::Home, 5, 0}, {TableKey::End, 2, rows - 1},
                 {TableKey::Space, 3, 3}};
    for (const auto& c : cases) {
        view_.selected = c.from;
        file_.Hand(song_);
        presenter_->TableKeyPressed(c.key);
        EXPECT_EQ(view_.selected, c.to) << static_cast<int>(c.key) << " from " << c.from;
        EXPECT_EQ(view_.lists.back().summary.find(
                      "分解能 " + std::to_string(view_.tables[0].resolutions[c.to])),
                  0U)
            << view_.lists.back().summary;
    }
    EXPECT_TRUE(view_.questions.empty());
    EXPECT_TRUE(downloads_.empty());
    EXPECT_FALSE(view_.closed);

    view_.selected = RowOf(4);
    file_.Hand(song_);
    presenter_->TableKeyPressed(TableKey::Enter);
    ASSERT_EQ(downloads_.size(), 1U);
    EXPECT_EQ(downloads_[0].first, "a_b_-4.mid");
    presenter_->TableKeyPressed(TableKey::Escape);
    EXPECT_TRUE(view_.closed);
}

} // namespace

// The list under the table follows the chosen row: its moved events, counted
// per track, and the strip across the song, with moves in bars 2 and 7 only.
TEST(ComparisonMovesTest, TheListAndStripFollowTheChosenRow) {
    const quorvel::testing::TempDirectory dir;
    // Division 480 in 4/4: a bar is 1,920 ticks. Track 1 plays C4 at 1,927
    // and 11,533, each 120 ticks long; track 2 plays E4 on channel 2 at
    // 11,530 for 240. At resolution 4 (120 ticks of the file) every one of
    // those moves, by 7, 13 and 10 ticks, and so does each End of Track.
    const auto song =
        dir.Write("bars.mid",
                  MidiFile(480, {{0x8F, 0x07, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x40, 0xCA, 0x0E,
                                  0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                                 {0xDA, 0x0A, 0x91, 0x40, 0x64, 0x81, 0x70, 0x81, 0x40, 0x40, 0x00,
                                  0xFF, 0x2F, 0x00}}));
    FakeComparisonView view;
    ComparisonPresenter presenter(view, ComparisonOf(song));
    presenter.Open();
    const std::vector<std::int32_t> rows = view.tables.at(0).resolutions;
    // Each row says which tracks it moves: track 2 is on a grid of 48, so at
    // 96 only track 1 moves, at 4 both.
    const auto movingAt = [&](std::int32_t resolution) {
        const auto row = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), resolution) -
                                                  rows.begin());
        return view.tables.at(0).cells.at(row).back();
    };
    EXPECT_EQ(movingAt(96), "ノートの開始 2、ノートの終わり 2、トラックの終わり 1（トラック 1）");
    EXPECT_TRUE(movingAt(4).ends_with("（トラック 1、2）")) << movingAt(4);
    EXPECT_EQ(movingAt(480), "―");
    view.selected = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), 4) - rows.begin());
    presenter.RowChosen();

    ASSERT_FALSE(view.lists.empty());
    const quorvel::window::MovesList& list = view.lists.back();
    EXPECT_EQ(list.summary, "分解能 4 で動くイベント 8（トラック 1：5、トラック 2：3）");
    EXPECT_FALSE(list.failed);
    ASSERT_EQ(list.count, 8U);
    EXPECT_EQ(list.songBars, 7);
    ASSERT_EQ(list.strip.size(), 2U);
    EXPECT_EQ(list.strip[0].bar, 2);
    EXPECT_NEAR(list.strip[0].shade, 7.0 / 13.0, 1e-9);
    EXPECT_EQ(list.strip[0].tip, "小節 2：最大 7.29 ms");
    EXPECT_EQ(list.strip[1].bar, 7);
    EXPECT_EQ(list.strip[1].shade, 1.0);
    EXPECT_EQ(list.stripText, "小節 2：最大 7.29 ms、小節 7：最大 13.54 ms");
    // In time, ties by track, in the window's words, the new tick in ticks
    // of 4 and the new place, its tick in ticks of 4: track 2's note at
    // 11,530 comes before track 1's at 11,533.
    EXPECT_EQ(presenter.MoveCells(0),
              (std::vector<std::string>{"1", "2:1:007", "ノートオン C4 ch 1", "1927", "16", "2:1:0",
                                        "7.29", ""}));
    EXPECT_EQ(presenter.MoveCells(2),
              (std::vector<std::string>{"2", "7:1:010", "ノートオン E4 ch 2", "11530", "96",
                                        "7:1:0", "10.42", ""}));
    EXPECT_EQ(presenter.MoveCells(3),
              (std::vector<std::string>{"1", "7:1:013", "ノートオン C4 ch 1", "11533", "96",
                                        "7:1:0", "13.54", ""}));
    EXPECT_EQ(presenter.MoveCells(5),
              (std::vector<std::string>{"1", "7:1:133", "トラックの終わり", "11653", "97", "7:1:1",
                                        "13.54", ""}));

    // Copied rows are TSV under the header; the whole list is saved as CSV
    // for a spreadsheet (UTF-8 with its mark, CR LF), as a file is written,
    // beside the song under a name of its own unless the user says otherwise.
    const std::size_t copied[] = {0, 2};
    EXPECT_EQ(presenter.CopyMoves(copied),
              "トラック\t位置（小節:拍:ティック）\tイベント\t元のティック\t新しい分解能のティック\t"
              "新しい位置（小節:拍:ティック）\tずれ（ms）\tノートの長さ\n"
              "1\t2:1:007\tノートオン C4 ch 1\t1927\t16\t2:1:0\t7.29\t\n"
              "2\t7:1:010\tノートオン E4 ch 2\t11530\t96\t7:1:0\t10.42\t\n");
    presenter.SaveMovesRequested();
    ASSERT_FALSE(view.results.empty());
    EXPECT_EQ(view.results.back(), "一覧を bars-4-moves.csv に保存しました（8 行）");
    const auto csv = quorvel::ReadWholeFile(dir.path() / "bars-4-moves.csv", 1 << 20);
    ASSERT_TRUE(csv);
    const std::string text(csv->begin(), csv->end());
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFトラック,位置（小節:拍:ティック）,イベント,"))
        << text;
    EXPECT_NE(text.find("\r\n1,2:1:007,ノートオン C4 ch 1,1927,16,2:1:0,7.29,\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);

    // A bar of the strip scrolls the list to its first move; a bar without
    // one beeps.
    presenter.BarChosen(7);
    EXPECT_EQ(view.scrolledTo, std::vector<std::size_t>{2});
    presenter.BarChosen(3);
    presenter.BarChosen(std::nullopt);
    EXPECT_EQ(view.scrolledTo.size(), 1U);
    EXPECT_EQ(view.beeps, 2);
    // Nothing chosen, nothing copied: a beep.
    const int beepsBefore = view.beeps;
    EXPECT_EQ(presenter.CopyMoves({}), "");
    EXPECT_EQ(view.beeps, beepsBefore + 1);

    // A header sorts the list by its column, a second click the other way;
    // moves alike in it stay in time. Copying, saving and the strip's bars
    // go by the list as shown.
    const auto column = [&](std::size_t index) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < 8; ++i) {
            cells.push_back(presenter.MoveCells(i).at(index));
        }
        return cells;
    };
    const std::vector<std::string> inTime = column(quorvel::window::kMoveTickColumn);
    presenter.MovesHeaderClicked(quorvel::window::kMoveErrorColumn);
    EXPECT_EQ(view.lists.back().sortColumn,
              std::optional<std::size_t>(quorvel::window::kMoveErrorColumn));
    EXPECT_FALSE(view.lists.back().descending);
    EXPECT_EQ(view.lists.back().count, 8U);
    EXPECT_EQ(column(quorvel::window::kMoveErrorColumn),
              (std::vector<std::string>{"7.29", "7.29", "10.42", "10.42", "10.42", "13.54", "13.54",
                                        "13.54"}));
    presenter.MovesHeaderClicked(quorvel::window::kMoveErrorColumn);
    EXPECT_TRUE(view.lists.back().descending);
    EXPECT_EQ(column(quorvel::window::kMoveErrorColumn),
              (std::vector<std::string>{"13.54", "13.54", "13.54", "10.42", "10.42", "10.42",
                                        "7.29", "7.29"}));
    // 13.54 ms: track 1's note on at 11,533, then its note off and End of
    // Track, in time.
    EXPECT_EQ(column(quorvel::window::kMoveTickColumn),
              (std::vector<std::string>{"11533", "11653", "11653", "11530", "11770", "11770",
                                        "1927", "2047"}));
    const std::size_t first[] = {0};
    EXPECT_NE(presenter.CopyMoves(first).find("\n1\t7:1:013\tノートオン C4 ch 1\t11533\t"),
              std::string::npos);
    view.scrolledTo.clear();
    presenter.BarChosen(7);
    presenter.BarChosen(2);
    EXPECT_EQ(view.scrolledTo, (std::vector<std::size_t>{0, 6}));
    presenter.SaveMovesRequested();
    const auto sorted = quorvel::ReadWholeFile(dir.path() / "bars-4-moves.csv", 1 << 20);
    ASSERT_TRUE(sorted);
    const std::string sortedText(sorted->begin(), sorted->end());
    EXPECT_NE(sortedText.find("ノートの長さ\r\n1,7:1:013,ノートオン C4 ch 1,11533,"),
              std::string::npos)
        << sortedText;
    // Words sort as their text; the place before is the list's time again.
    presenter.MovesHeaderClicked(quorvel::window::kMoveEventColumn);
    const std::vector<std::string> words = column(quorvel::window::kMoveEventColumn);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end())) << words.front();
    presenter.MovesHeaderClicked(quorvel::window::kMovePlaceColumn);
    EXPECT_EQ(column(quorvel::window::kMoveTickColumn), inTime);

    // The tolerance only marks the rows again: the list stays, unread.
    const std::size_t busyBefore = view.busy.size();
    const std::size_t listsBefore = view.lists.size();
    presenter.ToleranceEdited("20");
    EXPECT_EQ(view.busy.size(), busyBefore);
    EXPECT_EQ(view.lists.size(), listsBefore);

    // Another row, another list: at the optimal resolution nothing moves.
    view.selected =
        static_cast<std::size_t>(std::find(rows.begin(), rows.end(), 480) - rows.begin());
    presenter.RowChosen();
    EXPECT_EQ(view.lists.back().summary, "分解能 480 で動くイベントはありません");
    EXPECT_EQ(view.lists.back().sortColumn, std::nullopt);
    EXPECT_EQ(view.lists.back().count, 0U);
    EXPECT_TRUE(view.lists.back().strip.empty());

    // The file gone since its check: the line says so, and lists nothing.
    std::filesystem::remove(song);
    view.selected = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), 1) - rows.begin());
    presenter.RowChosen();
    EXPECT_EQ(view.lists.back().summary, "ファイルがありません");
    EXPECT_TRUE(view.lists.back().failed);
    EXPECT_EQ(view.lists.back().count, 0U);
}

// The strip's keys, as every face reads them, and how dark a cell is drawn.
TEST(ComparisonMovesTest, StripKeysAndDarkness) {
    using quorvel::window::StripCellAfter;
    using quorvel::window::StripKey;
    const struct {
        StripKey key;
        std::size_t focused;
        std::size_t count;
        std::size_t after;
    } cases[] = {
        {StripKey::Previous, 2, 5, 1}, {StripKey::Previous, 0, 5, 0}, {StripKey::Next, 2, 5, 3},
        {StripKey::Next, 4, 5, 4},     {StripKey::First, 3, 5, 0},    {StripKey::Last, 1, 5, 4},
        {StripKey::Choose, 3, 5, 3},   {StripKey::Next, 0, 0, 0},     {StripKey::Choose, 9, 5, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripCellAfter(c.key, c.focused, c.count), c.after)
            << static_cast<int>(c.key) << " from " << c.focused << " of " << c.count;
    }
    EXPECT_EQ(quorvel::window::StripDarkness({1, 0.0, ""}), 0.25);
    EXPECT_EQ(quorvel::window::StripDarkness({1, 1.0, ""}), 1.0);
}

namespace {

// Why a row is recommended, said from what it moves.
TEST(RecommendationTextTest, SaysWhatTheRowMoves) {
    quorvel::GridRow pedal;
    pedal.resolution = 240;
    pedal.offGridByKind[quorvel::IndexOf(quorvel::EventKind::Pedal)] = 92;
    pedal.offGrid = 92;
    EXPECT_EQ(quorvel::window::RecommendationText(pedal),
              "推奨 240：ノートは動かない（ペダル 92 個だけが動く）");
    quorvel::GridRow ends = pedal;
    ends.resolution = 96;
    ends.offGridByKind[quorvel::IndexOf(quorvel::EventKind::NoteEnd)] = 16;
    ends.offGrid = 108;
    EXPECT_EQ(quorvel::window::RecommendationText(ends),
              "推奨 96：ノートの開始は動かない（ノートの終わり 16 個、ペダル 92 個が動く）");
}

} // namespace
