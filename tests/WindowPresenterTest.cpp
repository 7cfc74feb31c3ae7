/*
 * Runs a WindowPresenter against a view with no toolkit and compares what that view recorded with
 * what the window should show. A test picks a drive or file on the fake view, calls the presenter
 * as an event handler would, then reads lines, tips, beeps and busy changes. The two call each
 * other: showing a folder reports back to the presenter, so the view's pointer must be set before
 * the presenter opens. The files lie in a temporary directory that is the current folder while a
 * fixture test runs. The folder lines and the elided file name line are checked by direct calls.
 */
#include "WindowPresenter.h"
#include "ComparisonPresenter.h"
#include "DisplayTexts.h"
#include "FileNameElision.h"
#include "FolderContents.h"
#include "MidiBytes.h"
#include "TempDirectory.h"
#include "Utf8Text.h"
#include "WindowTexts.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using quorvel::testing::Bytes;
using quorvel::testing::kEndOfTrack;
using quorvel::testing::MidiFile;
using quorvel::window::WindowPresenter;

// Division 480, deltas 120 and 0: the optimal resolution is 4.
const Bytes kSong = MidiFile(480, {{0x78, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}});
const std::array<std::string, 4> kOpeningLines{"ファイル名－", "分解能－", "最適分解能－", ""};

// The presenter and the view exchange paths as UTF-8 strings, while the temporary directory hands
// out filesystem paths.
std::string Utf8(const std::filesystem::path& path) { return quorvel::Utf8FromPath(path); }

// Hidden is a file attribute on Windows and a leading dot elsewhere, so an entry passed here needs
// a name that begins with a dot to be hidden on both.
void Hide(const std::filesystem::path& file) {
#ifdef _WIN32
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    (void)file;
#endif
}

// A window with no toolkit: its lists hold what the folders hold, and it
// keeps what the behaviour showed and asked.
class FakeView : public quorvel::window::WindowView {
public:
    // Set by a test to the drive the user picks. Any folder path will do, as the view hands it on
    // unread.
    std::string drive;
    // The path as the presenter passed it, not cut down to its drive, so tests can compare it with
    // the folder.
    std::string shownDrive;
    std::string folder;
    // Kept apart from folder because the two lists move one after the other; equal values show
    // that both have moved.
    std::string fileFolder;
    std::vector<std::string> files;
    std::string selected;
    std::array<std::string, 4> lines = kOpeningLines;
    std::string fileNameTip;
    // Empty while no comparison is offered, which a tip with an empty text would not tell apart.
    std::optional<std::string> comparisonTip;
    // Each switch of the busy cursor in order, so one finished piece of work reads as true, false.
    std::vector<bool> busy;
    std::string versionTitle;
    std::string versionText;
    std::vector<quorvel::window::GridComparison> comparisons;
    int beeps = 0;
    int closes = 0;
    int pauses = 0;
    // Runs inside the check's pauses, as a user's click would during a check.
    std::function<void()> duringPause;
    WindowPresenter* presenter = nullptr;

    std::string ChosenDrive() const override { return drive; }
    void ShowDriveOf(const std::string& of) override { shownDrive = of; }
    std::string Folder() const override { return folder; }
    // Acts as a folder list that reports its own change: the new folder is stored first, so
    // Folder() already returns it when the presenter is told.
    void ShowFolder(const std::string& to) override {
        folder = to;
        presenter->FolderChanged();
    }
    std::string FileListFolder() const override { return fileFolder; }
    std::string SelectedFile() const override { return selected; }
    // The names are read from disk at this moment. A file a test writes later is not in the list
    // until its folder is shown again, which is why such tests call FolderChosen before
    // SelectFile. The selection is dropped because it belonged to the former list.
    void ShowFilesOf(const std::string& of) override {
        fileFolder = of;
        files = quorvel::window::MidiFileNames(of);
        selected.clear();
    }
    bool SelectFile(const std::string& name) override {
        // The name must match exactly, case included. On a miss the former selection stays as it
        // was.
        if (std::find(files.begin(), files.end(), name) == files.end()) {
            return false;
        }
        selected = name;
        return true;
    }
    void SetLine(int line, std::string_view text) override {
        // at() throws for a line outside 0 to 3, and a negative number becomes a huge index and
        // throws too, so a wrong line fails the test.
        lines.at(static_cast<std::size_t>(line)) = std::string(text);
    }
    void ShowFileNameTip(std::string_view path) override { fileNameTip = std::string(path); }
    void OfferComparison(std::string_view tip) override { comparisonTip = std::string(tip); }
    void WithdrawComparison() override { comparisonTip.reset(); }
    void Beep() override { ++beeps; }
    void RunPendingEvents() override {
        ++pauses;
        if (duringPause) {
            duringPause();
        }
    }
    void SetBusy(bool on) override { busy.push_back(on); }
    void ShowVersionBox(std::string_view title, std::string_view text) override {
        versionTitle = std::string(title);
        versionText = std::string(text);
    }
    void ShowComparison(const quorvel::window::GridComparison& comparison) override {
        comparisons.push_back(comparison);
    }
    void Close() override { ++closes; }
};

// Gives each test a folder with one entry of each sort the lists must tell apart, and a presenter
// already opened on it. song.mid has the optimal resolution 4 that many expectations rest on.
class WindowPresenterTest : public ::testing::Test {
protected:
    WindowPresenterTest() {
        dir_.Write("song.mid", kSong);
        // The upper-case extension must count as a MIDI file, and the capital name shows how the
        // list is sorted.
        dir_.Write("LOUD.MID", MidiFile(96, {kEndOfTrack}));
        Hide(dir_.Write(".hidden.mid", kSong));
        dir_.Write("notes.txt", kSong);
        // Four bytes of header signature and nothing after them: the name gets it into the list,
        // and the check then fails on it.
        dir_.Write("bad.mid", {'M', 'T', 'h', 'd'});
        // A folder with a MIDI file's name must stay out of the file list and still appear among
        // the folders.
        std::filesystem::create_directory(dir_.path() / "folder.mid");
        std::filesystem::create_directory(dir_.path() / "sub");
        dir_.WriteFile(dir_.path() / "sub" / "inner.mid", kSong);
        previous_ = std::filesystem::current_path();
        // Open() starts from the current folder, and the relative names given to FilesGiven are
        // resolved against it.
        std::filesystem::current_path(dir_.path());
        // Must come before Open(), since ShowFolder calls the presenter through this pointer.
        view_.presenter = &presenter_;
        presenter_.Open();
    }
    // Leaves the temporary directory before dir_ is destroyed; Windows does not remove a folder
    // that is a process's current one.
    ~WindowPresenterTest() override { std::filesystem::current_path(previous_); }

    // Expected folders take the same form as the window's own, so a test does not depend on how
    // the temporary path is spelled.
    std::string Folder(const std::filesystem::path& path) {
        return quorvel::window::FolderPathOf(Utf8(path));
    }

    // The order matters: presenter_ is built from view_ and so follows it, and dir_ comes first so
    // that it outlives both.
    quorvel::testing::TempDirectory dir_;
    std::filesystem::path previous_;
    FakeView view_;
    WindowPresenter presenter_{view_};
};

TEST_F(WindowPresenterTest, OpensAtTheCurrentFolderWithItsMidiFilesAndItsDrive) {
    EXPECT_EQ(view_.folder, Folder(dir_.path()));
    EXPECT_EQ(view_.fileFolder, view_.folder);
    EXPECT_EQ(view_.shownDrive, view_.folder);
    // Sorted without regard to case: by byte value LOUD.MID would come before bad.mid. The hidden
    // file, the text file and both folders are left out.
    EXPECT_EQ(view_.files, (std::vector<std::string>{"bad.mid", "LOUD.MID", "song.mid"}));
    EXPECT_EQ(view_.lines, kOpeningLines);
}

TEST_F(WindowPresenterTest, ChoosingADriveMovesTheFolderListThenTheFileList) {
    view_.drive = Utf8(dir_.path() / "sub");
    presenter_.DriveChosen();
    EXPECT_EQ(view_.folder, Folder(dir_.path() / "sub"));
    EXPECT_EQ(view_.files, std::vector<std::string>{"inner.mid"});
    EXPECT_EQ(view_.shownDrive, view_.folder);
    // Moving through folders starts no check, so the lines keep their opening texts.
    EXPECT_EQ(view_.lines, kOpeningLines);
    EXPECT_EQ(view_.beeps, 0);
}

TEST_F(WindowPresenterTest, AFolderThatCannotBeListedBeepsAndTheListsStay) {
    const std::string before = view_.folder;
    view_.drive = Utf8(dir_.path() / "no-medium");
    // Cleared so that finding the folder here again proves the presenter set it after the refusal.
    view_.shownDrive.clear();
    presenter_.DriveChosen();
    EXPECT_EQ(view_.folder, before);
    EXPECT_EQ(view_.shownDrive, before); // the drive shown is the folder's again
    EXPECT_EQ(view_.beeps, 1);

    presenter_.FolderChosen(Utf8(dir_.path() / "gone"));
    // An existing path that is a file is refused like a missing folder, which brings the beeps
    // from one to three.
    presenter_.FolderChosen(Utf8(dir_.path() / "song.mid"));
    EXPECT_EQ(view_.folder, before);
    EXPECT_EQ(view_.beeps, 3);
}

TEST_F(WindowPresenterTest, ACheckShowsItsLinesUnderTheBusyCursorAndOffersTheComparison) {
    ASSERT_TRUE(view_.SelectFile("song.mid"));
    presenter_.CheckRequested();
    // The greatest common divisor of 480 and 120 is 120, and 480 ÷ 120 = 4. After a good check the
    // status line keeps its last progress, track 1 of 1.
    EXPECT_EQ(view_.lines, (std::array<std::string, 4>{"ファイル名－ song.mid", "分解能－480",
                                                       "最適分解能－480÷120＝4", "計算中－1/1"}));
    EXPECT_EQ(view_.busy, (std::vector<bool>{true, false}));
    // Offset 0x16 is 22: a 14-byte file header and an 8-byte track header put the first delta time
    // there. The note start and the track end both fall on tick 120, so without them nothing needs
    // more than resolution 1.
    EXPECT_EQ(view_.comparisonTip,
              "ダブルクリックか Ctrl+G で分解能の比較を開きます\n"
              "トラック 1  オフセット 0x16  ティック 120（1:1:120）  デルタ 120：480 → 120\n"
              "分解能を決めているもの：トラック 1 のノートの開始 1 個、トラックの終わり 1 "
              "個（これがなければ 1）");
    presenter_.ComparisonRequested();
    ASSERT_EQ(view_.comparisons.size(), 1U);
    const quorvel::window::GridComparison& shown = view_.comparisons.front();
    EXPECT_EQ(shown.path, quorvel::ComposePath(view_.fileFolder, "song.mid"));
    EXPECT_EQ(shown.fileName, "song.mid");
    EXPECT_EQ(shown.optimal, 4);
    EXPECT_FALSE(shown.rows.empty());
    EXPECT_EQ(view_.beeps, 0);
}

// Where one track of several keeps the file fine-grained, the optimal line's
// tooltip names it, with its name where that reads as it is, and the kinds
// of its events that need more than the rest: track 3 alone needs all 480
// ticks, the others a twentieth.
TEST_F(WindowPresenterTest, TheTooltipNamesTheTrackThatHoldsTheFileBack) {
    // The first event after the name is at tick 1 and the next at 1 + 20 = 21, as is the track
    // end. The other tracks use ticks 20 and 60, whose common divisor with 480 is 20, so without
    // this track 480 ÷ 20 = 24 would do.
    const quorvel::testing::Bytes third = {0x00, 0xFF, 0x03, 0x06, 'H',  'i',  '-',  'h',  'a',
                                           't',  0x01, 0x99, 0x2A, 0x64, 0x14, 0x89, 0x2A, 0x00};
    dir_.Write("held.mid",
               quorvel::testing::MidiFile(480, {quorvel::testing::WithEnd({0x14, 0x90, 0x3C, 0x64,
                                                                           0x28, 0x80, 0x3C, 0x00}),
                                                quorvel::testing::WithEnd({0x3C, 0xC0, 0x05}),
                                                quorvel::testing::WithEnd(third)}));
    // Choosing the same folder again lists the file just written, which SelectFile needs.
    presenter_.FolderChosen(Utf8(dir_.path()));
    ASSERT_TRUE(view_.SelectFile("held.mid"));
    presenter_.CheckRequested();
    ASSERT_TRUE(view_.comparisonTip.has_value());
    EXPECT_TRUE(view_.comparisonTip->ends_with(
        "\n分解能を決めているもの：トラック 3（Hi-hat）のノートの開始 1 個、ノートの終わり 1 "
        "個、トラックの終わり 1 個（これがなければ 24）"))
        << *view_.comparisonTip;
}

// A quantised song held at 480 by the pedal of its track named ベース, in
// Shift_JIS as a Japanese sequencer writes it: the tooltip names the track
// as it reads, the kind, and what the file would need without it.
TEST_F(WindowPresenterTest, TheTooltipNamesTheKindAndTheNameAsWritten) {
    // The delta 0x83 0x60 is 3 × 128 + 96 = 480, so track 1 lies on whole quarters. The pedal goes
    // down at tick 1 and up 7 × 128 + 63 = 959 ticks later, at 960. Tick 1 alone forces 480, yet
    // the tooltip counts both pedal events, as it counts by kind.
    dir_.Write(
        "pedal.mid",
        quorvel::testing::MidiFile(
            480,
            {quorvel::testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40}),
             quorvel::testing::WithEnd({0x00, 0xFF, 0x03, 0x06, 0x83, 'x', 0x81, '[', 0x83, 'X',
                                        0x01, 0xB0, 0x40, 0x7F, 0x87, 0x3F, 0xB0, 0x40, 0x00})}));
    presenter_.FolderChosen(Utf8(dir_.path()));
    ASSERT_TRUE(view_.SelectFile("pedal.mid"));
    presenter_.CheckRequested();
    ASSERT_TRUE(view_.comparisonTip.has_value());
    EXPECT_TRUE(view_.comparisonTip->ends_with(
        "\n分解能を決めているもの：トラック 2（ベース）のペダル 2 個（これがなければ 1）"))
        << *view_.comparisonTip;
    // The comparison lists the tracks, each with its notes and what holds
    // the file back in it.
    presenter_.ComparisonRequested();
    ASSERT_EQ(view_.comparisons.size(), 1U);
    // Each track is rated by itself: the first needs only 1, the second the whole 480 although it
    // has no notes.
    EXPECT_EQ(
        quorvel::window::MakeComparisonTable(view_.comparisons.front()).tracks,
        (std::vector<std::string>{
            "トラック 1：分解能 1、ノート 1、ノートの分解能 1、クオンタイズ済み（グリッド 1）",
            "トラック 2（ベース）：分解能 480、ノート 0、分解能を決めているもの：ペダル 2"}));
}

// An empty selection is passed over without a beep, while a file that cannot be checked beeps and
// says so in the status line.
TEST_F(WindowPresenterTest, NothingSelectedDoesNothingAndAFailedCheckOffersNoComparison) {
    presenter_.CheckRequested();
    EXPECT_EQ(view_.lines, kOpeningLines);
    EXPECT_EQ(view_.beeps, 0);

    ASSERT_TRUE(view_.SelectFile("bad.mid"));
    presenter_.CheckRequested();
    EXPECT_EQ(view_.lines[quorvel::kStatusLine], quorvel::kAbnormalFileText);
    EXPECT_EQ(view_.beeps, 1);
    EXPECT_FALSE(presenter_.ComparisonOffered());
    presenter_.ComparisonRequested();
    EXPECT_TRUE(view_.comparisons.empty());
}

// The comparison belongs to the file line 0 names: a file's comparison opens
// with its rows, under the busy cursor while the rescale's reading says
// whether it writes it; after a failed check none is offered, a request
// beeps, and the optimal line's tooltip of the file before goes.
TEST_F(WindowPresenterTest, TheComparisonIsOfTheFileLineZeroNames) {
    // A note ten ticks long: at 1 it would vanish, and keeps one tick.
    dir_.Write(
        "short.mid",
        quorvel::testing::MidiFile(
            480, {quorvel::testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x00})}));
    presenter_.FolderChosen(Utf8(dir_.path()));
    ASSERT_TRUE(view_.SelectFile("short.mid"));
    presenter_.CheckRequested();
    // Drops the pair the check left, so that the pair expected below is the comparison's own.
    view_.busy.clear();
    presenter_.ComparisonRequested();
    ASSERT_EQ(view_.comparisons.size(), 1U);
    const quorvel::window::GridComparison& shown = view_.comparisons.front();
    EXPECT_EQ(shown.fileName, "short.mid");
    // The rows start at the coarsest resolution. There one tick is 480 of the file's, so the
    // ten-tick note rounds to nothing and is lengthened to one.
    ASSERT_EQ(shown.rows.front().resolution, 1);
    EXPECT_EQ(shown.rows.front().notesLengthened, 1);
    EXPECT_EQ(view_.busy, (std::vector<bool>{true, false}));

    ASSERT_TRUE(view_.SelectFile("bad.mid"));
    presenter_.CheckRequested();
    // The failed check has already beeped, so the request's beep is counted from here.
    const int beeps = view_.beeps;
    EXPECT_FALSE(presenter_.ComparisonOffered());
    EXPECT_EQ(view_.comparisonTip, std::nullopt);
    presenter_.ComparisonRequested();
    EXPECT_EQ(view_.comparisons.size(), 1U);
    EXPECT_EQ(view_.beeps, beeps + 1);
}

TEST_F(WindowPresenterTest, DuringACheckStartsAndTheComparisonWaitAndClosingStopsItFirst) {
    ASSERT_TRUE(view_.SelectFile("song.mid"));
    // A finished check first, so that a comparison is there to open when the request comes during
    // the second check.
    presenter_.CheckRequested();
    ASSERT_TRUE(view_.SelectFile("LOUD.MID"));
    // Starts as true so that the test fails if the check never pauses and the calls inside are
    // never made.
    bool closedAtOnce = true;
    view_.duringPause = [&] {
        view_.duringPause = nullptr;
        EXPECT_TRUE(presenter_.CheckRunning());
        presenter_.CheckRequested();      // ignored: this check finishes
        presenter_.ComparisonRequested(); // ignored until it has
        closedAtOnce = presenter_.CloseRequested();
        EXPECT_EQ(view_.closes, 0);
    };
    presenter_.CheckRequested();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(view_.comparisons.empty());
    // A close asked for during a check is refused at that moment and carried out once by the
    // presenter after the check has stopped.
    EXPECT_EQ(view_.closes, 1);
    // Two pairs for two checks: the request made during the second added none, and the cursor was
    // restored although that check was broken off.
    EXPECT_EQ(view_.busy, (std::vector<bool>{true, false, true, false}));
    // With no check running the answer is yes at once.
    EXPECT_TRUE(presenter_.CloseRequested());
}

TEST_F(WindowPresenterTest, TheComparisonBelongsToTheCheckedFileWhateverTheListsShowNow) {
    ASSERT_TRUE(view_.SelectFile("song.mid"));
    // The user browses during the check: another file, then another folder.
    view_.duringPause = [&] {
        view_.duringPause = nullptr;
        ASSERT_TRUE(view_.SelectFile("LOUD.MID"));
        presenter_.FolderChosen(Utf8(dir_.path() / "sub"));
        ASSERT_TRUE(view_.SelectFile("inner.mid"));
    };
    presenter_.CheckRequested();
    EXPECT_EQ(view_.lines[quorvel::kOptimalResolutionLine], "最適分解能－480÷120＝4");
    // The whole path of what was checked, not the list's folder now.
    EXPECT_EQ(view_.fileNameTip, Utf8(dir_.path() / "song.mid"));
    presenter_.ComparisonRequested();
    ASSERT_EQ(view_.comparisons.size(), 1U);
    const quorvel::window::GridComparison& shown = view_.comparisons.front();
    // The two paths may be spelled differently for the same file, so they are compared in
    // canonical form.
    EXPECT_EQ(std::filesystem::canonical(quorvel::PathFromUtf8(shown.path)),
              std::filesystem::canonical(dir_.path() / "song.mid"));
    // The name is what tells the files apart here: inner.mid has the same bytes as song.mid and
    // would give the same optimal resolution.
    EXPECT_EQ(shown.fileName, "song.mid");
    EXPECT_EQ(shown.optimal, 4);
}

// Running the window's events repaints it, which costs far more than a short
// track: a check of many short tracks runs them about once a frame, not once
// a track, and always for the first.
TEST_F(WindowPresenterTest, ManyShortTracksRunTheWindowsEventsFarLessThanOncePerTrack) {
    constexpr int kTracks = 5000;
    quorvel::testing::Bytes file = quorvel::testing::Header(kTracks, 96);
    const quorvel::testing::Bytes track = quorvel::testing::Track(kEndOfTrack);
    for (int i = 0; i < kTracks; ++i) {
        file.insert(file.end(), track.begin(), track.end());
    }
    dir_.Write("many.mid", file);
    presenter_.FolderChosen(view_.folder);
    ASSERT_TRUE(view_.SelectFile("many.mid"));
    presenter_.CheckRequested();
    EXPECT_EQ(view_.lines[quorvel::kStatusLine], "計算中－5000/5000");
    EXPECT_GE(view_.pauses, 1);
    // A frame is 16 ms; the whole check takes a few of them at most, even
    // on a slow machine.
    EXPECT_LT(view_.pauses, kTracks / 10);
}

TEST_F(WindowPresenterTest, ADroppedFileIsShownInItsFolderAndChecked) {
    presenter_.FileDropped(Utf8(dir_.path() / "sub" / "inner.mid"));
    EXPECT_EQ(view_.folder, Folder(dir_.path() / "sub"));
    EXPECT_EQ(view_.selected, "inner.mid");
    EXPECT_EQ(view_.lines[0], "ファイル名－ inner.mid");
    EXPECT_EQ(view_.lines[2], "最適分解能－480÷120＝4");

    for (const char* notShown : {"notes.txt", ".hidden.mid", "folder.mid", "missing.mid"}) {
        view_.beeps = 0;
        presenter_.FileDropped(Utf8(dir_.path() / notShown));
        EXPECT_EQ(view_.beeps, 1) << notShown;
        EXPECT_EQ(view_.lines[0], "ファイル名－ inner.mid") << notShown;
    }
}

// Exactly one path is accepted, relative or whole, and it must name a file the list shows. Two
// good files together are refused, as are a folder, a path ending in a slash and an empty one.
TEST_F(WindowPresenterTest, FilesGivenAreCheckedOnlyWhenOneTheListWouldShow) {
    const struct {
        std::vector<std::string> given;
        bool checked;
    } cases[] = {
        {{"sub/inner.mid"}, true},
        {{Utf8(dir_.path() / "song.mid")}, true},
        {{"song.mid", "LOUD.MID"}, false},
        {{"notes.txt"}, false},
        {{".hidden.mid"}, false},
        {{"folder.mid"}, false},
        {{"missing.mid"}, false},
        {{"sub/"}, false},
        {{""}, false},
    };
    for (const auto& c : cases) {
        // A new presenter for each case, as at a program start: its Open() brings the lists back
        // to the current folder after a case that moved them.
        WindowPresenter presenter(view_);
        view_.presenter = &presenter;
        presenter.Open();
        view_.lines = kOpeningLines;
        view_.beeps = 0;
        presenter.FilesGiven(c.given);
        if (c.checked) {
            EXPECT_EQ(view_.lines[2], "最適分解能－480÷120＝4") << c.given.front();
            EXPECT_EQ(view_.beeps, 0) << c.given.front();
        } else {
            EXPECT_EQ(view_.lines,
                      (std::array<std::string, 4>{"ファイル名－", "分解能－", "最適分解能－",
                                                  std::string(quorvel::kNoFileText)}))
                << c.given.front();
            EXPECT_EQ(view_.folder, Folder(dir_.path())) << c.given.front();
            EXPECT_EQ(view_.beeps, 1) << c.given.front();
        }
    }
    // The last presenter of the loop is gone, so the view must point to the fixture's again.
    view_.presenter = &presenter_;
}

TEST_F(WindowPresenterTest, TheVersionBoxNamesTheProgramAndItsVersion) {
    presenter_.VersionRequested();
    EXPECT_EQ(view_.versionTitle, "Quorvel バージョン情報");
    // QUORVEL_VERSION must be a string literal, since it is joined to the text before it by the
    // compiler.
    EXPECT_EQ(view_.versionText, "最適分解能計算ソフト ― Quorvel\n" + std::string(40, ' ') +
                                     "Version " QUORVEL_VERSION);
}

TEST_F(WindowPresenterTest, TheFolderListIsTheChainDownToTheFolderThenItsSubfolders) {
    std::filesystem::create_directory(dir_.path() / "Alpha");
    std::filesystem::create_directory(dir_.path() / "beta");
    std::filesystem::create_directory(dir_.path() / ".cache");
    Hide(dir_.path() / ".cache");
    // The added "/." must make no difference: the lines are compared with those of the plain
    // folder.
    const std::vector<quorvel::window::FolderLine> lines =
        quorvel::window::FolderLines(Utf8(dir_.path()) + "/.");

    const std::filesystem::path folder = quorvel::PathFromUtf8(Folder(dir_.path()));
    std::vector<std::filesystem::path> chain{folder};
    // Climbs until only the root is left. The root is its own parent, so the loop has to stop on
    // the missing relative part.
    while (chain.front().has_relative_path()) {
        chain.insert(chain.begin(), chain.front().parent_path());
    }
    // The four are Alpha, beta, folder.mid and sub. The hidden .cache is not listed, nor are
    // files.
    ASSERT_EQ(lines.size(), chain.size() + 4);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(lines[i].path, Utf8(chain[i]));
        EXPECT_EQ(lines[i].depth, static_cast<int>(i));
        EXPECT_TRUE(lines[i].open);
    }
    // A root has no file name of its own, so its line shows the root path instead.
    EXPECT_EQ(lines.front().name, Utf8(folder.root_path()));
    EXPECT_EQ(lines[chain.size() - 1].name, Utf8(folder.filename()));
    std::vector<std::string> subfolders;
    for (std::size_t i = chain.size(); i < lines.size(); ++i) {
        subfolders.push_back(lines[i].name);
        // The open folder is at depth chain.size() - 1, so its subfolders are one deeper.
        EXPECT_EQ(lines[i].depth, static_cast<int>(chain.size()));
        EXPECT_FALSE(lines[i].open);
        EXPECT_EQ(lines[i].path, Utf8(folder / quorvel::PathFromUtf8(lines[i].name)));
    }
    EXPECT_EQ(subfolders, (std::vector<std::string>{"Alpha", "beta", "folder.mid", "sub"}));
}

} // namespace

namespace {

// One unit a character, so that the expected lines can be counted by eye.
int Characters(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
        // three-byte character such as 曲 counts once.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// At width 16 the label and its space take 7 and ".mid" takes 4, leaving 5: the ellipsis and two
// characters on each side. At 17 the odd character goes to the front, three before and two after.
// At 12 only the ellipsis fits. A line without the label is elided in the middle as a whole, 4 + 1
// + 4 = 9.
TEST(FileNameElisionTest, KeepsTheLabelWordAndExtensionAndElidesTheMiddleOfTheName) {
    const struct {
        std::string line;
        int width;
        std::string shown;
    } cases[] = {
        {"ファイル名－ song.mid", 17, "ファイル名－ song.mid"},
        {"ファイル名－ abcdefghij.mid", 16, "ファイル名－ ab…ij.mid"},
        {"ファイル名－ とても長い名前の曲.mid", 17, "ファイル名－ とても…の曲.mid"},
        {"ファイル名－ abcdefghij.mid", 12, "ファイル名－ ….mid"},
        {"ファイル名－ abcdefghij", 12, "ファイル名－ ab…ij"},
        {"no label word here", 9, "no l…here"},
    };
    for (const auto& c : cases) {
        const std::string shown = quorvel::window::ElideFileNameLine(c.line, Characters, c.width);
        EXPECT_EQ(shown, c.shown) << c.line;
    }
}

} // namespace
