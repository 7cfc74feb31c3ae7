/*
 * Drives ResolutionCheck against a fake window and real files in a temporary folder, and compares
 * what it shows and records with worked results. A fixture writes MIDI bytes, sets the file's name
 * as the window's selection and starts the calculation; the tests then read back the window's four
 * lines, its beeps and pauses, and the check's own image and outcome. Hooks on the window run code
 * in the middle of a calculation, which is how faults, stops and nested starts are timed. The
 * window and the check live through a whole test, so a second check starts from what the first one
 * left. The last tests need neither of them: they cover reading a large file, image memory and the
 * conversion of paths to text.
 */
#include "ResolutionCheck.h"
#include "DisplayTexts.h"
#include "DivisorSteps.h"
#include "FakeWindow.h"
#include "FileLoading.h"
#include "MidiBytes.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <functional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace quorvel {
namespace {

using testing::Bytes;
using testing::FakeWindow;
using testing::Join;
using testing::kEndOfTrack;
using testing::MidiFile;
using testing::Track;
using testing::WithEnd;

class ResolutionCheckTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the folder exists before the window is
    // pointed at it.
    ResolutionCheckTest() { window.directory = Utf8FromPath(dir.path()); }

    // Writes the file and checks it as the window would after a selection.
    void Check(const std::string& name, const Bytes& bytes) {
        dir.Write(name, bytes);
        CheckExisting(name);
    }
    // Starts a check without touching the disk, for files that are already there or must be
    // absent. It also changes the window's selection, which matters when a hook calls it while
    // another check is running.
    void CheckExisting(const std::string& name) {
        window.selectedName = name;
        check.StartCalc();
    }
    // A call keeps the four texts together as one macro argument; the preprocessor would split a
    // bare braced list at its commas inside EXPECT_EQ.
    std::array<std::string, 4> Lines(std::string line0, std::string line1, std::string line2,
                                     std::string line3) {
        return {std::move(line0), std::move(line1), std::move(line2), std::move(line3)};
    }

    // The order of these three members counts: the check is built on the window, so the window
    // must come first and is destroyed after it.
    testing::TempDirectory dir;
    FakeWindow window;
    ResolutionCheck check{window};
};

const std::array<std::string, 4> kFirstLines{"ファイル名－", "分解能－", "最適分解能－", ""};

// The expected lines are given whole, label included. A label alone means that no value was
// written, which is what the failing cases expect for both resolution lines.
struct OutcomeCase {
    const char* name;
    Bytes file;
    std::string resolutionLine;
    std::string optimalLine;
    std::string statusLine;
    int beeps;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds GetParam() without a second ::testing::Test base, which the fixture
// already brings.
class CheckOutcomeTest : public ResolutionCheckTest,
                         public ::testing::WithParamInterface<OutcomeCase> {};

// GoogleTest builds a new fixture for each case, so the beeps count from zero and the resolution
// lines hold no earlier result. The name is expected even where the contents are refused, as the
// file itself was found.
TEST_P(CheckOutcomeTest, WritesTheFourLines) {
    const OutcomeCase& c = GetParam();
    Check("song.mid", c.file);
    EXPECT_EQ(window.lines,
              Lines("ファイル名－ song.mid", c.resolutionLine, c.optimalLine, c.statusLine));
    EXPECT_EQ(window.beeps, c.beeps);
}

Bytes LongerHeader() {
    Bytes file = MidiFile(480, {kEndOfTrack});
    // The low byte of the header's length field. With the four bytes inserted below, the first
    // track chunk moves from 0xE to 0x12, yet the case expects a refusal at 0xE: the track is
    // looked for right after the usual 14 bytes.
    file[7] = 10;
    file.insert(file.begin() + 14, {0, 0, 0, 0});
    return file;
}

// Two tracks declared; the second chunk starts at 0x1A4 and is misnamed.
Bytes SecondTrackMisnamedAt0x1A4() {
    Bytes firstData = kEndOfTrack;
    // 14 bytes of file header and 8 of chunk header come before this data, so 398 bytes of it put
    // the next chunk at 0x1A4. The zeros follow End of Track, so the expected offset also shows
    // that the next chunk is not sought right behind that event.
    firstData.resize(0x1A4 - 14 - 8, 0x00);
    Bytes file = Join({testing::Header(2, 480), Track(firstData), Track(kEndOfTrack)});
    // The fourth letter of the chunk's name; the first three still match, so a shorter comparison
    // would let it pass.
    file[0x1A4 + 3] = 'X';
    return file;
}

// 0xE728 is 59176. The case expects that number in full, so the division must be read as unsigned
// 16 bits, not as a negative value.
Bytes TopBitDivision() {
    Bytes file = MidiFile(0, {kEndOfTrack});
    file[12] = 0xE7;
    file[13] = 0x28;
    return file;
}

// The divisor starts as the division and is reduced by each delta to their greatest common
// divisor. Deltas 120 and 360 (0x82 0x68 is 2×128+104) under 480 leave 120, hence 480÷120＝4; a
// delta of 7 leaves 1. A delta of 0 changes nothing, so 59176 stays its own divisor and 0 over 0
// has no quotient. Failures show no division even when the header was sound, because both
// resolution lines wait until every track has passed. The offset 0x1A is 14+8+4: the end of a file
// with a single empty track.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckOutcomeTest,
    ::testing::Values(
        OutcomeCase{"deltas_0_24_48_96",
                    MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x18, 0x3C, 0x00, 0x30, 0x3C,
                                           0x40, 0x60, 0x80, 0x3C, 0x00})}),
                    "分解能－96", "最適分解能－96÷24＝4", "計算中－1/1", 0},
        OutcomeCase{"deltas_120_360_in_two_tracks",
                    MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64}),
                                   WithEnd({0x82, 0x68, 0x80, 0x3C, 0x00})}),
                    "分解能－480", "最適分解能－480÷120＝4", "計算中－2/2", 0},
        OutcomeCase{"delta_7", MidiFile(480, {WithEnd({0x07, 0x90, 0x3C, 0x64})}), "分解能－480",
                    "最適分解能－480÷1＝480", "計算中－1/1", 0},
        OutcomeCase{"division_with_top_bit", TopBitDivision(), "分解能－59176",
                    "最適分解能－59176÷59176＝1", "計算中－1/1", 0},
        OutcomeCase{"zero_over_zero", MidiFile(0, {kEndOfTrack}), "分解能－0",
                    "最適分解能－0÷0＝不定", "計算中－1/1", 0},
        OutcomeCase{"empty", {}, "分解能－", "最適分解能－", "ファイルが異常です", 1},
        OutcomeCase{
            "three_bytes", {'M', 'T', 'h'}, "分解能－", "最適分解能－", "ファイルが異常です", 1},
        OutcomeCase{"riff", Join({{'R', 'I', 'F', 'F'}, Bytes(40, 0)}), "分解能－", "最適分解能－",
                    "ファイルが異常です", 1},
        OutcomeCase{"first_byte_ff", Bytes(40, 0xFF), "分解能－", "最適分解能－",
                    "ファイルが異常です", 1},
        OutcomeCase{"track_count_0", testing::Header(0, 480), "分解能－", "最適分解能－",
                    "ファイルが異常です", 1},
        OutcomeCase{"header_cut_short",
                    {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1},
                    "分解能－",
                    "最適分解能－",
                    "ファイルが異常です",
                    1},
        OutcomeCase{"longer_header", LongerHeader(), "分解能－", "最適分解能－",
                    "トラック番号 1が異常です (オフセット－0xE)", 1},
        OutcomeCase{"second_track_misnamed", SecondTrackMisnamedAt0x1A4(), "分解能－",
                    "最適分解能－", "トラック番号 2が異常です (オフセット－0x1A4)", 1},
        OutcomeCase{"more_tracks_declared_than_present",
                    Join({testing::Header(2, 480), Track(kEndOfTrack)}), "分解能－", "最適分解能－",
                    "トラック番号 2が異常です (オフセット－0x1A)", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Having nothing selected differs from selecting a missing file, which writes a status and beeps.
TEST_F(ResolutionCheckTest, NoSelectionChangesNothing) {
    CheckExisting("");
    EXPECT_EQ(window.lines, kFirstLines);
    EXPECT_EQ(window.beeps, 0);
}

// What the check must take for "no file", made in the test's folder.
struct NoFileCase {
    const char* name; // the file's name, and the case's
    // Receives the full path and may create nothing at all, as the missing case does.
    std::function<void(const std::filesystem::path& file)> make;
};

void PrintTo(const NoFileCase& c, std::ostream* out) { *out << c.name; }

// The contents are a valid MIDI file, so a check that did open it would succeed and the test would
// notice; only the way the file is hidden can make it count as absent.
void WriteSmallFile(const std::filesystem::path& file) {
    testing::TempDirectory::WriteFile(file, MidiFile(480, {kEndOfTrack}));
}

// What counts as hidden depends on the platform: a file attribute on Windows, a leading dot in the
// name elsewhere.
const NoFileCase kNoFileCases[] = {
    {"missing.mid", [](const auto&) {}},
    {"folder.mid", [](const auto& file) { std::filesystem::create_directory(file); }},
#ifdef _WIN32
    {"hidden.mid",
     [](const auto& file) {
         WriteSmallFile(file);
         SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
     }},
    {"system.mid",
     [](const auto& file) {
         WriteSmallFile(file);
         SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_SYSTEM);
     }},
#else
    {".hidden.mid", WriteSmallFile},
    {"dangling.mid",
     [](const auto& file) {
         // The link exists but its target is never created, so the check has to follow the link to
         // see that there is no file.
         std::filesystem::create_symlink(file.parent_path() / "gone.mid", file);
     }},
    // Opening a pipe would block until a writer came: it must never be opened.
    {"pipe.mid", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
#endif
};

class NoFileTest : public ResolutionCheckTest, public ::testing::WithParamInterface<NoFileCase> {};

// The name line stays bare here, unlike for a file with bad contents: a name is shown only once
// its file has been found.
TEST_P(NoFileTest, IsReportedAsNoFile) {
    GetParam().make(dir.path() / GetParam().name);
    CheckExisting(GetParam().name);
    EXPECT_EQ(window.lines,
              Lines("ファイル名－", "分解能－", "最適分解能－", "ファイルがありません"));
    EXPECT_EQ(window.beeps, 1);
}

// The cases are numbered, since their names contain dots, which GoogleTest does not accept in test
// names; PrintTo still shows the name when one fails.
INSTANTIATE_TEST_SUITE_P(Platform, NoFileTest, ::testing::ValuesIn(kNoFileCases));

// The bad file's header is sound and gives 96, but its track is refused at 0xE. The resolution
// lines must therefore still show 480 and 480÷120 from the good file, beside the new name and
// status.
TEST_F(ResolutionCheckTest, FailedCheckLeavesEarlierResults) {
    Check("good.mid", MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64})}));
    Check("bad.mid", Join({testing::Header(1, 96), Bytes{'M', 'T', 'r', 'X'}}));
    EXPECT_EQ(window.lines, Lines("ファイル名－ bad.mid", "分解能－480", "最適分解能－480÷120＝4",
                                  "トラック番号 1が異常です (オフセット－0xE)"));
}

TEST_F(ResolutionCheckTest, RunningStatusCarriesOverFromThePreviousFile) {
    // The first file ends its only track on a note, without End of Track.
    Check("first.mid", MidiFile(480, {{0x00, 0x90, 0x3C, 0x64}}));
    // This track opens with a data byte: it is a note under the status 0x90.
    Check("second.mid", MidiFile(480, {{0x60, 0x3C, 0x00}}));
    // The second file's delta 0x60 is 96, which divides 480 five times. The status byte has to
    // outlive the first calculation for this track to be readable, so clearing it at the start of
    // a check would break this.
    EXPECT_EQ(window.lines[2], "最適分解能－480÷96＝5");
}

TEST_F(ResolutionCheckTest, FileTooLargeForSignedPositionsIsAbnormalAndKeepsImage) {
    const Bytes good = MidiFile(480, {kEndOfTrack});
    Check("good.mid", good);
    // Sparse: takes no disk space, and must be refused from its size alone.
    const auto huge = dir.Write("huge.mid", {'M', 'T', 'h', 'd'});
    // 2^31 is the first size that a signed 32-bit position cannot hold. The shift is done in 64
    // bits because 1 << 31 does not fit in an int's positive range.
    std::filesystem::resize_file(huge, std::uint64_t{1} << 31);
    CheckExisting("huge.mid");
    EXPECT_EQ(window.lines[0], "ファイル名－ huge.mid");
    EXPECT_EQ(window.lines[3], "ファイルが異常です");
    EXPECT_EQ(window.beeps, 1);
    // The refusal has to come before the stored image is replaced, so the image of the earlier
    // file is still there.
    EXPECT_EQ(check.State().FileData, testing::ImageOf(good));
}

TEST_F(ResolutionCheckTest, FileThatCannotBeReadAfterItWasFoundIsAbnormal) {
    const Bytes good = MidiFile(480, {kEndOfTrack});
    Check("good.mid", good);
    const auto path = dir.Write("song.mid", good);
    struct Fault {
        const char* name;
        std::function<void()> make;
    };
    const Fault faults[] = {
        {"vanished", [&] { std::filesystem::remove(path); }},
        // Opens, but every read fails.
        {"replaced by a directory",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
    };
    for (const Fault& fault : faults) {
        // The previous fault left either nothing or a directory under this name, and a directory
        // would keep the file from being written again.
        std::filesystem::remove_all(path);
        dir.Write("song.mid", good);
        window.beeps = 0;
        // The name line is written after the file is found and before it is read, so a fault made
        // here falls exactly between the two. Moving that line in the check would make this test
        // exercise something else.
        window.afterSetLine = [&](int line) {
            if (line == kFileNameLine) {
                fault.make();
            }
        };
        CheckExisting("song.mid");
        // The hook refers to locals of this test, so it must not stay on the window after the
        // round that set it.
        window.afterSetLine = nullptr;
        EXPECT_EQ(window.lines[0], "ファイル名－ song.mid") << fault.name;
        EXPECT_EQ(window.lines[3], "ファイルが異常です") << fault.name;
        EXPECT_EQ(window.beeps, 1) << fault.name;
        EXPECT_EQ(check.State().FileData, testing::ImageOf(good)) << fault.name;
    }
}

// The nested call changes the selection to other.mid and asks for a start, which must do nothing
// while a calculation runs. Had it run, its delta of 7 would have given 96÷1＝96. The name line
// still says song.mid, and the two pauses are one for each track of that file.
TEST_F(ResolutionCheckTest, SecondStartDuringPauseIsIgnored) {
    dir.Write("other.mid", MidiFile(96, {WithEnd({0x07, 0x90, 0x3C, 0x64})}));
    window.duringPause = [this] { CheckExisting("other.mid"); };
    Check("song.mid", MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64}), kEndOfTrack}));
    EXPECT_EQ(window.lines, Lines("ファイル名－ song.mid", "分解能－480", "最適分解能－480÷120＝4",
                                  "計算中－2/2"));
    EXPECT_EQ(window.pauses, 2);
}

// The pause comes after a track's progress line, so 1/3 is shown when the stop is asked. Tracks 2
// and 3 are not read and the resolution lines stay bare, because a stopped check has no result.
TEST_F(ResolutionCheckTest, StopRequestedDuringPauseEndsAtThatPause) {
    window.duringPause = [this] { check.RequestStop(); };
    Check("song.mid", MidiFile(480, {kEndOfTrack, kEndOfTrack, kEndOfTrack}));
    EXPECT_EQ(window.pauses, 1);
    EXPECT_EQ(window.lines,
              Lines("ファイル名－ song.mid", "分解能－", "最適分解能－", "計算中－1/3"));
    EXPECT_FALSE(check.IsRunning());
}

// A track of several megabytes pauses within itself too, every megabyte, so
// that the window answers throughout; the lines and the result are as ever,
// the progress line counting whole tracks; a stop asked within the track
// ends the check there.
TEST_F(ResolutionCheckTest, ALongTrackPausesWithinItselfAndCanBeStopped) {
    testing::Bytes events;
    for (int i = 0; i < 1000000; ++i) { // 4 MB of notes 120 ticks apart
        // Each event takes 4 bytes, so the track holds about 4,000,000 bytes, or 3.8 times
        // 1,048,576; that is why three pauses fall inside it and not four. The velocity alternates
        // between 64 and 0, a note's start and its end.
        events.insert(events.end(), {0x78, 0x90, 0x3C, static_cast<std::uint8_t>(i % 2 ? 0 : 64)});
    }
    const testing::Bytes file = MidiFile(480, {WithEnd(events)});
    std::vector<std::string> statusAtPauses;
    // Copies the status line at each pause, since the final lines alone could not show whether a
    // pause fell inside the track or after it.
    window.duringPause = [&] { statusAtPauses.push_back(window.lines[3]); };
    Check("long.mid", file);
    EXPECT_EQ(window.lines, Lines("ファイル名－ long.mid", "分解能－480", "最適分解能－480÷120＝4",
                                  "計算中－1/1"));
    // Three pauses within the track, before its progress line; then that line's.
    ASSERT_EQ(statusAtPauses.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(statusAtPauses[i], "") << i;
    }
    EXPECT_EQ(statusAtPauses[3], "計算中－1/1");

    // The window still holds the first run's count and results; without this reset they would hide
    // that the stopped run writes no result.
    window.pauses = 0;
    window.lines = {"ファイル名－", "分解能－", "最適分解能－", ""};
    // The first pause is now one inside the track, so the check has to end before it writes the
    // track's progress line.
    window.duringPause = [this] { check.RequestStop(); };
    Check("long.mid", file);
    EXPECT_EQ(window.pauses, 1);
    EXPECT_EQ(window.lines, Lines("ファイル名－ long.mid", "分解能－", "最適分解能－", ""));
    EXPECT_FALSE(check.IsRunning());
}

TEST_F(ResolutionCheckTest, RecordsEachDeltaThatShrinksTheDivisor) {
    const Bytes file = MidiFile(480, {WithEnd({0x81, 0x70, 0x90, 0x3C, 0x64}),
                                      WithEnd({0x78, 0x90, 0x3C, 0x64, 0x07, 0x3C, 0x00})});
    DivisorStepRecorder recorder;
    // Steps are reported while a calculation runs, so the recorder has to be added before the
    // first check.
    check.AddObserver(recorder);
    // Twice: the second calculation's steps replace the first's.
    Check("song.mid", file);
    CheckExisting("song.mid");
    // The values are the track, the offset of the delta, the tick reached in the track, the delta,
    // and the divisor before and after. Track 1's data starts at 0x16 (14+8); its 5 bytes of event
    // and 4 of End of Track lead to 0x1F, and another chunk header to 0x27. There the delta 120
    // takes 240 to 120; four bytes on, at 0x2B, the delta 7 reaches tick 127 and leaves 1. Ticks
    // restart with each track. The zero deltas of End of Track shrink nothing and give no step.
    const std::vector<DivisorStep> expected{
        {1, 0x16, 240, 240, 480, 240},
        {2, 0x27, 120, 120, 240, 120},
        {2, 0x2B, 127, 7, 120, 1},
    };
    EXPECT_EQ(recorder.Steps(), expected);
}

struct OutcomeRecordCase {
    const char* name;
    Bytes file; // empty: no file at all
    CheckOutcome outcome;
    std::string status; // what the status line says of a failure
};

using Kind = CheckFailureKind;

void PrintTo(const OutcomeRecordCase& c, std::ostream* out) { *out << c.name; }

class OutcomeRecordTest : public ResolutionCheckTest,
                          public ::testing::WithParamInterface<OutcomeRecordCase> {};

// The outcome is compared field by field so that a failure names the field. FailureText must build
// from the outcome alone the same words that the status line shows for that failure.
TEST_P(OutcomeRecordTest, SaysWhatTheLinesSay) {
    const OutcomeRecordCase& c = GetParam();
    // An earlier success must not show through a later failure.
    Check("earlier.mid", MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})}));
    // An empty byte list stands for a file that is not there, so nothing is written and a name
    // that does not exist is selected.
    if (c.file.empty()) {
        CheckExisting("missing.mid");
    } else {
        Check("song.mid", c.file);
    }
    const CheckOutcome& got = check.Outcome();
    EXPECT_EQ(got.found, c.outcome.found);
    EXPECT_EQ(got.completed, c.outcome.completed);
    EXPECT_EQ(got.division, c.outcome.division);
    EXPECT_EQ(got.tracks, c.outcome.tracks);
    EXPECT_EQ(got.divisor, c.outcome.divisor);
    EXPECT_EQ(got.failureKind, c.outcome.failureKind);
    EXPECT_EQ(got.refusedTrack, c.outcome.refusedTrack);
    EXPECT_EQ(got.refusedOffset, c.outcome.refusedOffset);
    EXPECT_EQ(got.Optimal(), c.outcome.Optimal());
    EXPECT_EQ(FailureText(got), c.status);
}

// A refused track keeps the division and track count that the header gave, although the window
// does not show them; only the divisor is left unset. Zero over zero counts as completed, with a
// divisor of 0.
INSTANTIATE_TEST_SUITE_P(
    Files, OutcomeRecordTest,
    ::testing::Values(OutcomeRecordCase{"checked",
                                        MidiFile(480,
                                                 {WithEnd({0x78, 0x90, 0x3C, 0x64}), kEndOfTrack}),
                                        {true, true, 480, 2, 120, Kind::None, 0, 0, ""},
                                        ""},
                      OutcomeRecordCase{"zero_over_zero",
                                        MidiFile(0, {kEndOfTrack}),
                                        {true, true, 0, 1, 0, Kind::None, 0, 0, ""},
                                        ""},
                      OutcomeRecordCase{"missing",
                                        {},
                                        {false, false, {}, {}, {}, Kind::NoFile, 0, 0, ""},
                                        "ファイルがありません"},
                      OutcomeRecordCase{"not_midi",
                                        Bytes(20, 'x'),
                                        {true, false, {}, {}, {}, Kind::AbnormalFile, 0, 0, ""},
                                        "ファイルが異常です"},
                      OutcomeRecordCase{"track_refused",
                                        Join({testing::Header(2, 96), Track(kEndOfTrack)}),
                                        {true, false, 96, 2, {}, Kind::RefusedTrack, 2, 0x1A, ""},
                                        "トラック番号 2が異常です (オフセット－0x1A)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolutionCheckTest, AReadPastTheEndDoesNotFailTheNextCheck) {
    // The file ends inside a delta time: the read past its end fails.
    Check("cut.mid", MidiFile(96, {{0x18, 0x90, 0x3C, 0x64, 0x81}}));
    // Makes sure the first file really failed in its track; otherwise the second check would prove
    // nothing. The last byte, 0x81, has its top bit set and so promises another byte that the file
    // does not have.
    ASSERT_EQ(check.Outcome().failureKind, CheckFailureKind::RefusedTrack);
    Check("good.mid", MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})}));
    EXPECT_TRUE(check.Outcome().completed);
    EXPECT_EQ(window.lines[kOptimalResolutionLine], "最適分解能－96÷24＝4");
}

// Bytes handed over as an image and the same bytes read from a file keep or
// replace the image alike: under 4 bytes keeps the last one, 4 replaces it.
TEST_F(ResolutionCheckTest, ShortFilesKeepOrReplaceTheImageAlikeFromBytesAndFromFiles) {
    const Bytes good = MidiFile(96, {kEndOfTrack});
    for (const Bytes& small : {Bytes{'M', 'T', 'h'}, Bytes{'M', 'T', 'h', 'd'}}) {
        Check("good.mid", good);
        Check("small.mid", small);
        // Both are copies, because the CheckImage calls below replace the check's image and
        // outcome.
        const FileImage fromFile = check.State().FileData;
        const CheckOutcome fileOutcome = check.Outcome();
        // Puts the good image back first, so both routes start from the same stored image before
        // the small one arrives.
        check.CheckImage(testing::ImageOf(good));
        check.CheckImage(testing::ImageOf(small));
        EXPECT_EQ(check.State().FileData, fromFile) << small.size() << " bytes";
        // Three bytes leave the good image in place and four replace it, though both are refused
        // as abnormal.
        EXPECT_EQ(check.State().FileData, testing::ImageOf(small.size() < 4 ? good : small))
            << small.size() << " bytes";
        EXPECT_EQ(check.Outcome().failureKind, fileOutcome.failureKind);
        EXPECT_EQ(check.Outcome().failureKind, CheckFailureKind::AbnormalFile);
        // Bytes handed over count as a file that was there, as a file read is.
        EXPECT_TRUE(check.Outcome().found);
        EXPECT_TRUE(fileOutcome.found);
    }
}

// The same guard as for a second start, reached through CheckImage. The image, the outcome and the
// lines must all still belong to song.mid; the offered image has a division of 96 and would change
// each of them.
TEST_F(ResolutionCheckTest, ImageOfferedDuringPauseIsIgnored) {
    window.duringPause = [this] {
        check.CheckImage(testing::ImageOf(MidiFile(96, {kEndOfTrack})));
    };
    const Bytes file = MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64}), kEndOfTrack});
    Check("song.mid", file);
    EXPECT_EQ(window.lines[kOptimalResolutionLine], "最適分解能－480÷120＝4");
    EXPECT_EQ(check.State().FileData, testing::ImageOf(file));
    EXPECT_EQ(check.Outcome().divisor, 120);
}

// An image has no file name, so the name line is left alone while the other three are written as
// for a file. The single beep at the end belongs to the three-byte image; the first check made
// none.
TEST_F(ResolutionCheckTest, ImageIsCheckedAsAFileWouldBe) {
    check.CheckImage(testing::ImageOf(MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})})));
    EXPECT_EQ(window.lines,
              Lines("ファイル名－", "分解能－96", "最適分解能－96÷24＝4", "計算中－1/1"));
    check.CheckImage(testing::ImageOf({'M', 'T', 'h'}));
    EXPECT_EQ(window.lines[kStatusLine], "ファイルが異常です");
    EXPECT_EQ(window.beeps, 1);
}

// A file of some megabytes is read whole into memory that starts on a huge
// page's boundary (so that the system may back all of it with huge pages),
// and memory of that kind is given back alike whatever it grew from or
// shrinks to (under the sanitizers, a mismatched release is reported).
TEST(FileImageTest, ALargeFileIsReadWholeIntoHugePageAlignedMemory) {
    constexpr std::size_t kHugePage = FileImage::allocator_type::kHugePage;
    // Not a whole number of huge pages, so the read also has to get a short tail right.
    Bytes bytes(2 * kHugePage + 123);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes and hide blocks that landed in the wrong place;
        // adding i / 251 makes such shifted blocks differ.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    testing::TempDirectory folder;
    const auto read = ReadWholeFile(folder.Write("large.mid", bytes), bytes.size());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::equal(read->begin(), read->end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read->data()) % kHugePage, 0U);

    FileImage growing(100, 1);
    // The sizes lie just below one huge page, exactly on it, above three, and then far down at 10
    // bytes, with a request to trim the buffer each time so that memory of both sizes is taken and
    // given back. Growth fills with 2 and the first 100 bytes stay 1, so the last byte is 1 only
    // at size 10.
    for (const std::size_t size : {kHugePage - 1, kHugePage, 3 * kHugePage + 1, std::size_t{10}}) {
        growing.resize(size, 2);
        growing.shrink_to_fit();
        EXPECT_EQ(growing.front(), 1);
        EXPECT_EQ(growing.back(), size <= 100 ? 1 : 2);
    }
}

struct ComposeCase {
    std::string directory;
    std::string expected;
};

// Directories come with and without a closing separator, and a root must not get a second one.
// Windows does not tidy up paths that start with \\?\, so there the separator has to be exactly
// one backslash.
const ComposeCase kComposeCases[] = {
#ifdef _WIN32
    // A drive's root already ends in its separator.
    {"C:\\", "C:\\a.mid"},
    {"C:\\music", "C:\\music\\a.mid"},
    {"C:\\music\\", "C:\\music\\a.mid"},
    {"\\\\?\\C:\\music", "\\\\?\\C:\\music\\a.mid"},
#else
    {"/", "/a.mid"},
    {"/music", "/music/a.mid"},
    {"/music/", "/music/a.mid"},
#endif
};

TEST(ComposePathTest, AddsOneSeparatorOnlyWhenMissing) {
    for (const ComposeCase& c : kComposeCases) {
        EXPECT_EQ(ComposePath(c.directory, "a.mid"), c.expected) << c.directory;
    }
}

// A name's text and its path make the round trip whole, whatever the name
// holds; on Windows that includes UTF-16 that is not valid, which the
// system allows in names, and which must never end the program.
TEST(PathTextTest, EveryNameMakesTheRoundTripWhole) {
    // The second name is a four-byte UTF-8 character, which needs a surrogate pair in UTF-16,
    // unlike the first.
    for (const std::string& name : {std::string("曲.mid"), std::string("\xF0\x9F\x8E\xB5.mid")}) {
        EXPECT_EQ(Utf8FromPath(PathFromUtf8(name)), name);
    }
#ifdef _WIN32
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    const std::wstring lone = L"a\xD800"
                              L"b\xDC00.mid";
    // Each lone surrogate is written as three bytes in the UTF-8 pattern: D800 becomes ED A0 80
    // and DC00 becomes ED B0 80. Strict UTF-8 forbids these, but they let the name be restored
    // exactly.
    EXPECT_EQ(Utf8FromPath(std::filesystem::path(lone)), "a\xED\xA0\x80"
                                                         "b\xED\xB0\x80.mid");
    EXPECT_EQ(PathFromUtf8(Utf8FromPath(std::filesystem::path(lone))).native(), lone);
    // 0xFF can never occur in UTF-8, so it turns into the replacement character U+FFFD, and the
    // letter after it is kept.
    EXPECT_EQ(PathFromUtf8("\xFF"
                           "a")
                  .native(),
              L"\xFFFD"
              L"a");
#endif
}

} // namespace
} // namespace quorvel
