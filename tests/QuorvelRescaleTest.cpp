#include "CheckCommand.h"
#include "FileCheck.h"
#include "MemoryLimit.h"
#include "MidiBytes.h"
#include "ReportFormats.h"
#include "RescaleCommand.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel::cli {
namespace {

using testing::Bytes;
using testing::MidiFile;
using testing::WithEnd;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

ProgramRun Rescale(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RescaleCommand(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::string CheckLine(const std::string& path) {
    std::ostringstream out;
    std::ostringstream err;
    CheckCommand({path}, out, err, false);
    return out.str();
}

// Every entry under a folder, with a file's bytes or a link's target: what a
// refusal must leave exactly as it was.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        } else {
            entries[name] = "folder";
        }
    }
    return entries;
}

class QuorvelRescaleTest : public ::testing::Test {
protected:
    QuorvelRescaleTest() {
        // Division 960 and delta times 240 and 480: optimal 4.
        dir.Write(
            "in.mid",
            MidiFile(960, {WithEnd({0x81, 0x70, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00})}));
        Bytes bad = MidiFile(96, {testing::kEndOfTrack, testing::kEndOfTrack});
        bad[0x1A] = 'X';
        dir.Write("bad.mid", bad);
        dir.Write("existing.mid", {'o', 'l', 'd'});
        // A data byte after a text event: the check reads on under running
        // status 0xFF; a player reads a note off.
        dir.Write("meta.mid", MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01,
                                                     'a', 0x10, 0x3C, 0x00})}));
        std::filesystem::create_directory(dir.path() / "folder");
    }
    // With the platform's own separators, as the program joins names.
    std::string Path(const std::string& name) const {
        return Utf8FromPath((dir.path() / PathFromUtf8(name)).make_preferred());
    }

    testing::TempDirectory dir;
};

TEST_F(QuorvelRescaleTest, WritesTheOptimalResolutionAndSaysSo) {
    const ProgramRun run = Rescale({Path("in.mid"), Path("out.mid")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Path("out.mid") + ": resolution 4 (was 960, delta times divided by 240)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CheckLine(Path("out.mid")), Path("out.mid") + "  分解能－4  最適分解能－4÷1＝4\n");
    // The output and nothing else came into being.
    auto entries = Snapshot(dir.path());
    EXPECT_EQ(entries.erase("out.mid"), 1U);
    EXPECT_EQ(entries.size(), 5U);
}

TEST_F(QuorvelRescaleTest, ForceReplacesAnExistingOutput) {
    const ProgramRun run =
        Rescale({"--to", "480", "--force", Path("in.mid"), Path("existing.mid")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CheckLine(Path("existing.mid")),
              Path("existing.mid") + "  分解能－480  最適分解能－480÷120＝4\n");
}

struct Written {
    const char* name;
    std::vector<std::string> options;
    std::string line;  // after the output's path and ": "
    std::string check; // quorvel-check's line after the path
};

void PrintTo(const Written& written, std::ostream* out) { *out << written.name; }

// A humanised 480 file: notes a little off the sixteenths, and a note of two
// ticks whose ends round to one tick of 96.
Bytes Humanised() {
    return MidiFile(
        480, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x00, 0x71, 0x90, 0x3E, 0x64, 0x7A,
                       0x80, 0x3E, 0x00, 0x81, 0x6E, 0x90, 0x40, 0x64, 0x02, 0x80, 0x40, 0x00})});
}

const Written kWritten[] = {
    {"Finer",
     {"--to", "9600"},
     "resolution 9600 (was 960, delta times multiplied by 10)",
     "分解能－9600  最適分解能－9600÷2400＝4"},
    {"AMultipleOfTheOptimalThatIsNoDivisor",
     {"--to", "36"},
     "resolution 36 (was 960, delta times multiplied by 3/80)",
     "分解能－36  最適分解能－36÷9＝4"},
    {"TheDivisionItself",
     {"--to", "960"},
     "resolution 960, the file's own: copied unchanged",
     "分解能－960  最適分解能－960÷240＝4"},
    {"RoundingAnExactResolution",
     {"--round", "--to", "8"},
     "resolution 8 (was 960, delta times divided by 120)",
     "分解能－8  最適分解能－8÷2＝4"},
    {"Rounded",
     {"--round", "--to", "3"},
     "resolution 3 (was 960, rounded): 3 of 3 events moved (1 note); largest error 41.67 ms "
     "(80.00 ticks of 960); 0 notes lengthened to keep one tick",
     "分解能－3  最適分解能－3÷1＝3"},
};

class RescaleWrittenTest : public QuorvelRescaleTest,
                           public ::testing::WithParamInterface<Written> {};

TEST_P(RescaleWrittenTest, WritesAndSaysWhat) {
    const Written& c = GetParam();
    std::vector<std::string> arguments = c.options;
    arguments.push_back(Path("in.mid"));
    arguments.push_back(Path("out.mid"));
    const ProgramRun run = Rescale(arguments);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Path("out.mid") + ": " + c.line + "\n");
    EXPECT_EQ(CheckLine(Path("out.mid")), Path("out.mid") + "  " + c.check + "\n");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RescaleWrittenTest, ::testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// A file alone, as one dropped on the program arrives, is written beside
// itself under its name and the resolution.
TEST_F(QuorvelRescaleTest, AFileAloneIsWrittenBesideItself) {
    const ProgramRun optimal = Rescale({Path("in.mid")});
    EXPECT_EQ(optimal.status, 0) << optimal.err;
    EXPECT_EQ(optimal.out,
              Path("in-4.mid") + ": resolution 4 (was 960, delta times divided by 240)\n");
    EXPECT_EQ(CheckLine(Path("in-4.mid")), Path("in-4.mid") + "  分解能－4  最適分解能－4÷1＝4\n");
    const ProgramRun chosen = Rescale({"--to", "8", Path("in.mid")});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "in-8.mid"));
    const ProgramRun again = Rescale({Path("in.mid")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "quorvel-rescale: " + Path("in-4.mid") +
                             ": the output exists (--force replaces it)\n");
}

TEST_F(QuorvelRescaleTest, RoundsAHumanisedFileToTheNearestTicks) {
    dir.Write("humanised.mid", Humanised());
    const ProgramRun run =
        Rescale({"--round", "--to", "96", Path("humanised.mid"), Path("96.mid")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Path("96.mid") +
                           ": resolution 96 (was 480, rounded): 4 of 7 events moved (2 notes); "
                           "largest error 5.21 ms (5.00 ticks of 480); 1 note lengthened to keep "
                           "one tick, 1 End of Track moved after them\n");
    // Ticks 0, 2, 25, 49, 97 and 98, and End of Track at 98.
    EXPECT_EQ(dir.Read("96.mid"),
              MidiFile(96, {{0x00, 0x90, 0x3C, 0x64, 0x02, 0x80, 0x3C, 0x00, 0x17, 0x90,
                             0x3E, 0x64, 0x18, 0x80, 0x3E, 0x00, 0x30, 0x90, 0x40, 0x64,
                             0x01, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00}}));
}

TEST_F(QuorvelRescaleTest, ConvertsAFolderIntoAnotherOneFileAtATime) {
    std::filesystem::create_directories(dir.path() / "songs" / "sub");
    dir.Write("songs/a.mid", dir.Read("in.mid"));
    dir.Write("songs/b.MID", dir.Read("meta.mid"));
    dir.Write("songs/sub/c.mid", dir.Read("in.mid"));
    dir.Write("songs/notes.txt", {'x'});
    const ProgramRun run =
        Rescale({"--round", "--to", "8", "-r", "-o", Path("out"), Path("songs")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              Path("out/a.mid") + ": resolution 8 (was 960, delta times divided by 120)\n" +
                  Path("out/sub/c.mid") + ": resolution 8 (was 960, delta times divided by 120)\n");
    EXPECT_EQ(run.err.rfind("quorvel-rescale: " + Path("songs/b.MID") + ": track 1", 0), 0U)
        << run.err;
    auto written = Snapshot(dir.path() / "out");
    EXPECT_EQ(written.size(), 3U); // a.mid, sub and sub/c.mid
    EXPECT_EQ(written.count("b.MID"), 0U);
    // Without -r the subfolder stays out, and files are named as given.
    const ProgramRun flat = Rescale({"-o", Path("flat"), Path("songs"), Path("in.mid")});
    EXPECT_EQ(flat.status, 1);
    EXPECT_EQ(Snapshot(dir.path() / "flat").size(), 2U); // a.mid and in.mid
}

#ifndef _WIN32
// Through a symbolic link, --force replaces the file the link points to, as
// cp does, and the link stays; a link to the input is the input, refused.
TEST_F(QuorvelRescaleTest, ForceWritesThroughASymbolicLink) {
    dir.Write("real.mid", {'o', 'l', 'd'});
    std::filesystem::create_symlink("real.mid", dir.path() / "link.mid");
    const ProgramRun run = Rescale({"--force", Path("in.mid"), Path("link.mid")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.mid"));
    FileCheck check;
    EXPECT_EQ(check.CheckPath(dir.path() / "real.mid").Optimal(), 4);
    std::filesystem::create_symlink("in.mid", dir.path() / "input-link.mid");
    const ProgramRun input = Rescale({"--force", Path("in.mid"), Path("input-link.mid")});
    EXPECT_EQ(input.status, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "input-link.mid"));
}
#endif

// A batch stopped halfway goes on where it stopped: what its first run wrote
// stays as it is, untouched and said to be skipped, and the rest is written.
// Without --skip-existing the same outputs are refused.
TEST_F(QuorvelRescaleTest, SkipExistingGoesOnWhereABatchStopped) {
    std::filesystem::create_directories(dir.path() / "songs");
    std::filesystem::create_directories(dir.path() / "out");
    dir.Write("songs/a.mid", dir.Read("in.mid"));
    dir.Write("songs/b.mid", dir.Read("in.mid"));
    dir.Write("out/a.mid", {'k', 'e', 'p', 't'});
    const ProgramRun run = Rescale({"--skip-existing", "-o", Path("out"), Path("songs")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Path("out/a.mid") + ": exists, skipped\n" + Path("out/b.mid") +
                           ": resolution 4 (was 960, delta times divided by 240)\n");
    EXPECT_EQ(dir.Read("out/a.mid"), (Bytes{'k', 'e', 'p', 't'}));
    const ProgramRun json =
        Rescale({"--json", "--skip-existing", "-o", Path("out"), Path("songs")});
    EXPECT_EQ(
        json.out.rfind("{\"record\":\"skipped\",\"input\":" + JsonString(Path("songs/a.mid")) +
                           ",\"output\":" + JsonString(Path("out/a.mid")) +
                           ",\"reason\":\"the output exists\"}\n",
                       0),
        0U)
        << json.out;
    EXPECT_EQ(Rescale({"-o", Path("out"), Path("songs")}).status, 1);
}

// Many files at once write the very same files and say the very same lines,
// in the same order, as one at a time: written, rounded, refused and broken
// files mixed, as text and as JSON.
TEST_F(QuorvelRescaleTest, ManyFilesAtOnceSayAndWriteWhatOneAtATimeDoes) {
    std::filesystem::create_directories(dir.path() / "many");
    for (int i = 0; i < 40; ++i) {
        const std::string name = "many/" + std::to_string(100 + i) + ".mid";
        dir.Write(name, i % 7 == 3   ? dir.Read("meta.mid")
                        : i % 5 == 0 ? Humanised()
                                     : dir.Read("in.mid"));
    }
    for (const bool json : {false, true}) {
        std::vector<ProgramRun> runs;
        std::vector<std::map<std::string, std::string>> written;
        for (const char* jobs : {"1", "4"}) {
            const std::string out = std::string("out-") + jobs + (json ? "-json" : "");
            std::vector<std::string> arguments{"--to", "96",      "-j",        jobs,
                                               "-o",   Path(out), Path("many")};
            if (json) {
                arguments.insert(arguments.begin(), "--json");
            }
            runs.push_back(Rescale(arguments));
            written.push_back(Snapshot(dir.path() / out));
        }
        EXPECT_EQ(runs[0].status, 1);
        EXPECT_EQ(runs[1].status, runs[0].status);
        const auto same = [&](std::string text) {
            // The lines name their output folder, which differs: as it is,
            // and as JSON writes it (with Windows' backslashes escaped).
            for (const char* jobs : {"1", "4"}) {
                const std::string out = std::string("out-") + jobs + (json ? "-json" : "");
                const std::string quoted = JsonString(Path(out));
                for (const std::string& name : {Path(out), quoted.substr(1, quoted.size() - 2)}) {
                    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
                        text.replace(at, name.size(), "OUT");
                    }
                }
            }
            return text;
        };
        EXPECT_EQ(same(runs[1].out), same(runs[0].out));
        EXPECT_EQ(same(runs[1].err), same(runs[0].err));
        EXPECT_EQ(written[1], written[0]);
        // Six files a writer would have to guess at, and seven played-in ones
        // that 96 would move events of without --round, are refused.
        EXPECT_EQ(written[0].size(), 40U - 6U - 7U);
    }
}

#ifndef _WIN32
// A file of 2 GiB, made sparse so that it takes no room: both programs say
// why it is abnormal, beside the line they always give.
TEST_F(QuorvelRescaleTest, AFileOfTwoGibibytesIsAbnormalWithItsReasonSaid) {
    const std::filesystem::path big = dir.Write("big.mid", dir.Read("in.mid"));
    std::filesystem::resize_file(big, std::uintmax_t{1} << 31);
    const std::string reason =
        ": the file holds 2 GiB or more; the check counts positions in 32 bits\n";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(CheckCommand({Path("big.mid")}, out, err, false), 1);
    EXPECT_EQ(out.str(), Path("big.mid") + "  ファイルが異常です\n");
    EXPECT_EQ(err.str(), "quorvel-check: " + Path("big.mid") + reason);
    const ProgramRun run = Rescale({Path("big.mid"), Path("out.mid")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvel-rescale: " + Path("big.mid") + ": ファイルが異常です\n" +
                           "quorvel-rescale: " + Path("big.mid") + reason);
}
#endif

#ifndef _WIN32
// A folder of the tree that cannot be listed fails the batch, said as what it
// is; the rest of the tree is written. Run as an ordinary user, whom the
// folder's permissions stop, as they would not stop root.
TEST_F(QuorvelRescaleTest, AFolderThatCannotBeListedFailsTheBatchAndTheRestIsWritten) {
    std::filesystem::create_directories(dir.path() / "tree" / "locked");
    std::filesystem::create_directories(dir.path() / "out");
    dir.Write("tree/a.mid", dir.Read("in.mid"));
    dir.Write("tree/locked/b.mid", dir.Read("in.mid"));
    std::filesystem::permissions(dir.path() / "tree" / "locked", std::filesystem::perms::none);
    std::filesystem::permissions(dir.path() / "out", std::filesystem::perms::all);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(125);
        }
        const ProgramRun run = Rescale({"-r", "-o", Path("out"), Path("tree")});
        [[maybe_unused]] const ssize_t written = write(errPipe[1], run.err.data(), run.err.size());
        _exit(run.status);
    }
    close(errPipe[1]);
    std::string err;
    char buffer[512];
    for (ssize_t got = 0; (got = read(errPipe[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<std::size_t>(got));
    }
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::permissions(dir.path() / "tree" / "locked", std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "quorvel-rescale: " + Path("tree/locked") +
                       ": cannot list the folder: Permission denied\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "a.mid"));
}
#endif

TEST_F(QuorvelRescaleTest, TwoInputsForOneOutputAreRefusedBeforeAnythingIsWritten) {
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    dir.Write("a/x.mid", dir.Read("in.mid"));
    dir.Write("b/x.mid", dir.Read("in.mid"));
    dir.Write("a/y.mid", dir.Read("in.mid"));
    // Two files of one name, and one file named twice, however it is named.
    const std::string twice = Utf8FromPath(dir.path() / "a" / ".." / "a" / "x.mid");
    for (const auto& [second, said] :
         {std::pair{Path("b/x.mid"), Path("b/x.mid")}, std::pair{Path("a/x.mid"), Path("a/x.mid")},
          std::pair{twice, twice}}) {
        for (const bool force : {false, true}) {
            std::vector<std::string> arguments{"-j", "2", "-o", Path("out"), Path("a"), second};
            if (force) {
                arguments.insert(arguments.begin(), "--force");
            }
            const ProgramRun run = Rescale(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "quorvel-rescale: " + Path("a/x.mid") + " and " + said +
                                   " would both be written to " + Path("out/x.mid") +
                                   "; nothing was written\n");
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
        }
    }
}

#ifdef _WIN32
constexpr std::string_view kSystemSays = "cannot write the output: ";
#endif

struct Refusal {
    const char* name;
    std::vector<std::string> arguments; // names in the test's folder, or options
    int status;
    std::string error; // after "quorvel-rescale: "; @NAME for the path of NAME
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

const Refusal kRefusals[] = {
    {"ALossyResolution",
     {"--to=66", "in.mid", "out.mid"},
     1,
     "@in.mid: 66 would move events (division 960, common divisor 240); exact: any multiple of "
     "4 (4, 8, 12, 16, 20, 24, 32, 40, 48, 60, 64, 80, 96, 120, 160, 192, 240, 320, 480, 960, "
     "...); --round writes it with events at the nearest ticks, and quorvel-check --grid shows "
     "what that costs"},
    {"RunningStatusAfterAMetaEvent",
     {"--round", "meta.mid", "out.mid"},
     1,
     "@meta.mid: track 1, offset 0x20: a data byte follows a meta or system exclusive event, "
     "which end running status"},
    {"AStatusByteNoFileMayHold",
     {"--round", "undefined.mid", "out.mid"},
     1,
     "@undefined.mid: track 1, offset 0x17: the status byte 0xF4 has no place in a file"},
    {"AStatusByteAmongData",
     {"--round", "status-in-data.mid", "out.mid"},
     1,
     "@status-in-data.mid: track 1, offset 0x19: a channel message's data byte is 0x80 or more"},
    {"ADeltaTimeTooLargeAtAFinerResolution",
     {"--to=32767", "big-delta.mid", "out.mid"},
     1,
     "@big-delta.mid: at resolution 32767, the delta time before the event at tick 16384 of "
     "track 1 would exceed 0x0FFFFFFF, the largest a file can hold"},
    {"AFileThatFailsTheCheck",
     {"bad.mid", "out.mid"},
     1,
     "@bad.mid: トラック番号 2が異常です (オフセット－0x1A)"},
    {"AMissingInput", {"missing.mid", "out.mid"}, 1, "@missing.mid: ファイルがありません"},
    {"AFolderAsTheInput",
     {"folder", "out.mid"},
     1,
     "@folder: the input is a folder; -o DIR writes the MIDI files in it"},
    {"AFolderAsTheOnlyInput",
     {"folder"},
     1,
     "@folder: the input is a folder; -o DIR writes the MIDI files in it"},
    {"AnExistingOutput",
     {"in.mid", "existing.mid"},
     1,
     "@existing.mid: the output exists (--force replaces it)"},
    {"TheInputItself", {"--force", "in.mid", "in.mid"}, 1, "@in.mid: the output is the input file"},
    {"TheInputThroughAnotherPath",
     {"--force", "in.mid", "folder/../in.mid"},
     1,
     "@folder/../in.mid: the output is the input file"},
#ifndef _WIN32
    // Windows gives symbolic links to administrators only.
    {"TheInputThroughASymbolicLink",
     {"--force", "in.mid", "symlink.mid"},
     1,
     "@symlink.mid: the output is the input file"},
#endif
    {"TheInputThroughAHardLink",
     {"--force", "in.mid", "hardlink.mid"},
     1,
     "@hardlink.mid: the output is the input file"},
    {"AFolder", {"--force", "in.mid", "folder"}, 1, "@folder: the output is a directory"},
    {"AMissingFolder",
     {"in.mid", "nowhere/out.mid"},
     1,
     "@nowhere/out.mid: the folder @nowhere does not exist"},
    {"NoFileAtAll",
     {"--force"},
     2,
     "give the input file and the output file, or -o DIR and the input files"},
    {"ThreeFiles",
     {"in.mid", "a.mid", "b.mid"},
     2,
     "give the input file and the output file, or -o DIR and the input files"},
    {"AnEmptyOutput", {"in.mid", ""}, 2, "the output file's name is empty"},
    {"AResolutionOfZero",
     {"--to=0", "in.mid", "out.mid"},
     2,
     "not a resolution from 1 to 32767: 0"},
    {"AResolutionThatWouldReadAsSmpte",
     {"--to=32768", "in.mid", "out.mid"},
     2,
     "not a resolution from 1 to 32767: 32768"},
    {"AResolutionThatIsNotANumber",
     {"--to=4x", "in.mid", "out.mid"},
     2,
     "not a resolution from 1 to 32767: 4x"},
    {"RecursiveWithoutAFolder", {"-r", "in.mid", "out.mid"}, 2, "-r goes with -o DIR"},
    {"AResolutionMissing", {"in.mid", "out.mid", "--to"}, 2, "--to needs a resolution"},
    {"AnUnknownOption", {"--quantise", "in.mid", "out.mid"}, 2, "unknown option: --quantise"},
};

class RescaleRefusalTest : public QuorvelRescaleTest,
                           public ::testing::WithParamInterface<Refusal> {};

TEST_P(RescaleRefusalTest, LeavesTheFolderAsItWas) {
    const Refusal& refusal = GetParam();
#ifndef _WIN32
    std::filesystem::create_symlink("in.mid", dir.path() / "symlink.mid");
#endif
    std::filesystem::create_hard_link(dir.path() / "in.mid", dir.path() / "hardlink.mid");
    std::vector<std::string> arguments;
    dir.Write("undefined.mid", MidiFile(96, {WithEnd({0x00, 0xF4})}));
    dir.Write("status-in-data.mid", MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x90})}));
    dir.Write("big-delta.mid",
              MidiFile(1, {WithEnd({0x00, 0xC0, 0x01, 0x81, 0x80, 0x00, 0xC0, 0x02})}));
    for (const std::string& argument : refusal.arguments) {
        arguments.push_back(argument.starts_with("-") || argument.empty() ? argument
                                                                          : Path(argument));
    }
    const auto before = Snapshot(dir.path());
    const ProgramRun run = Rescale(arguments);
    EXPECT_EQ(run.status, refusal.status);
    std::string error = refusal.error;
    // @NAME stands for the path of NAME in the test's folder.
    for (std::size_t at = error.find('@'); at != std::string::npos; at = error.find('@', at + 1)) {
        const std::size_t nameEnd = std::min(error.find(": ", at), error.find(' ', at));
        error.replace(at, nameEnd - at, Path(error.substr(at + 1, nameEnd - at - 1)));
    }
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
#ifdef _WIN32
    // The system's words for its errors differ between its versions and
    // languages; up to them, the message is the same.
    if (const std::size_t system = error.find(kSystemSays); system != std::string::npos) {
        error.erase(system + kSystemSays.size());
        EXPECT_GT(firstLine.size(), ("quorvel-rescale: " + error).size());
        EXPECT_EQ(firstLine.substr(0, ("quorvel-rescale: " + error).size()),
                  "quorvel-rescale: " + error);
    } else
#endif
        EXPECT_EQ(firstLine, "quorvel-rescale: " + error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Arguments, RescaleRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row of quorvel-check --grid --json, as (offGrid, maxErrorMs) by
// resolution.
std::map<std::int32_t, std::pair<std::int64_t, double>> GridRowsOf(const std::string& json) {
    std::map<std::int32_t, std::pair<std::int64_t, double>> rows;
    const std::regex row(
        R"(\{"resolution":(\d+),"exact":\w+,"offGrid":(\d+),[^{}]*"maxErrorMs":([0-9.]+),)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), row);
         it != std::sregex_iterator(); ++it) {
        rows[std::stoi((*it)[1])] = {std::stoll((*it)[2]), std::stod((*it)[3])};
    }
    return rows;
}

// What quorvel-check --grid says each resolution costs is what
// quorvel-rescale --round reports when it writes the file at it.
TEST_F(QuorvelRescaleTest, GridAndRescaleAgreeRowByRow) {
    Bytes glissando;
    for (std::uint8_t note = 0; note < 40; ++note) {
        // Two-tick notes 15 ticks apart.
        glissando.insert(glissando.end(), {static_cast<std::uint8_t>(note == 0 ? 0 : 13), 0x90,
                                           static_cast<std::uint8_t>(40 + note), 0x64, 0x02, 0x80,
                                           static_cast<std::uint8_t>(40 + note), 0x00});
    }
    dir.Write("humanised.mid", Humanised());
    dir.Write("glissando.mid", MidiFile(480, {WithEnd(glissando)}));
    for (const char* name : {"humanised.mid", "glissando.mid"}) {
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(CheckCommand({"--json", "--grid", "--targets", "100,1000", Path(name)}, out, err,
                               false),
                  0);
        const auto rows = GridRowsOf(out.str());
        ASSERT_GT(rows.size(), 30U) << out.str();
        for (const auto& [resolution, figures] : rows) {
            const ProgramRun run =
                Rescale({"--json", "--round", "--force", "--to", std::to_string(resolution),
                         Path(name), Path("out.mid")});
            ASSERT_EQ(run.status, 0) << run.err;
            std::smatch found;
            ASSERT_TRUE(std::regex_search(
                run.out, found, std::regex(R"("offGrid":(\d+),[^{}]*"maxErrorMs":([0-9.]+),)")))
                << run.out;
            EXPECT_EQ(std::stoll(found[1]), figures.first) << name << " at " << resolution;
            EXPECT_NEAR(std::stod(found[2]), figures.second, 0.01) << name << " at " << resolution;
        }
    }
}

// --only: a file held at 480 by one track's pedal, a tick late each time,
// is written at 240 with only that pedal moved, by its track or by its kind;
// asked to move only notes, it is refused with the first pedal event, and
// nothing is written.
TEST_F(QuorvelRescaleTest, OnlyTheChosenEventsMove) {
    dir.Write("pedal.mid",
              MidiFile(480, {{0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x40, 0x89, 0x30,
                              0xFF, 0x2F, 0x00},
                             {0x00, 0x90, 0x28, 0x64, 0x01, 0xB0, 0x40, 0x7F, 0x87, 0x40, 0xB0,
                              0x40, 0x00, 0x83, 0x5F, 0x80, 0x28, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
    // At 240 the pedal's ticks 1 and 961 are half a tick off: the later tick.
    const Bytes expected = MidiFile(
        240, {{0x00, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x40, 0x84, 0x58, 0xFF, 0x2F, 0x00},
              {0x00, 0x90, 0x28, 0x64, 0x01, 0xB0, 0x40, 0x7F, 0x83, 0x60, 0xB0,
               0x40, 0x00, 0x81, 0x6F, 0x80, 0x28, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    for (const std::string only : {"track:2", "pedal", "track:2,pedal"}) {
        SCOPED_TRACE(only);
        const std::string output = "pedal-" + std::to_string(only.size()) + ".mid";
        const ProgramRun run =
            Rescale({"--round", "--to", "240", "--only", only, Path("pedal.mid"), Path(output)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dir.Read(output), expected);
    }
    const ProgramRun notes = Rescale({"--json", "--round", "--to", "240", "--only", "notes",
                                      Path("pedal.mid"), Path("notes.mid")});
    EXPECT_EQ(notes.status, 1);
    EXPECT_NE(notes.out.find("\"error\":{\"kind\":\"moves-unchosen\",\"resolution\":240,"),
              std::string::npos)
        << notes.out;
    EXPECT_NE(notes.out.find("\"track\":2,"), std::string::npos) << notes.out;
    EXPECT_NE(notes.out.find("\"tick\":1,\"value\":2"), std::string::npos) << notes.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "notes.mid"));
    // --keep-division: the same events on 240's grid, the division 480 kept:
    // every delta time of the file at 240 doubled.
    const ProgramRun kept = Rescale({"--round", "--to", "240", "--only", "pedal", "--keep-division",
                                     Path("pedal.mid"), Path("kept.mid")});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("on the grid of 240, division 480 kept: 2 of 8 events moved"),
              std::string::npos)
        << kept.out;
    EXPECT_EQ(dir.Read("kept.mid"),
              MidiFile(480, {{0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x40, 0x89, 0x30,
                              0xFF, 0x2F, 0x00},
                             {0x00, 0x90, 0x28, 0x64, 0x02, 0xB0, 0x40, 0x7F, 0x87, 0x40, 0xB0,
                              0x40, 0x00, 0x83, 0x5E, 0x80, 0x28, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
    // Kept, the division must be a multiple of the resolution.
    const ProgramRun seven = Rescale({"--json", "--round", "--to", "7", "--keep-division",
                                      Path("pedal.mid"), Path("seven.mid")});
    EXPECT_EQ(seven.status, 1);
    EXPECT_NE(seven.out.find("\"kind\":\"division-not-multiple\""), std::string::npos) << seven.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "seven.mid"));
    // Track 1 moves nothing: choosing it alone refuses the pedal too.
    EXPECT_EQ(
        Rescale({"--round", "--to", "240", "--only", "track:1", Path("pedal.mid"), Path("one.mid")})
            .status,
        1);
    // A list that names nothing is a usage error.
    for (const char* wrong : {"", "track:0", "pedals", "notes,", "track:x"}) {
        EXPECT_EQ(Rescale({"--round", "--only", wrong, Path("pedal.mid"), Path("x.mid")}).status, 2)
            << wrong;
    }
}

// With -o DIR, --files-from adds the inputs a list gives, NUL-separated with
// -0; without -o it is a usage error.
TEST_F(QuorvelRescaleTest, FilesFromAListAreWrittenIntoTheFolder) {
    dir.Write("in.mid", MidiFile(480, {testing::WithEnd({0x78, 0x90, 0x3C, 0x64})}));
    dir.Write("two.mid", MidiFile(96, {testing::WithEnd({0x18, 0x90, 0x3C, 0x64})}));
    std::string list = Path("in.mid");
    list += '\0';
    list += Path("two.mid");
    list += '\0';
    dir.Write("list0", Bytes(list.begin(), list.end()));
    const ProgramRun run = Rescale({"-o", Path("out"), "--files-from", Path("list0"), "-0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "in.mid"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "two.mid"));
    EXPECT_EQ(Rescale({"--files-from", Path("list0"), Path("in.mid"), Path("x.mid")}).status, 2);
    EXPECT_EQ(Rescale({"-o", Path("out2"), "--files-from", Path("missing")}).status, 2);
}

// --json: a record for every input, written or refused, on standard output.
TEST_F(QuorvelRescaleTest, JsonGivesARecordForEveryInput) {
    dir.Write("humanised.mid", Humanised());
    dir.Write("smpte.mid", MidiFile(0xE728, {WithEnd({0x01, 0xC0, 0x05})}));
    const ProgramRun written =
        Rescale({"--json", "--round", "--to", "96", Path("humanised.mid"), Path("96.mid")});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out,
              "{\"record\":\"rescale\",\"input\":" + JsonString(Path("humanised.mid")) +
                  ",\"output\":" + JsonString(Path("96.mid")) +
                  ",\"resolution\":96,\"division\":480,\"exact\":false,\"unchanged\":false,"
                  "\"keptDivision\":false,"
                  "\"events\":7,\"offGrid\":4,\"offGridNotes\":2,\"notesLengthened\":1,"
                  "\"notesKeptShort\":0,\"eventsPushed\":1,\"maxError\":5,\"maxErrorMs\":5.208,"
                  "\"first\":{\"track\":1,\"tick\":123,\"bar\":1,\"beat\":1,\"beatTick\":123},"
                  "\"kinds\":[{\"kind\":\"note-start\",\"events\":2},{\"kind\":\"note-end\","
                  "\"events\":1},{\"kind\":\"end-of-track\",\"events\":1}],\"error\":null}\n");
    // The first moved event's place is told in the file's own meter: in 3/4,
    // tick 1,447 is 7 ticks into bar 2 (in 4/4 it would be bar 1, beat 4).
    dir.Write("waltz.mid",
              MidiFile(480, {WithEnd({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x8B, 0x27,
                                      0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00})}));
    const ProgramRun waltz =
        Rescale({"--json", "--round", "--to", "96", Path("waltz.mid"), Path("waltz-96.mid")});
    EXPECT_EQ(waltz.status, 0) << waltz.err;
    EXPECT_NE(
        waltz.out.find("\"first\":{\"track\":1,\"tick\":1447,\"bar\":2,\"beat\":1,\"beatTick\":7}"),
        std::string::npos)
        << waltz.out;
    const ProgramRun refused = Rescale({"--json", Path("smpte.mid")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.out.find("{\"record\":\"refusal\",\"input\":" + JsonString(Path("smpte.mid")) +
                         ",\"output\":null,\"error\":{\"kind\":\"smpte-division\""),
        std::string::npos)
        << refused.out;
    EXPECT_NE(refused.err.find("SMPTE"), std::string::npos) << refused.err;

    // What a kind of refusal does not tell is null, never a 0 that reads as
    // a track or a resolution.
    Bytes more = MidiFile(96, {WithEnd({0x01, 0xC0, 0x05}), WithEnd({0x01, 0xC0, 0x05})});
    more[11] = 1; // one track declared, two held
    dir.Write("more.mid", more);
    const ProgramRun mismatch = Rescale({"--json", Path("more.mid"), Path("more-1.mid")});
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_EQ(mismatch.out,
              "{\"record\":\"refusal\",\"input\":" + JsonString(Path("more.mid")) +
                  ",\"output\":" + JsonString(Path("more-1.mid")) +
                  ",\"error\":{\"kind\":\"track-count-mismatch\",\"resolution\":null,"
                  "\"division\":null,\"divisor\":null,\"track\":null,\"offset\":null,"
                  "\"tick\":null,\"value\":1,\"found\":2,\"path\":null,\"reason\":null,"
                  "\"message\":\"the header declares 1 track, the file holds 2 track chunks\"}}\n");
    const ProgramRun lossy =
        Rescale({"--json", "--to", "48", Path("humanised.mid"), Path("48.mid")});
    EXPECT_NE(lossy.out.find("\"kind\":\"not-exact\",\"resolution\":48,"), std::string::npos)
        << lossy.out;
    EXPECT_NE(lossy.out.find("\"division\":480,\"divisor\":1,\"track\":null,\"offset\":null,"
                             "\"tick\":null,\"value\":null,\"found\":null,\"path\":null"),
              std::string::npos)
        << lossy.out;
}

TEST(QuorvelRescaleUsageTest, HelpAndVersion) {
    const ProgramRun help = Rescale({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, RescaleUsageText());
    EXPECT_EQ(
        help.out.rfind(
            "usage: quorvel-rescale [--to R] [--round [--only WHAT]] [--force] [--json] IN OUT\n",
            0),
        0U);
    const ProgramRun version = Rescale({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quorvel-rescale ") + QUORVEL_VERSION + "\n");
}

#ifndef _WIN32
// Runs the real program with files limited to limit bytes, as a full disk
// would stop it partway through writing.
ProgramRun RunWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t limit) {
    int errPipe[2];
    if (pipe(errPipe) != 0) {
        return {-1, "", "pipe"};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        std::vector<char*> argv{const_cast<char*>(QUORVEL_RESCALE_PROGRAM)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    std::string err;
    char buffer[256];
    for (ssize_t got; (got = read(errPipe[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<std::size_t>(got));
    }
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}

TEST_F(QuorvelRescaleTest, AWriteThatFailsPartwayLeavesNothingBehind) {
    // Big enough that the limit stops it inside the track.
    Bytes events;
    for (int i = 0; i < 100; ++i) {
        events.insert(events.end(), {0x81, 0x70, 0x90, 0x3C, 0x64});
    }
    dir.Write("big.mid", MidiFile(960, {WithEnd(events)}));
    const auto before = Snapshot(dir.path());
    const ProgramRun run = RunWithFileSizeLimit({Path("big.mid"), Path("out.mid")}, 100);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvel-rescale: " + Path("out.mid") +
                           ": cannot write the output: File too large\n");
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(QuorvelRescaleTest, ForceKeepsThePermissionsOfTheFileItReplaces) {
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(dir.path() / "existing.mid", readOnly);
    const ProgramRun run = Rescale({"--force", Path("in.mid"), Path("existing.mid")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::filesystem::status(dir.path() / "existing.mid").permissions(), readOnly);
    EXPECT_NE(dir.Read("existing.mid"), (Bytes{'o', 'l', 'd'}));
}

// The temporary file's name, when one is in the folder.
std::optional<std::filesystem::path> TemporaryIn(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".quorvel-")) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// A file large enough that writing, reading back and checking take a while,
// long enough to send the program a signal while it writes.
Bytes LargeSong() {
    Bytes events;
    for (int i = 0; i < 4'000'000; ++i) {
        events.insert(events.end(), {0x81, 0x70, 0x90, 0x3C, 0x64});
    }
    return MidiFile(960, {WithEnd(events)});
}

TEST_F(QuorvelRescaleTest, ASignalDuringTheWriteLeavesNoTemporaryFile) {
    dir.Write("large.mid", LargeSong());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // The program may finish between the temporary file's appearing and
        // the signal: then nothing was tested, and it runs again.
        bool signalled = false;
        for (int attempt = 0; attempt < 10 && !signalled; ++attempt) {
            const pid_t child = fork();
            if (child == 0) {
                execl(QUORVEL_RESCALE_PROGRAM, QUORVEL_RESCALE_PROGRAM, "--force",
                      Path("large.mid").c_str(), Path("out.mid").c_str(), nullptr);
                _exit(127);
            }
            // Once the temporary file is there, the write is under way.
            bool seen = false;
            int status = 0;
            while (!seen && waitpid(child, &status, WNOHANG) == 0) {
                seen = TemporaryIn(dir.path()).has_value();
            }
            if (seen) {
                kill(child, signal);
                waitpid(child, &status, 0);
            }
            signalled = WIFSIGNALED(status);
            if (signalled) {
                EXPECT_EQ(WTERMSIG(status), signal) << "signal " << signal;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "signal " << signal << ", status " << status;
            }
            EXPECT_EQ(TemporaryIn(dir.path()), std::nullopt) << "signal " << signal;
        }
        EXPECT_TRUE(signalled) << "the program always ended before signal " << signal;
    }
}

// Writing a folder's files on four cores, the program is interrupted at
// random moments, again and again: every signal that ends it leaves no
// temporary file, and every file it wrote is whole. A broken pipe on its
// standard output ends the batch the same way.
TEST_F(QuorvelRescaleTest, ASignalDuringABatchOnEveryCoreLeavesNoTemporaryFile) {
    std::filesystem::create_directory(dir.path() / "songs");
    Bytes events;
    for (int i = 0; i < 60'000; ++i) {
        events.insert(events.end(), {0x83, 0x60, 0x90, 0x3C, 0x64});
    }
    const Bytes song = MidiFile(960, {WithEnd(events)});
    for (int i = 0; i < 24; ++i) {
        dir.Write("songs/song" + std::to_string(i) + ".mid", song);
    }
    // What a batch that ends writes, once: every file of an interrupted one
    // must be one of these, whole.
    ASSERT_EQ(Rescale({"--to", "96", "-j", "4", "-o", Path("whole"), Path("songs")}).status, 0);
    const std::map<std::string, std::string> whole = Snapshot(dir.path() / "whole");
    const auto expectNothingHalf = [&](const std::string& what) {
        if (!std::filesystem::exists(dir.path() / "out")) {
            return;
        }
        for (const auto& [name, bytes] : Snapshot(dir.path() / "out")) {
            ASSERT_TRUE(whole.contains(name)) << what << ": " << name << " left behind";
            EXPECT_EQ(bytes, whole.at(name)) << what << ": " << name << " is not whole";
        }
    };
    const auto start = [&](int outputTo) {
        std::filesystem::remove_all(dir.path() / "out");
        const pid_t child = fork();
        if (child == 0) {
            if (outputTo >= 0) {
                dup2(outputTo, STDOUT_FILENO);
            }
            execl(QUORVEL_RESCALE_PROGRAM, QUORVEL_RESCALE_PROGRAM, "--to", "96", "-j", "4", "-o",
                  Path("out").c_str(), Path("songs").c_str(), nullptr);
            _exit(127);
        }
        return child;
    };
    std::mt19937 random(39);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        int signalled = 0;
        for (int round = 0; round < 12; ++round) {
            const pid_t child = start(-1);
            usleep(std::uniform_int_distribution<unsigned>(0, 60'000)(random));
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            signalled += WIFSIGNALED(status) ? 1 : 0;
            EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == signal
                                            : WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "signal " << signal << ", status " << status;
            expectNothingHalf("signal " + std::to_string(signal));
        }
        EXPECT_GT(signalled, 0) << "the batch always ended before signal " << signal;
    }
    for (int round = 0; round < 6; ++round) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = start(pipe[1]);
        close(pipe[1]);
        char first = 0;
        EXPECT_EQ(read(pipe[0], &first, 1), 1);
        close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        expectNothingHalf("a broken pipe");
    }
}

// Where the system starts no more threads, a batch on four jobs is written by
// fewer, down to the one that runs it, and says and writes what one job does.
TEST_F(QuorvelRescaleTest, ABatchWhoseThreadsCannotStartIsWrittenAsByOne) {
    std::filesystem::create_directories(dir.path() / "songs");
    for (int i = 0; i < 20; ++i) {
        dir.Write("songs/s" + std::to_string(i) + ".mid", dir.Read("in.mid"));
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const ProgramRun one = Rescale({"-j", "1", "-o", Path("one"), Path("songs")});
    ASSERT_EQ(one.status, 0) << one.err;
    int outPipe[2];
    ASSERT_EQ(pipe(outPipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        // An ordinary user, whom the limit binds as it would not bind root,
        // allowed no task beyond this one.
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(125);
        }
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) {
            _exit(124);
        }
        const ProgramRun run = Rescale({"-j", "4", "-o", Path("four"), Path("songs")});
        [[maybe_unused]] const ssize_t written = write(outPipe[1], run.out.data(), run.out.size());
        _exit(run.status);
    }
    close(outPipe[1]);
    std::string out;
    char buffer[512];
    for (ssize_t got = 0; (got = read(outPipe[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(outPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string expected = one.out;
    for (std::size_t at = 0; (at = expected.find(Path("one"), at)) != std::string::npos;) {
        expected.replace(at, Path("one").size(), Path("four"));
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Snapshot(dir.path() / "four"), Snapshot(dir.path() / "one"));
}

#ifdef QUORVEL_CAN_LIMIT_MEMORY
// A file that runs out of memory fails alone, with its reason, and leaves
// nothing behind, on every job; the files that fit are written.
TEST_F(QuorvelRescaleTest, AFileThatRunsOutOfMemoryFailsAloneAndLeavesNothing) {
    std::filesystem::create_directories(dir.path() / "songs");
    const Bytes big = testing::TooLargeForLittleMemory();
    dir.Write("songs/a-big.mid", big);
    dir.Write("songs/b-small.mid", dir.Read("in.mid"));
    dir.Write("songs/c-big.mid", big);
    const testing::LimitedRun run = testing::RunWithLittleMemory(
        QUORVEL_RESCALE_PROGRAM,
        {"-j", "2", "--round", "--to", "7", "-o", Path("out"), Path("songs")},
        testing::kLittleMemory, dir.path());
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, Path("out/b-small.mid") +
                           ": resolution 7 (was 960, rounded): 3 of 3 events moved (1 note); "
                           "largest error 17.86 ms (34.29 ticks of 960); 0 notes lengthened to "
                           "keep one tick\n");
    EXPECT_EQ(run.err, "quorvel-rescale: " + Path("songs/a-big.mid") +
                           ": not enough memory for this file\nquorvel-rescale: " +
                           Path("songs/c-big.mid") + ": not enough memory for this file\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"b-small.mid"});
}
#endif

// At a tempo of 0 a tick has no length: what the rescale reports has no
// milliseconds, in words and in JSON, as the grid's row has none.
TEST_F(QuorvelRescaleTest, ATempoOfZeroGivesNoMilliseconds) {
    dir.Write("tempo0.mid", MidiFile(4, {testing::WithEnd({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,
                                                           0x01, 0xC0, 0x05})}));
    const ProgramRun text =
        Rescale({"--round", "--to", "1", Path("tempo0.mid"), Path("tempo0-1.mid")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("largest error not in ms at a tempo of 0 (1.00 ticks of 4)"),
              std::string::npos)
        << text.out;
    const ProgramRun json =
        Rescale({"--json", "--round", "--to", "1", Path("tempo0.mid"), Path("tempo0-json.mid")});
    EXPECT_NE(json.out.find("\"maxErrorMs\":null,"), std::string::npos) << json.out;
}

// A refusal names the output as every line names a file: a line feed, an
// escape sequence or a tab in it are written as \n, \x1B and \t, so that no
// name forges a line of its own or steers the terminal.
TEST_F(QuorvelRescaleTest, ARefusalWritesAHostileNameEscaped) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"a\nquorvel-rescale: forged", "a\\nquorvel-rescale: forged"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"tab\there", "tab\\there"},
        {"bell\x07", "bell\\x07"},
    };
    for (const auto& c : cases) {
        // An output in a folder that does not exist, whose name is hostile.
        const ProgramRun run = Rescale({Path("in.mid"), Path(c.name) + "/out.mid"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\t'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    }
}

// An input the rescale refuses makes no folder in the output: only the
// folders of files written are made.
TEST_F(QuorvelRescaleTest, ARefusedInputMakesNoOutputFolder) {
    std::filesystem::create_directories(dir.path() / "tree" / "broken");
    dir.Write("tree/good.mid", dir.Read("in.mid"));
    dir.Write("tree/broken/bad.mid", MidiFile(96, {{0x00, 0xFF}}));
    const ProgramRun run = Rescale({"-r", "-o", Path("out"), Path("tree")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(Path("tree/broken/bad.mid") + ": "), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "good.mid"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "broken"));
}

// Started under nohup, with SIGHUP ignored, the program keeps it ignored: a
// terminal that closes does not end the write.
TEST_F(QuorvelRescaleTest, AnIgnoredHangupStaysIgnored) {
    dir.Write("large.mid", LargeSong());
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        execl(QUORVEL_RESCALE_PROGRAM, QUORVEL_RESCALE_PROGRAM, "--force",
              Path("large.mid").c_str(), Path("out.mid").c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    bool seen = false;
    while (!seen && waitpid(child, &status, WNOHANG) == 0) {
        seen = TemporaryIn(dir.path()).has_value();
    }
    if (seen) {
        kill(child, SIGHUP);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.mid"));
    EXPECT_EQ(TemporaryIn(dir.path()), std::nullopt);
}

TEST_F(QuorvelRescaleTest, AnOutputNameAsLongAsTheSystemTakesIsWritten) {
    const std::string name = std::string(251, 'n') + ".mid"; // 255 bytes
    const ProgramRun run = Rescale({Path("in.mid"), Path(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / name));
}

TEST_F(QuorvelRescaleTest, AFolderThatCannotBeWrittenLeavesNothingBehind) {
    // Not even root may create files in sysfs; elsewhere a folder without
    // write permission, which binds everyone but root.
    std::filesystem::path folder = "/sys";
    if (!std::filesystem::is_directory(folder)) {
        if (geteuid() == 0) {
            GTEST_SKIP() << "no folder that root cannot write";
        }
        folder = dir.path() / "folder";
        std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    const ProgramRun run = Rescale({Path("in.mid"), (folder / "out.mid").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvel-rescale: " + (folder / "out.mid").string() +
                           ": cannot write the output: Permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mid"));
}
#endif

// A folder whose path is longer than the 260 characters Windows allows a
// plain path: the temporary file, its rename and the checks beside them reach
// it all the same.
TEST_F(QuorvelRescaleTest, AnOutputInAFolderOfAnyLengthIsWritten) {
    const std::filesystem::path top = dir.path() / std::string(50, 'z');
    std::filesystem::path deep = top;
    for (int level = 0; level < 5; ++level) {
        deep /= std::string(50, static_cast<char>('a' + level));
    }
    std::filesystem::create_directories(SystemPath(deep));
    const std::string output = Utf8FromPath((deep / "out.mid").make_preferred());
    ASSERT_GT(output.size(), 300U);
    const ProgramRun run = Rescale({Path("in.mid"), output});
    EXPECT_EQ(run.status, 0) << run.err;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_regular_file(SystemPath(deep / "out.mid"), error));
    EXPECT_EQ(Rescale({Path("in.mid"), output}).status, 1); // it exists now
    EXPECT_EQ(Rescale({"--force", Path("in.mid"), output}).status, 0);
    // The test's folder goes by a plain path, which cannot reach this deep.
    std::filesystem::remove_all(SystemPath(top), error);
}

} // namespace
} // namespace quorvel::cli
