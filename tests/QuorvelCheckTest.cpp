#include "CheckCommand.h"
#include "CommandLine.h"
#include "Console.h"
#include "MemoryLimit.h"
#include "MidiBytes.h"
#include "ReportFormats.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel::cli {
namespace {

using testing::Bytes;
using testing::Join;
using testing::MidiFile;
using testing::Track;

using testing::kEndOfTrack;

// What one run left behind. The tests rely on three exit statuses: 0 when all went well, 1 when a
// file, folder or output failed, and 2 when the arguments were refused. CheckWithoutPrivileges
// adds -1 for a run that gave no exit status of its own.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Calls the command as a function, with string streams in place of the standard ones, so a test
// can compare whole outputs byte for byte and needs no built program. The arguments leave out the
// program name.
Outcome Check(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = CheckCommand(arguments, out, err, false);
    return {status, out.str(), err.str()};
}

// GoogleTest builds a new fixture for each test, so each starts with a folder holding just
// good.mid and bad.mid, and files written by one test are not there in the next.
class QuorvelCheckTest : public ::testing::Test {
protected:
    // good.mid succeeds: the greatest common divisor of 480, 120 and 0 is 120, and 480÷120 gives
    // the optimal 4. bad.mid fails at its second track, which lets a test see one good and one
    // failed record in the same run.
    QuorvelCheckTest() {
        // Division 480, deltas 120 and 0.
        dir.Write("good.mid", MidiFile(480, {{0x78, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}}));
        // The second chunk is misnamed; it starts at 0x1A.
        Bytes bad = Join({testing::Header(2, 96), Track(kEndOfTrack), Track(kEndOfTrack)});
        // The header takes 14 bytes and the first track 12 (8 of chunk header, 4 of data), so byte
        // 26, or 0x1A, is the first letter of the second chunk's name. If the bytes built above
        // change in length, this index and the offsets expected in the tests must change too.
        bad[0x1A] = 'X';
        dir.Write("bad.mid", bad);
    }
    // Gives the path in the form the command prints it. make_preferred turns the slash of a name
    // such as "tree/locked" into the platform's separator; without it the expected texts would
    // differ on Windows.
    std::string Path(const std::string& name) const {
        return Utf8FromPath((dir.path() / PathFromUtf8(name)).make_preferred());
    }
    // The path as a TSV field and inside a JSON string: on Windows its
    // backslashes are escaped.
    std::string TsvPath(const std::string& name) const { return TsvField(Path(name)); }
    // Drops the first and last character, the quotes that JsonString puts around its result, so
    // the escaped path can be set inside a longer expected JSON literal.
    std::string JsonPath(const std::string& name) const {
        const std::string quoted = JsonString(Path(name));
        return quoted.substr(1, quoted.size() - 2);
    }

    // Being a member, it is built before the constructor's body runs, which already writes into
    // it.
    testing::TempDirectory dir;
};

// One run over a good, a broken and a missing file: a failure does not stop the batch, the lines
// keep the order of the arguments, and a single failure is enough for status 1. The messages about
// files go to standard output, so standard error stays empty.
TEST_F(QuorvelCheckTest, TextFormatShowsWindowTextsOrTheFailure) {
    const Outcome run = Check({Path("good.mid"), Path("bad.mid"), Path("missing.mid")});
    EXPECT_EQ(run.out, Path("good.mid") + "  分解能－480  最適分解能－480÷120＝4\n" +
                           Path("bad.mid") + "  トラック番号 2が異常です (オフセット－0x1A)\n" +
                           Path("missing.mid") + "  ファイルがありません\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

// The broken file still has its division 96 and track count 2, which come from the header, but no
// divisor or optimum. The missing file has none of these, yet its row keeps the same number of
// tabs, so the columns stay aligned.
TEST_F(QuorvelCheckTest, TsvFormatHasHeaderAndEmptyFieldsWhereThereIsNoValue) {
    const Outcome run = Check({"--tsv", Path("good.mid"), Path("bad.mid"), Path("missing.mid")});
    EXPECT_EQ(run.out, "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n" +
                           TsvPath("good.mid") + "\t480\t120\t4\t1\tok\t\n" + TsvPath("bad.mid") +
                           "\t96\t\t\t2\terror\tトラック番号 2が異常です (オフセット－0x1A)\n" +
                           TsvPath("missing.mid") + "\t\t\t\t\terror\tファイルがありません\n");
}

TEST_F(QuorvelCheckTest, JsonFormatHasNumbersAndNulls) {
    const Outcome run = Check({"--json", Path("good.mid"), Path("missing.mid")});
    EXPECT_EQ(run.out,
              "{\"record\":\"file\",\"path\":\"" + JsonPath("good.mid") +
                  "\",\"division\":480,\"divisor\":120,\"optimal\":4,\"tracks\":1,"
                  "\"status\":\"ok\",\"message\":\"\",\"error\":null,\"timing\":"
                  "\"ticks\"}\n"
                  "{\"record\":\"file\",\"path\":\"" +
                  JsonPath("missing.mid") +
                  "\",\"division\":null,\"divisor\":null,\"optimal\":null,\"tracks\":null,"
                  "\"status\":\"error\",\"message\":\"ファイルがありません\",\"error\":{"
                  "\"kind\":\"no-file\",\"track\":null,\"offset\":null},\"timing\":null}\n");
}

// One file and the ends of its JSON record. The two expected strings are raw JSON, null and quotes
// included, because the test pastes them into the text it looks for.
struct JsonErrorCase {
    const char* name;
    Bytes file; // empty: no file at all
    std::string error;
    std::string timing;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const JsonErrorCase& c, std::ostream* out) { *out << c.name; }

// The same change as in the fixture's bad.mid, made in a function because the table below is built
// at namespace scope, where no fixture exists.
Bytes WithSecondTrackMisnamed() {
    Bytes bad = Join({testing::Header(2, 96), Track(kEndOfTrack), Track(kEndOfTrack)});
    bad[0x1A] = 'X';
    return bad;
}

// The timing is known as soon as the header is read, so the refused track still says "ticks",
// while a file that is missing or has no MIDI header says null. Offset 26 is the 0x1A of the
// misnamed chunk. In 0xE350 the high byte 0xE3 is -29 and the low byte 0x50 is 80 ticks a frame.
const JsonErrorCase kJsonErrorCases[] = {
    {"Checked", MidiFile(96, {kEndOfTrack}), "null", "\"ticks\""},
    {"NoFile", {}, R"({"kind":"no-file","track":null,"offset":null})", "null"},
    {"AbnormalFile",
     {'R', 'I', 'F', 'F', 0, 0, 0, 0},
     R"({"kind":"abnormal-file","track":null,"offset":null})",
     "null"},
    {"RefusedTrack", WithSecondTrackMisnamed(), R"({"kind":"refused-track","track":2,"offset":26})",
     "\"ticks\""},
    // 0xE7 is -25: 25 frames a second, 40 ticks a frame.
    {"SmpteTiming", MidiFile(0xE728, {kEndOfTrack}), "null",
     R"({"smpte":{"framesPerSecond":25,"ticksPerFrame":40}})"},
    {"SmpteThirtyDropFrame", MidiFile(0xE350, {kEndOfTrack}), "null",
     R"({"smpte":{"framesPerSecond":29,"ticksPerFrame":80}})"},
};

// Deriving from the fixture gives each case a temporary folder of its own, so file.mid left by one
// case cannot be found by the NoFile case.
class JsonErrorTest : public QuorvelCheckTest,
                      public ::testing::WithParamInterface<JsonErrorCase> {};

TEST_P(JsonErrorTest, SaysWhatWentWrongAndWhatATickIs) {
    const JsonErrorCase& c = GetParam();
    // Empty bytes mean that nothing is written at all. Writing them would make a file of length 0,
    // which is not the missing file the case asks for.
    if (!c.file.empty()) {
        dir.Write("file.mid", c.file);
    }
    const Outcome run = Check({"--json", Path("file.mid")});
    // The closing brace and line feed are part of the text looked for, so this also checks that
    // error and timing are the last two members of a record when no option adds more.
    EXPECT_NE(run.out.find(",\"error\":" + c.error + ",\"timing\":" + c.timing + "}\n"),
              std::string::npos)
        << run.out;
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores, or GoogleTest refuses it.
INSTANTIATE_TEST_SUITE_P(Files, JsonErrorTest, ::testing::ValuesIn(kJsonErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder does not exist either. The path must give the ordinary no-file record and status 1.
TEST_F(QuorvelCheckTest, APathEndingInASeparatorNamesNoFile) {
    const Outcome run = Check({"--json", Path("nowhere/")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(R"("message":"ファイルがありません","error":{"kind":"no-file",)"),
              std::string::npos)
        << run.out;
}

TEST_F(QuorvelCheckTest, AFolderWithoutMidiFilesIsNoSuccess) {
    std::filesystem::create_directory(dir.path() / "empty");
    dir.Write("empty/notes.txt", {'x'});
    const Outcome run = Check({Path("empty")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvel-check: no MIDI file found\nquorvel-check: 1 other file skipped\n");
}

// --files-from reads more paths from a list, one a line or NUL-separated
// with -0, where a name may hold a line end; they follow the paths given.
TEST_F(QuorvelCheckTest, FilesFromAListAreCheckedAfterTheOthers) {
    dir.Write("a.mid", MidiFile(96, {kEndOfTrack}));
#ifdef _WIN32
    const std::string two = "two lines.mid"; // Windows holds no line end in a name
#else
    const std::string two = "two\nlines.mid";
#endif
    dir.Write(two, MidiFile(480, {kEndOfTrack}));
    dir.Write("c.mid", MidiFile(120, {kEndOfTrack}));
    const std::string lines = Path("c.mid") + "\r\n\n" + Path("a.mid") + "\n";
    dir.Write("list.txt", Bytes(lines.begin(), lines.end()));
    const Outcome listed = Check({"--tsv", Path("a.mid"), "--files-from", Path("list.txt")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n" +
                              TsvField(Path("a.mid")) + "\t96\t96\t1\t1\tok\t\n" +
                              TsvField(Path("c.mid")) + "\t120\t120\t1\t1\tok\t\n" +
                              TsvField(Path("a.mid")) + "\t96\t96\t1\t1\tok\t\n");
    std::string nul = Path(two);
    nul += '\0';
    nul += Path("c.mid");
    nul += '\0';
    dir.Write("list0", Bytes(nul.begin(), nul.end()));
    const Outcome separated = Check({"--json", "--files-from", Path("list0"), "-0"});
    EXPECT_EQ(separated.status, 0) << separated.err;
    EXPECT_NE(separated.out.find("\"division\":480"), std::string::npos) << separated.out;
    EXPECT_NE(separated.out.find("\"division\":120"), std::string::npos) << separated.out;
    EXPECT_EQ(Check({"--files-from", Path("missing.txt")}).status, 2);
    EXPECT_EQ(Check({"-0", Path("a.mid")}).status, 2);
}

// A folder gives its .mid, .midi and .kar files in any letter case, with a
// subfolder's under -r; what else it holds is counted at the end.
TEST_F(QuorvelCheckTest, AFolderGivesEveryKindOfMidiFileAndCountsTheRest) {
    std::filesystem::create_directories(dir.path() / "set" / "sub");
    for (const char* name : {"set/a.mid", "set/B.MIDI", "set/c.kar", "set/sub/d.Mid"}) {
        dir.Write(name, MidiFile(96, {kEndOfTrack}));
    }
    dir.Write("set/notes.txt", {'x'});
    dir.Write("set/sub/cover.jpg", {'x'});
    const Outcome flat = Check({"--tsv", Path("set")});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_NE(flat.out.find("a.mid\t"), std::string::npos) << flat.out;
    EXPECT_NE(flat.out.find("B.MIDI\t"), std::string::npos) << flat.out;
    EXPECT_NE(flat.out.find("c.kar\t"), std::string::npos) << flat.out;
    EXPECT_EQ(flat.out.find("d.Mid"), std::string::npos) << flat.out;
    EXPECT_EQ(flat.err, "quorvel-check: 1 other file skipped\n");
    const Outcome deep = Check({"--tsv", "-r", Path("set")});
    EXPECT_NE(deep.out.find("d.Mid\t"), std::string::npos) << deep.out;
    EXPECT_EQ(deep.err, "quorvel-check: 2 other files skipped\n");
}

// The tree holds one real file that could be reached in three ways. Following "loop" would lead
// back into songs again and again, and following "again" would list a.mid twice, so exactly one
// row after the header shows that neither link was entered.
TEST_F(QuorvelCheckTest, SymbolicLinksToFoldersAreNotFollowed) {
    std::filesystem::create_directories(dir.path() / "songs" / "sub");
    dir.Write("songs/sub/a.mid", MidiFile(96, {kEndOfTrack}));
    std::error_code error;
    // A loop, and a second way to the same folder.
    std::filesystem::create_directory_symlink(dir.path() / "songs", dir.path() / "songs" / "loop",
                                              error);
    // The first link doubles as a probe: where the system or the user's rights do not allow links,
    // the error code is set and the test is skipped. The second link uses the throwing form, since
    // links are known to work by then.
    if (error) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    std::filesystem::create_directory_symlink(dir.path() / "songs" / "sub",
                                              dir.path() / "songs" / "again");
    const Outcome run = Check({"-r", "--tsv", Path("songs")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n" +
                           TsvField(Utf8FromPath(dir.path() / "songs" / "sub" / "a.mid")) +
                           "\t96\t96\t1\t1\tok\t\n");
}

TEST_F(QuorvelCheckTest, AFolderPathLongerThanWindowsOnceAllowedIsListed) {
    // 12 folders of 24 characters: over 300 characters in all.
    std::filesystem::path deep = dir.path();
    // The remainder keeps each number to one digit, so the last two folders are named like the
    // first two. They are nested, not side by side, and so do not clash.
    for (int i = 0; i < 12; ++i) {
        deep /= "folder-with-a-long-name-" + std::to_string(i % 10);
    }
    // SystemPath is applied where the test itself touches the disk. The expected text below uses
    // the plain path, so the form made for the system must not show up in the output.
    std::filesystem::create_directories(SystemPath(deep));
    testing::TempDirectory::WriteFile(SystemPath(deep / "song.mid"), MidiFile(96, {kEndOfTrack}));
    // Path("") is the fixture's folder itself, so the search has to go down through all the nested
    // folders to reach the song.
    const Outcome run = Check({"-r", Path("")});
    EXPECT_EQ(run.status, 1); // good.mid, bad.mid and the deep song; bad.mid fails
    EXPECT_NE(run.out.find(Utf8FromPath(deep / "song.mid") + "  分解能－96  最適分解能－96÷96＝1"),
              std::string::npos)
        << run.out;
    std::error_code ignored;
    // Removing the outermost folder takes the whole chain with it. The error code overload does
    // not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(SystemPath(dir.path() / "folder-with-a-long-name-0"), ignored);
}

#ifndef _WIN32
// Runs quorvel-check on arguments as a user without privileges: a folder
// without read permission binds everyone but root.
Outcome CheckWithoutPrivileges(const std::vector<std::string>& arguments) {
    // The first index picks the stream, 0 for standard output and 1 for standard error; the second
    // picks the end, 0 to read and 1 to write. A child process is used because a process that
    // gives up root cannot take it back for the tests that follow.
    int pipes[2][2];
    if (pipe(pipes[0]) != 0 || pipe(pipes[1]) != 0) {
        return {-1, "", "pipe"};
    }
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to change first, since after setuid the process no longer has the right to
        // change it. A run not started as root keeps its user, whom the folder's permissions bind
        // already.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            // 125 is a status that none of the expected results use, so a failure to give up root
            // shows up as a failed comparison.
            _exit(125);
        }
        std::ostringstream out;
        std::ostringstream err;
        const int status = CheckCommand(arguments, out, err, false);
        const std::string texts[2] = {out.str(), err.str()};
        for (int i = 0; i < 2; ++i) {
            [[maybe_unused]] const ssize_t written =
                write(pipes[i][1], texts[i].data(), texts[i].size());
        }
        // _exit ends the child at once. With exit or a return, the copied test process would go
        // on: it would flush stdio buffers inherited from the parent, or run later tests and
        // destructors that belong to the parent.
        _exit(status);
    }
    Outcome run{-1, "", ""};
    std::string* texts[2] = {&run.out, &run.err};
    for (int i = 0; i < 2; ++i) {
        // The parent must close its own copies of the write ends. A pipe reports its end only when
        // no writer is left, so with these open the reads below would never finish.
        close(pipes[i][1]);
    }
    for (int i = 0; i < 2; ++i) {
        char buffer[4096];
        // read may return fewer bytes than asked for, so pieces are appended until it gives 0 at
        // the end of the pipe, or -1 on an error.
        for (ssize_t got; (got = read(pipes[i][0], buffer, sizeof buffer)) > 0;) {
            texts[i]->append(buffer, static_cast<std::size_t>(got));
        }
        close(pipes[i][0]);
    }
    int status = 0;
    // The wait comes after the reading: a child with more output than a pipe holds stays blocked
    // until someone reads, and waiting first would then never end.
    waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only for a child that exited by itself. One ended by a signal
    // gives -1, which lies outside the 0 to 255 of a real exit status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(QuorvelCheckTest, AFolderThatCannotBeListedIsAFailedRecord) {
    std::filesystem::create_directories(dir.path() / "tree" / "locked");
    dir.Write("tree/a.mid", MidiFile(96, {kEndOfTrack}));
    dir.Write("tree/locked/b.mid", MidiFile(96, {kEndOfTrack}));
    std::filesystem::permissions(dir.path() / "tree" / "locked", std::filesystem::perms::none);
    const std::string locked = Path("tree/locked");

    const Outcome alone = CheckWithoutPrivileges({"--json", locked});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out,
              "{\"record\":\"file\",\"path\":\"" + JsonPath("tree/locked") +
                  "\",\"division\":null,\"divisor\":null,\"optimal\":null,"
                  "\"tracks\":null,\"status\":\"error\",\"message\":\"フォルダを読めません\","
                  "\"error\":{\"kind\":\"unlisted-folder\",\"track\":null,\"offset\":null},"
                  "\"timing\":null}\n");
    EXPECT_EQ(alone.err, "quorvel-check: " + locked + ": Permission denied\n");

    const Outcome tree = CheckWithoutPrivileges({"-r", Path("tree")});
    EXPECT_EQ(tree.status, 1);
    EXPECT_EQ(tree.out, Path("tree/a.mid") + "  分解能－96  最適分解能－96÷96＝1\n" + locked +
                            "  フォルダを読めません\n");
    std::filesystem::permissions(dir.path() / "tree" / "locked", std::filesystem::perms::owner_all);
}

// A file there but unreadable keeps its line, and standard error says why.
TEST_F(QuorvelCheckTest, AnUnreadableFileSaysTheSystemsReason) {
    dir.Write("locked.mid", MidiFile(96, {kEndOfTrack}));
    std::filesystem::permissions(dir.path() / "locked.mid", std::filesystem::perms::none);
    const Outcome run = CheckWithoutPrivileges({Path("locked.mid")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Path("locked.mid") + "  ファイルが異常です\n");
    EXPECT_EQ(run.err, "quorvel-check: " + Path("locked.mid") + ": Permission denied\n");
    std::filesystem::permissions(dir.path() / "locked.mid", std::filesystem::perms::owner_all);
}
#endif

#ifdef QUORVEL_CAN_LIMIT_MEMORY
// A file that runs out of memory is a failed record of its own kind, said
// on standard error, and the files that fit are checked, on every job, and
// listed by --moves alike.
TEST_F(QuorvelCheckTest, AFileThatRunsOutOfMemoryIsAFailedRecordAndTheRestGoOn) {
    std::filesystem::create_directories(dir.path() / "songs");
    dir.Write("songs/a-big.mid", testing::TooLargeForLittleMemory());
    dir.Write("songs/b-good.mid", dir.Read("good.mid"));
    const auto run = [&](std::vector<std::string> arguments) {
        return testing::RunWithLittleMemory(QUORVEL_CHECK_PROGRAM, arguments,
                                            testing::kLittleMemory, dir.path());
    };
    const testing::LimitedRun json = run({"--json", "--grid", "-j", "2", Path("songs")});
    ASSERT_TRUE(json.exited) << json.err;
    EXPECT_EQ(json.status, 1);
    const std::string failed =
        "{\"record\":\"file\",\"path\":\"" + JsonPath("songs/a-big.mid") +
        "\",\"division\":null,\"divisor\":null,\"optimal\":null,\"tracks\":null,"
        "\"status\":\"error\",\"message\":\"メモリが足りません\","
        "\"error\":{\"kind\":\"out-of-memory\",\"track\":null,\"offset\":null},";
    EXPECT_EQ(json.out.substr(0, failed.size()), failed) << json.out;
    EXPECT_NE(json.out.find("\n{\"record\":\"file\",\"path\":\"" + JsonPath("songs/b-good.mid") +
                            "\",\"division\":480,"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.err, "quorvel-check: " + Path("songs/a-big.mid") +
                            ": not enough memory to check this file\n");

    const testing::LimitedRun moves = run({"--moves", "1", "-j", "2", Path("songs")});
    ASSERT_TRUE(moves.exited) << moves.err;
    EXPECT_EQ(moves.status, 1);
    EXPECT_EQ(moves.out.substr(0, moves.out.find('\n') + 1),
              Path("songs/a-big.mid") + "  not enough memory for this file\n");
}
#endif

// An output that takes nothing, as a full disk does.
class RefusingBuffer : public std::streambuf {
protected:
    // The buffer never sets up a put area, so each character written ends here, and returning eof
    // puts the stream into an error state at the first one.
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

// A batch checked on several threads writes what one thread writes, byte
// for byte, in every format: the records keep the order of the files.
TEST_F(QuorvelCheckTest, ManyJobsWriteTheRecordsOfOne) {
    // Sixty files, those with a number divisible by three in a subfolder. The nine divisible by
    // seven (0, 7, up to 56) are runs of 'x' that fail, so good and failed records alternate and a
    // record out of place would show.
    std::filesystem::create_directories(dir.path() / "many" / "sub");
    for (int i = 0; i < 60; ++i) {
        const std::string name = (i % 3 == 0 ? "many/sub/" : "many/") + std::to_string(i) + ".mid";
        if (i % 7 == 0) {
            dir.Write(name, Bytes(10 + i, 'x'));
        } else {
            // The delta goes from 2 to 60, below 128, so it fits a single byte of a
            // variable-length quantity. Together with five divisions from 96 to 480 this gives the
            // files differing results.
            const auto delta = static_cast<std::uint8_t>(1 + i);
            dir.Write(name, MidiFile(static_cast<std::uint16_t>(96 * (1 + i % 5)),
                                     {{delta, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}}));
        }
    }
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-r"}, std::vector<std::string>{"-r", "--json", "--grid"},
          std::vector<std::string>{"-r", "--tsv"}}) {
        std::vector<std::string> one = options;
        // The two runs also cover both spellings of the option, "-j 1" and "--jobs=4".
        one.insert(one.end(), {"-j", "1", Path("many")});
        std::vector<std::string> four = options;
        four.insert(four.end(), {"--jobs=4", Path("many")});
        const Outcome serial = Check(one);
        const Outcome parallel = Check(four);
        // Comparing with the serial output needs no expected text for sixty files. The checks
        // after it guard against two runs that agree because both printed too little: each file
        // gives at least one line, so there must be 60 or more.
        EXPECT_EQ(parallel.out, serial.out) << options.back();
        EXPECT_EQ(parallel.status, serial.status);
        EXPECT_EQ(serial.status, 1); // some files fail
        EXPECT_EQ(std::count(serial.out.begin(), serial.out.end(), '\n') >= 60, true);
    }
    // An output that fails stops the batch, whatever the jobs.
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(CheckCommand({"-j", "4", "-r", Path("many")}, out, err, false), 1);
}

// Covers a value below the range, a missing value, one that is no number and one above the range.
// They share one message and status 2, the status for refused arguments, where a file that could
// not be checked would give 1.
TEST(QuorvelCheckUsageTest, JobsAreANumberFromOne) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-j", "0", "x.mid"}, std::vector<std::string>{"-j"},
          std::vector<std::string>{"-jx", "x.mid"},
          std::vector<std::string>{"--jobs=257", "x.mid"}}) {
        const Outcome run = Check(arguments);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_NE(run.err.find("-j needs a number of files from 1 to 256"), std::string::npos)
            << run.err;
    }
}

// Short options combine as Unix programs take them; the value of the last
// one is the rest of the group or the next argument.
TEST(QuorvelCheckUsageTest, ShortOptionsCombine) {
    EXPECT_EQ(
        SplitShortOptions({"-rj2", "-r0", "-j", "3", "-", "--", "-rj2"}, "j"),
        (std::vector<std::string>{"-r", "-j", "2", "-r", "-0", "-j", "3", "-", "--", "-rj2"}));
    EXPECT_EQ(SplitShortOptions({"-rj", "4", "--jobs=2", "-rx"}, "j"),
              (std::vector<std::string>{"-r", "-j", "4", "--jobs=2", "-r", "-x"}));
    EXPECT_EQ(SplitShortOptions({"-ro", "out", "-rjo"}, "jo"),
              (std::vector<std::string>{"-r", "-o", "out", "-r", "-j", "o"}));
    // A group with an option the program does not know names that option.
    const Outcome run = Check({"-rq", "x.mid"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("quorvel-check: unknown option: -q\n", 0), 0U) << run.err;
}

// --tsv --grid: a flat table, one row per file and resolution, every row
// with the header's columns; a failed file keeps one row.
TEST_F(QuorvelCheckTest, TsvGridIsARowPerFileAndResolution) {
    dir.Write("song.mid", MidiFile(480, {testing::WithEnd({0x05, 0x90, 0x3C, 0x64})}));
    const Outcome run =
        Check({"--tsv", "--grid", "--targets", "7", Path("song.mid"), Path("missing.mid")});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    ASSERT_GE(rows.size(), 3U);
    const auto columns = [](const std::string& row) {
        return std::count(row.begin(), row.end(), '\t');
    };
    for (const std::string& row : rows) {
        EXPECT_EQ(columns(row), columns(rows.front())) << row;
    }
    EXPECT_TRUE(rows.front().starts_with("path\tdivision\toptimal\tresolution\texact\t"));
    // At 7, the note at tick 5 goes to tick 0 of 7 (5 × 7 / 480 rounds to 0),
    // and End of Track with it.
    EXPECT_NE(run.out.find(TsvPath("song.mid") + "\t480\t96\t7\tfalse\t2\t1\t"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(TsvPath("song.mid") + "\t480\t96\t96\ttrue\t0\t0\t"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with(TsvPath("missing.mid") + std::string(16, '\t') +
                                  "error\tファイルがありません\n"))
        << run.out;
}

// The comparison is with the whole output, so a table heading or an empty grid after the failure
// line would be caught.
TEST_F(QuorvelCheckTest, AFileThatFailsGetsItsLineAndNoGrid) {
    dir.Write("notmidi.mid", Bytes(20, 'x'));
    const Outcome run = Check({"--grid", Path("notmidi.mid")});
    EXPECT_EQ(run.out, Path("notmidi.mid") + "  ファイルが異常です\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(QuorvelCheckTest, ExplainNamesTheDeltasThatSetTheDivisor) {
    // Division 480; deltas 240 (track 1), then 120 and 7 (track 2).
    dir.Write("steps.mid", MidiFile(480, {{0x81, 0x70, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00},
                                          {0x78, 0x90, 0x3C, 0x64, 0x07, 0x3C, 0x00}}));
    // Track 1's data starts at 14 + 8 = 22, or 0x16, and is 9 bytes long, so track 2's starts at
    // 22 + 9 + 8 = 39, or 0x27, and its second delta 4 bytes later. The divisor falls from 480 to
    // 240, 120 and then gcd(120, 7) = 1. A delta that does not lower it, such as the 0 before
    // track 1's End of Track, gets no line.
    const Outcome text = Check({"--explain", Path("steps.mid")});
    EXPECT_EQ(text.out, Path("steps.mid") +
                            "  分解能－480  最適分解能－480÷1＝480\n"
                            "    track 1  1:1:240  offset 0x16  tick 240  delta 240  "
                            "divisor 480 -> 240\n"
                            "    track 2  1:1:120  offset 0x27  tick 120  delta 120  "
                            "divisor 240 -> 120\n"
                            "    track 2  1:1:127  offset 0x2B  tick 127  delta 7  "
                            "divisor 120 -> 1\n");
    const Outcome json = Check({"--json", "--explain", Path("steps.mid")});
    EXPECT_NE(
        json.out.find(
            ",\"steps\":[{\"track\":1,\"offset\":22,\"tick\":240,\"delta\":240,\"before\":480,"
            "\"after\":240,\"bar\":1,\"beat\":1,\"beatTick\":240},{\"track\":2,\"offset\":39,"
            "\"tick\":120,\"delta\":120,\"before\":240,\"after\":120,\"bar\":1,\"beat\":1,"
            "\"beatTick\":120},{\"track\":2,\"offset\":43,\"tick\":127,\"delta\":7,\"before\":"
            "120,\"after\":1,\"bar\":1,\"beat\":1,\"beatTick\":127}]}\n"),
        std::string::npos)
        << json.out;
}

TEST_F(QuorvelCheckTest, GridListsEveryCandidateAndNothingForAFailedFile) {
    // Division 4: a note at tick 2, End of Track with it.
    dir.Write("grid.mid", MidiFile(4, {testing::WithEnd({0x02, 0x90, 0x3C, 0x64})}));
    const Outcome json =
        Check({"--json", "--grid", "--targets", "3", Path("grid.mid"), Path("bad.mid")});
    // 3 divides nothing: tick 2 stands at 1.5 of 3, two thirds of a tick of 4
    // from 2.
    EXPECT_NE(
        json.out.find(
            ",\"grid\":[{\"resolution\":1,\"exact\":false,\"offGrid\":2,\"offGridNotes\":1,"
            "\"notesLengthened\":0,\"notesKeptShort\":0,\"eventsPushed\":0,\"maxError\":2,"
            "\"maxErrorMs\":250.000,\"first\":{\"track\":1,\"tick\":2,\"bar\":1,\"beat\":1,"
            "\"beatTick\":2},\"kinds\":[{\"kind\":\"note-start\",\"events\":1},"
            "{\"kind\":\"end-of-track\",\"events\":1}],\"writable\":true},{\"resolution\":2,"
            "\"exact\":true,\"offGrid\":0,"
            "\"offGridNotes\":0,\"notesLengthened\":0,\"notesKeptShort\":0,\"eventsPushed\":0,"
            "\"maxError\":0,"
            "\"maxErrorMs\":0.000,\"first\":null,\"kinds\":[],\"writable\":true},{\"resolution\":3,"
            "\"exact\":"
            "false,"
            "\"offGrid\":2,\"offGridNotes\":1,\"notesLengthened\":0,\"notesKeptShort\":0,"
            "\"eventsPushed\":0,\"maxError\":0.6666666666666666,\"maxErrorMs\":83.333,"),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"resolution\":960,\"exact\":true"), std::string::npos);
    EXPECT_NE(
        json.out.find("\"status\":\"error\",\"message\":\"トラック番号 2が異常です "
                      "(オフセット－0x1A)\",\"error\":{\"kind\":\"refused-track\",\"track\":2,"
                      "\"offset\":26},\"timing\":\"ticks\",\"grid\":null}\n"),
        std::string::npos)
        << json.out;
    const Outcome text = Check({"--grid", "--within", "100", Path("grid.mid")});
    EXPECT_EQ(text.out.substr(0, text.out.find("\n            24") + 1),
              Path("grid.mid") +
                  "  分解能－4  最適分解能－4÷2＝2\n"
                  "    resolution  exact  events off  notes off  lengthened  largest error (ticks "
                  "of 4)     in ms  track  first off-grid event (bar:beat:tick)\n"
                  "             1     no           2          1           0                        "
                  "  2.00    250.00      1  1:1:2\n"
                  "             2    yes           0          0           0                        "
                  "  0.00      0.00      -  -  <- optimal  <- recommended (within 100.00 ms)\n"
                  "             4    yes           0          0           0                        "
                  "  0.00      0.00      -  -\n");
    // Alone, --within names the row; no row is within a tolerance below 250
    // ms but the exact ones, and a ÷1 file's optimal row is its division.
    EXPECT_EQ(Check({"--within", "0", Path("grid.mid")}).out,
              Path("grid.mid") + "  分解能－4  最適分解能－4÷2＝2\n    recommended resolution 2: "
                                 "no coarser resolution is "
                                 "within the tolerance (within 0.00 ms)\n");
    EXPECT_NE(Check({"--json", "--within", "250", Path("grid.mid")})
                  .out.find(",\"recommended\":1,\"recommendedBecause\":\"the fewest note starts "
                            "move (1)\",\"coarsestWithin\":1}"),
              std::string::npos);
    EXPECT_EQ(Check({"--tsv", "--grid", "--tracks", Path("grid.mid")}).status, 2);
    EXPECT_EQ(Check({"--tsv", "--within", "1", Path("grid.mid")}).status, 2);
    for (const char* bad : {"0", "32768", "1,,2", "x", ""}) {
        EXPECT_EQ(Check({"--grid", "--targets", bad, Path("grid.mid")}).status, 2) << bad;
    }
    for (const char* bad : {"-1", "1,5", "1e3", ""}) {
        EXPECT_EQ(Check({"--within", bad, Path("grid.mid")}).status, 2) << bad;
    }
}

// Places in bars and beats follow the time signatures of every track (3/4,
// then 6/8 from bar 3); an SMPTE file, which the rescale does not write, and
// a division of 0 have no rows, and nothing is recommended.
TEST_F(QuorvelCheckTest, PlacesInBarsAndBeatsSmpteMillisecondsAndNoRecommendation) {
    dir.Write("meters.mid",
              MidiFile(480, {testing::WithEnd({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x96,
                                               0x40, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08}),
                             // Tick 4570: bar 4, the second eighth, 10 ticks in.
                             testing::WithEnd({0xA3, 0x5A, 0xC0, 0x05})}));
    const Outcome meters = Check({"--json", "--grid", Path("meters.mid")});
    EXPECT_NE(
        meters.out.find("{\"resolution\":1,\"exact\":false,\"offGrid\":2,\"offGridNotes\":0,"
                        "\"notesLengthened\":0,\"notesKeptShort\":0,\"eventsPushed\":0,"
                        "\"maxError\":230,\"maxErrorMs\":239.583,\"first\":{\"track\":2,"
                        "\"tick\":4570,\"bar\":4,\"beat\":2,\"beatTick\":10},\"kinds\":[{\"kind\":"
                        "\"channel-other\",\"events\":1},{\"kind\":\"end-of-track\","
                        "\"events\":1}],\"writable\":true}"),
        std::string::npos)
        << meters.out;
    EXPECT_NE(Check({"--grid", Path("meters.mid")}).out.find("      2  4:2:010"),
              std::string::npos);

    // An SMPTE file has no rows: the rescale writes none of them.
    dir.Write("smpte.mid", MidiFile(0xE728, {testing::WithEnd({0x82, 0x40, 0xC0, 0x05})}));
    const Outcome smpte = Check({"--json", "--grid", "--within", "1", Path("smpte.mid")});
    EXPECT_NE(smpte.out.find("\"grid\":[]"), std::string::npos) << smpte.out;
    EXPECT_NE(smpte.out.find(
                  ",\"recommended\":null,\"recommendedBecause\":null,\"coarsestWithin\":null}"),
              std::string::npos)
        << smpte.out;

    dir.Write("zero.mid", MidiFile(0, {testing::WithEnd({0x01, 0xC0, 0x05})}));
    EXPECT_NE(
        Check({"--json", "--within", "1", Path("zero.mid")})
            .out.find(",\"recommended\":null,\"recommendedBecause\":null,\"coarsestWithin\":null}"),
        std::string::npos);
}

// A tempo of 0 tells no milliseconds, and nothing is recommended from it; a
// file the rescale would refuse says so in every row, and nothing is
// recommended that it would refuse.
TEST_F(QuorvelCheckTest, TempoZeroAndAFileTheRescaleRefusesRecommendNothing) {
    dir.Write("tempo0.mid", MidiFile(4, {testing::WithEnd({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,
                                                           0x01, 0xC0, 0x05})}));
    const Outcome tempo = Check({"--json", "--grid", "--within", "1000", Path("tempo0.mid")});
    EXPECT_NE(tempo.out.find("\"resolution\":1,\"exact\":false,\"offGrid\":2,\"offGridNotes\":0,"
                             "\"notesLengthened\":0,\"notesKeptShort\":0,\"eventsPushed\":0,"
                             "\"maxError\":1,\"maxErrorMs\":null,"),
              std::string::npos)
        << tempo.out;
    EXPECT_NE(tempo.out.find(
                  ",\"recommended\":null,\"recommendedBecause\":null,\"coarsestWithin\":null}"),
              std::string::npos)
        << tempo.out;
    EXPECT_NE(Check({"--grid", Path("tempo0.mid")}).out.find(" tempo 0  "), std::string::npos);
    // The exact row moves nothing, and so has an error of 0 ms whatever the tempo.
    EXPECT_NE(tempo.out.find("\"resolution\":4,\"exact\":true,\"offGrid\":0,\"offGridNotes\":0,"
                             "\"notesLengthened\":0,\"notesKeptShort\":0,\"eventsPushed\":0,"
                             "\"maxError\":0,\"maxErrorMs\":0.000,"),
              std::string::npos)
        << tempo.out;
    // The events the row moves have no milliseconds either.
    const Outcome moves = Check({"--json", "--moves", "1", Path("tempo0.mid")});
    EXPECT_NE(moves.out.find("\"errorMs\":null,"), std::string::npos) << moves.out;
    EXPECT_EQ(moves.out.find("\"errorMs\":0"), std::string::npos) << moves.out;
    EXPECT_NE(Check({"--moves", "1", Path("tempo0.mid")}).out.find("tempo 0"), std::string::npos);

    // A header whose length field says 7: the check reads on at byte 14, the
    // rescale will not guess where the tracks start.
    Bytes odd = MidiFile(4, {testing::WithEnd({0x01, 0xC0, 0x05})});
    odd[7] = 7;
    dir.Write("odd.mid", odd);
    const Outcome refused = Check({"--json", "--grid", "--within", "1000", Path("odd.mid")});
    EXPECT_NE(refused.out.find(
                  "\"first\":null,\"kinds\":[],\"writable\":false,\"refusal\":\"header-length\"}"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find(
                  ",\"recommended\":null,\"recommendedBecause\":null,\"coarsestWithin\":null}"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(Check({"--grid", Path("odd.mid")})
                  .out.find("quorvel-rescale writes no row of this file: the header's length"),
              std::string::npos);
}

// A delta time as long as a file holds, at division 2: a finer row would
// take it past that, and the rescale refuses to write it there. So that
// row is not writable, lists no moves, and is not recommended; the rows the
// rescale writes are.
TEST_F(QuorvelCheckTest, ARowWhoseDeltaTimesWouldPassWhatAFileHoldsIsNotWritable) {
    dir.Write("long.mid", MidiFile(2, {testing::WithEnd({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x05, 0xFF,
                                                         0xFF, 0xFF, 0x7F, 0x05})}));
    const Outcome json = Check({"--json", "--grid", "--targets", "4", Path("long.mid")});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("{\"resolution\":2,\"exact\":true,"), std::string::npos) << json.out;
    const std::size_t two = json.out.find("{\"resolution\":2,");
    const std::size_t four = json.out.find("{\"resolution\":4,");
    ASSERT_NE(four, std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"writable\":true}", two), std::string::npos);
    EXPECT_NE(json.out.find("\"writable\":false,\"refusal\":\"delta-too-large\"}", four),
              std::string::npos)
        << json.out;
    const Outcome moves = Check({"--moves", "4", Path("long.mid")});
    EXPECT_EQ(moves.status, 1);
    EXPECT_NE(moves.out.find("would exceed 0x0FFFFFFF, the largest a file can hold"),
              std::string::npos)
        << moves.out;
}

// Each track's own resolution: track 3 alone needs all 480 ticks, every
// other track a twentieth or less, so track 3 alone holds the file back. Its
// name (the first track name event) is written as names are.
TEST_F(QuorvelCheckTest, TracksNameTheOneThatHoldsTheFileBack) {
    const Bytes name = {0x00, 0xFF, 0x03, 0x07, 'D', 'r', 'u', 'm', 's', '\n', 'x'};
    Bytes third = name;
    third.insert(third.end(), {0x01, 0x90, 0x3C, 0x64, 0x14, 0x80, 0x3C, 0x00});
    dir.Write("tracks.mid",
              MidiFile(480, {testing::WithEnd({0x14, 0x90, 0x3C, 0x64, 0x28, 0x80, 0x3C, 0x00}),
                             testing::WithEnd({0x3C, 0xC0, 0x05}), testing::WithEnd(third),
                             testing::WithEnd({0x64, 0xC0, 0x05})}));
    const Outcome text = Check({"--tracks", Path("tracks.mid")});
    EXPECT_EQ(text.status, 0);
    // Track 1's note starts at tick 20 (a 48th-note triplet, 24 a quarter),
    // its end and End of Track at 60; track 3's start a tick in, played in.
    EXPECT_EQ(text.out,
              Path("tracks.mid") +
                  "  分解能－480  最適分解能－480÷1＝480\n"
                  "    track  events  optimal  notes  notes at  level  music              "
                  "            name\n"
                  "        1       3       24      1        24      9  quantised on 24      "
                  "            \n"
                  "           note-start 1 at 24, note-end 1 at 8, end-of-track 1 at 8\n"
                  "        2       2        8      0         -      -  -                    "
                  "            \n"
                  "           channel-other 1 at 8, end-of-track 1 at 8\n"
                  "        3       4      480      1       480     12  played-in on 480     "
                  "            Drums\\nx  <- holds the file back\n"
                  "           note-start 1 at 480, note-end 1 at 160, meta-other 1 at 1, "
                  "end-of-track 1 at 160\n"
                  "        4       2       24      0         -      -  -                    "
                  "            \n"
                  "           channel-other 1 at 24, end-of-track 1 at 24\n"
                  "    held back by track 3 note-start (1 event), track 3 note-end (1 event), "
                  "track 3 end-of-track (1 event); without them 24\n");
    const Outcome json = Check({"--json", "--tracks", Path("tracks.mid")});
    EXPECT_NE(json.out.find(",\"trackResolutions\":[{\"track\":1,\"name\":\"\","
                            "\"nameEncoding\":\"utf-8\",\"events\":3,\"optimal\":24,"
                            "\"holdsBack\":false,\"notes\":{\"count\":1,\"optimal\":24,"
                            "\"startsOptimal\":24},\"kinds\":[{\"kind\":\"note-start\","
                            "\"events\":1,\"optimal\":24},{\"kind\":\"note-end\",\"events\":1,"
                            "\"optimal\":8},{\"kind\":\"end-of-track\",\"events\":1,"
                            "\"optimal\":8}],\"music\":{\"verdict\":\"quantised\",\"grid\":24,"
                            "\"share\":1,\"stray\":0,\"strays\":[],\"medianMetricLevel\":9}},"
                            "{\"track\":2,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"track\":3,\"name\":\"Drums\\nx\",\"nameEncoding\":\"utf-8\","
                            "\"events\":4,\"optimal\":480,\"holdsBack\":true,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"music\":{\"verdict\":\"played-in\",\"grid\":480,\"share\":1,"
                            "\"stray\":0,\"strays\":[],\"medianMetricLevel\":12}}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"heldBackBy\":[{\"track\":3,\"kind\":\"note-start\","
                            "\"events\":1},{\"track\":3,\"kind\":\"note-end\",\"events\":1},"
                            "{\"track\":3,\"kind\":\"end-of-track\",\"events\":1}],"
                            "\"optimalWithout\":24"),
              std::string::npos)
        << json.out;
    // In TSV a row a track, where the file's row would stand; a file that
    // failed keeps its one row. --tracks goes alone there.
    dir.Write("broken.mid", Bytes{'M', 'T', 'h', 'd'});
    const Outcome tsv =
        Check({"--tsv", "--tracks", "-j", "1", Path("tracks.mid"), Path("broken.mid")});
    EXPECT_EQ(tsv.status, 1);
    EXPECT_EQ(tsv.out,
              "path\ttrack\tname\tnameEncoding\tevents\toptimal\tholdsBack\tnotes\t"
              "notesOptimal\tstartsOptimal\tverdict\tgrid\tshare\tstray\tmedianMetricLevel\t"
              "heldBack\tkinds\tstatus\tmessage\n" +
                  TsvPath("tracks.mid") +
                  "\t1\t\tutf-8\t3\t24\tfalse\t1\t24\t24\tquantised\t24\t1\t0\t9\t\t"
                  "note-start:1:24,note-end:1:8,end-of-track:1:8\tok\t\n" +
                  TsvPath("tracks.mid") +
                  "\t2\t\tutf-8\t2\t8\tfalse\t0\t\t\t\t\t\t\t\t\t"
                  "channel-other:1:8,end-of-track:1:8\tok\t\n" +
                  TsvPath("tracks.mid") +
                  "\t3\tDrums\\nx\tutf-8\t4\t480\ttrue\t1\t480\t480\tplayed-in\t480\t1\t0\t12\t"
                  "note-start,note-end,end-of-track\tnote-start:1:480,note-end:1:160,"
                  "meta-other:1:1,end-of-track:1:160\tok\t\n" +
                  TsvPath("tracks.mid") +
                  "\t4\t\tutf-8\t2\t24\tfalse\t0\t\t\t\t\t\t\t\t\t"
                  "channel-other:1:24,end-of-track:1:24\tok\t\n" +
                  TsvPath("broken.mid") + std::string(16, '\t') + "error\tファイルが異常です\n");
    EXPECT_EQ(Check({"--tsv", "--tracks", "--grid", Path("tracks.mid")}).status, 2);
}

// A song of quarter notes held at 480 by one track's pedal, a tick late
// each time: the notes need 1, and without that pedal the file would too.
// The pedal's track is named ベース in Shift_JIS, as a Japanese sequencer
// writes it, and every format shows the name as it reads.
TEST_F(QuorvelCheckTest, TracksSayWhichKindOfEventHoldsTheFileBack) {
    const Bytes melody = testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40,
                                           0x00, 0x90, 0x3E, 0x64, 0x83, 0x60, 0x80, 0x3E, 0x40});
    const Bytes pedal = testing::WithEnd({0x00, 0xFF, 0x03, 0x06, 0x83, 'x',  0x81, '[',  0x83,
                                          'X',  0x00, 0x90, 0x28, 0x64, 0x01, 0xB0, 0x40, 0x7F,
                                          0x87, 0x3F, 0xB0, 0x40, 0x00, 0x00, 0x80, 0x28, 0x40});
    dir.Write("pedal.mid", MidiFile(480, {melody, pedal}));
    const Outcome json = Check({"--json", "--tracks", Path("pedal.mid")});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"optimal\":480,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"track\":2,\"name\":\"ベース\",\"nameEncoding\":\"shift_jis\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"notes\":{\"count\":3,\"optimal\":1,\"startsOptimal\":1},"
                            "\"kinds\":[{\"kind\":\"note-start\",\"events\":3,\"optimal\":1},"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"heldBackBy\":[{\"track\":2,\"kind\":\"pedal\",\"events\":2}],"
                            "\"optimalWithout\":1}"),
              std::string::npos)
        << json.out;
    const Outcome text = Check({"--tracks", Path("pedal.mid")});
    EXPECT_NE(text.out.find("  ベース  <- holds the file back\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("    held back by track 2 pedal (2 events); without them 1\n"),
              std::string::npos)
        << text.out;
    const Outcome tsv = Check({"--tsv", "--tracks", Path("pedal.mid")});
    EXPECT_NE(tsv.out.find("\t2\tベース\tshift_jis\t"), std::string::npos) << tsv.out;
    EXPECT_NE(tsv.out.find("\tpedal\tnote-start:1:1,"), std::string::npos) << tsv.out;
}

// One resolution for a set: files of 96, 120 and 48 are all exact at 480;
// within 5 ms, 60 is the coarsest every file keeps, 48 being 5.21 ms off for
// the file of 96, but it moves all three notes where 96 and 240 move one
// each, so the rule of a single file's recommendation picks 96; a set whose
// least common multiple passes 32767 has no exact resolution, and files that
// failed are left out.
TEST_F(QuorvelCheckTest, CommonGivesOneResolutionForASet) {
    // Division 480, a note at tick 5, 4 and 10: optimal 96, 120 and 48.
    dir.Write("a.mid", MidiFile(480, {testing::WithEnd({0x05, 0x90, 0x3C, 0x64})}));
    dir.Write("b.mid", MidiFile(480, {testing::WithEnd({0x04, 0x90, 0x3C, 0x64})}));
    dir.Write("c.mid", MidiFile(480, {testing::WithEnd({0x0A, 0x90, 0x3C, 0x64})}));
    const Outcome exact = Check({"--common", Path("a.mid"), Path("b.mid"), Path("c.mid")});
    EXPECT_EQ(exact.status, 0);
    EXPECT_TRUE(exact.out.ends_with("common resolution of 3 files: every file exact at 480\n"))
        << exact.out;
    const Outcome within =
        Check({"--json", "--common", "--within", "5", Path("a.mid"), Path("b.mid"), Path("c.mid")});
    EXPECT_TRUE(within.out.ends_with(
        "{\"record\":\"common\",\"files\":3,\"leftOut\":0,\"leftOutFiles\":[],"
        "\"leastCommonMultiple\":480,"
        "\"exact\":480,\"withinMs\":5,\"recommended\":96,\"recommendedBecause\":\"the fewest "
        "note starts move (1)\",\"coarsestWithin\":60,\"limitedBy\":{\"path\":" +
        JsonString(Path("a.mid")) + ",\"resolution\":48,\"maxErrorMs\":5.208},\"tempoZero\":[]}\n"))
        << within.out;
    EXPECT_NE(Check({"--common", "--within", "5", Path("a.mid"), Path("b.mid"), Path("c.mid")})
                  .out.find("coarsest within 5.00 ms for every file: 60 (at 48, " + Path("a.mid") +
                            " moves 5.21 ms)\nrecommended 96: the fewest note starts move (1)\n"),
              std::string::npos);

    // Optimal 32749 and 32719, both prime: their multiple is far past 32767.
    dir.Write("p1.mid", MidiFile(32749, {testing::WithEnd({0x01, 0x90, 0x3C, 0x64})}));
    dir.Write("p2.mid", MidiFile(32719, {testing::WithEnd({0x01, 0x90, 0x3C, 0x64})}));
    const Outcome far = Check({"--common", Path("p1.mid"), Path("p2.mid"), Path("bad.mid")});
    EXPECT_EQ(far.status, 1);
    EXPECT_TRUE(far.out.ends_with("common resolution of 2 files (1 left out: 1 check-failed): none "
                                  "up to 32767 is exact for every file (the least common multiple "
                                  "is 1071514531)\n  left out: " +
                                  Path("bad.mid") + " (check-failed)\n"))
        << far.out;
}

// A picture of a set: three files exact at 480 whose notes need 96, 120
// and 48, a file that is not MIDI and one the rescale would not write. Its
// histograms count each file once; its common resolution is the one
// --common recommends, with what it costs over the set.
TEST_F(QuorvelCheckTest, SummaryPicturesTheSet) {
    std::filesystem::create_directory(dir.path() / "set");
    dir.Write("set/a.mid", MidiFile(480, {testing::WithEnd({0x05, 0x90, 0x3C, 0x64})}));
    dir.Write("set/b.mid", MidiFile(480, {testing::WithEnd({0x04, 0x90, 0x3C, 0x64})}));
    dir.Write("set/c.mid", MidiFile(96, {testing::WithEnd({0x02, 0x90, 0x3C, 0x64})}));
    dir.Write("set/meta.mid", MidiFile(480, {testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF,
                                                               0x01, 0x00, 0x00, 0x3C, 0x00})}));
    dir.Write("set/text.mid", Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    const Outcome text = Check({"--summary", "--within", "5", Path("set")});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out,
              "summary of 5 files: 4 checked, 1 failed (1 abnormal-file)\n"
              "  division:        96 ×1, 480 ×3\n"
              "  optimal:         1 ×1, 48 ×1, 96 ×1, 120 ×1\n"
              "  notes' own:      1 ×1, 48 ×1, 96 ×1, 120 ×1\n"
              "  recommended:     1 ×1, 48 ×1, 60 ×1 (within 5.00 ms)\n"
              "  tracks:          2 quantised, 1 nearly quantised, 1 played in\n"
              "  common:          96: the fewest note starts move (1); 2 of 3 exact, 2 events "
              "moved (1 notes), largest shift 1.04 ms; left out: 1 data-after-meta-or-sysex, 1 "
              "check-failed\n")
        << text.out;
    EXPECT_NE(text.err.find("text.mid: ファイルが異常です\n"), std::string::npos) << text.err;
    const Outcome json = Check({"--json", "--summary", "--within", "5", Path("set")});
    EXPECT_EQ(json.out,
              "{\"record\":\"summary\",\"files\":5,\"checked\":4,\"failed\":{\"abnormal-file\":1},"
              "\"divisions\":[{\"value\":96,\"files\":1},{\"value\":480,\"files\":3}],"
              "\"optimal\":[{\"value\":1,\"files\":1},{\"value\":48,\"files\":1},{\"value\":96,"
              "\"files\":1},{\"value\":120,\"files\":1}],\"notesOptimal\":[{\"value\":1,"
              "\"files\":1},{\"value\":48,\"files\":1},{\"value\":96,\"files\":1},{\"value\":120,"
              "\"files\":1}],\"recommended\":[{\"value\":1,\"files\":1},{\"value\":48,\"files\":1},"
              "{\"value\":60,\"files\":1}],\"withinMs\":5,\"tracks\":{\"quantised\":2,"
              "\"nearly-quantised\":1,\"played-in\":1},\"common\":{\"resolution\":96,\"because\":"
              "\"the fewest note starts move (1)\",\"filesExact\":2,\"eventsMoved\":2,"
              "\"notesMoved\":1,\"maxErrorMs\":1.042,\"refused\":{}},\"leftOut\":{"
              "\"data-after-meta-or-sysex\":1,\"check-failed\":1}}\n")
        << json.out;
    EXPECT_EQ(Check({"--summary", "--grid", Path("set")}).status, 2);
}

// A file the rescale would not write is left out of the set, by its kind,
// and named: a resolution said to be for every file must be one every file
// can be written at. A file whose tempo of 0 gives its errors no
// milliseconds is held to the exact resolution only, and never limits the
// tolerance, its exact rows being within it as every exact row is.
TEST_F(QuorvelCheckTest, CommonLeavesOutWhatTheRescaleRefusesAndIsNotLimitedByTempoZero) {
    dir.Write("a.mid", MidiFile(480, {testing::WithEnd({0x05, 0x90, 0x3C, 0x64})}));
    dir.Write("b.mid", MidiFile(480, {testing::WithEnd({0x04, 0x90, 0x3C, 0x64})}));
    // Tempo 0, then a note at tick 5: optimal 96, no milliseconds.
    dir.Write("t0.mid", MidiFile(480, {testing::WithEnd({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,
                                                         0x05, 0x90, 0x3C, 0x64})}));
    // A data byte after a text event, under the note on's running status:
    // checked, but the rescale refuses it.
    dir.Write("meta.mid", MidiFile(480, {testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01,
                                                           0x00, 0x00, 0x3C, 0x00})}));
    const std::vector<std::string> files{Path("a.mid"), Path("b.mid"), Path("t0.mid"),
                                         Path("meta.mid")};
    std::vector<std::string> arguments{"--common", "--within", "5"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Outcome text = Check(arguments);
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.ends_with(
        "common resolution of 3 files (1 left out: 1 data-after-meta-or-sysex): every file exact "
        "at 480\ncoarsest within 5.00 ms for every file: 60 (at 48, " +
        Path("a.mid") +
        " moves 5.21 ms)\nrecommended 96: the fewest note starts move (1)\nnot held to the "
        "tolerance, as a "
        "tempo of 0 gives their errors no milliseconds: 1 file\n  tempo 0: " +
        Path("t0.mid") + "\n  left out: " + Path("meta.mid") + " (data-after-meta-or-sysex)\n"))
        << text.out;
    arguments.insert(arguments.begin(), "--json");
    const Outcome json = Check(arguments);
    EXPECT_TRUE(json.out.ends_with(
        "{\"record\":\"common\",\"files\":3,\"leftOut\":1,\"leftOutFiles\":[{\"path\":" +
        JsonString(Path("meta.mid")) +
        ",\"kind\":\"data-after-meta-or-sysex\"}],\"leastCommonMultiple\":480,\"exact\":480,"
        "\"withinMs\":5,\"recommended\":96,\"recommendedBecause\":\"the fewest note starts "
        "move (1)\",\"coarsestWithin\":60,\"limitedBy\":{\"path\":" +
        JsonString(Path("a.mid")) + ",\"resolution\":48,\"maxErrorMs\":5.208},\"tempoZero\":[" +
        JsonString(Path("t0.mid")) + "]}\n"))
        << json.out;
}

// The events a row moves, as quorvel-rescale --round moves them: at 24, a
// drum note from tick 47 to 49 of 480 would start and end on tick 2, so its
// note off is put a tick later (3, tick 60 of the file), in 3/4 time.
TEST_F(QuorvelCheckTest, MovesListWhereARowMovesWhat) {
    dir.Write("moves.mid",
              MidiFile(480, {testing::WithEnd({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18,
                                               0x08, 0x2F, 0x99, 0x24, 0x64, 0x02, 0x89,
                                               0x24, 0x00, 0x83, 0x2E, 0xB0, 0x07, 0x64})}));
    const Outcome text = Check({"--moves", "24", Path("moves.mid")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(
        text.out,
        Path("moves.mid") +
            "  分解能－480  最適分解能－480÷1＝480\n"
            "    at 24: 4 events move\n"
            "    track  position (bar:beat:tick)  event                      tick   new tick "
            "    ms\n"
            "        1  1:1:047                   C2 ch 10 note on              47         40 "
            "   7.29\n"
            "        1  1:1:049                   C2 ch 10 note off             49         60 "
            "  11.46  lengthened\n"
            "        1  1:1:479                   controller 7 ch 1            479        480 "
            "   1.04\n"
            "        1  1:1:479                   end of track                 479        480 "
            "   1.04\n");
    const Outcome tsv = Check({"--tsv", "--moves", "24", Path("moves.mid")});
    EXPECT_NE(tsv.out.find(TsvField(Path("moves.mid")) +
                           "\t1\t1:1:049\tC2 ch 10 note off\t49\t60\t11.458\tlengthened\n"),
              std::string::npos)
        << tsv.out;
    const Outcome json = Check({"--json", "--moves", "24", Path("moves.mid")});
    EXPECT_NE(json.out.find(",\"resolution\":24,\"track\":1,\"tick\":49,\"newTick\":60,"
                            "\"bar\":1,\"beat\":1,\"beatTick\":49,\"event\":\"C2 ch 10 note off\","
                            "\"status\":137,\"kind\":\"note-end\",\"channel\":10,\"key\":36,"
                            "\"value\":0,\"errorMs\":11.458,\"lengthened\":true,"
                            "\"keptShort\":false}\n"),
              std::string::npos)
        << json.out;
    // A controller's number and End of Track's meta type, as fields.
    EXPECT_NE(json.out.find("\"event\":\"controller 7 ch 1\",\"status\":176,\"kind\":"
                            "\"controller\",\"channel\":1,\"controller\":7,\"value\":100,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"event\":\"end of track\",\"status\":255,\"kind\":"
                            "\"end-of-track\",\"metaType\":47,"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(Check({"--moves", "24", "--grid", Path("moves.mid")}).status, 2);

    // --only, as quorvel-rescale reads it: a choice that holds every move
    // lists them all; one that leaves the notes out refuses the file, naming
    // the first note moved and how many such events move.
    EXPECT_EQ(Check({"--moves", "24", "--only", "track:1", Path("moves.mid")}).out, text.out);
    const Outcome refused =
        Check({"--json", "--moves", "24", "--only", "controllers,end-of-track", Path("moves.mid")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("\"resolution\":24,\"kind\":\"moves-unchosen\",\"message\":"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("2 events would move that --only leaves out, the first in track 1 "),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.out.find("\"newTick\""), std::string::npos) << refused.out;
    EXPECT_EQ(Check({"--only", "pedal", Path("moves.mid")}).status, 2);
}

// A list of a hundred thousand moves, written a move at a time: every one
// of them is there, as many as the grid's row counts, the last complete.
TEST_F(QuorvelCheckTest, AListOfManyMovesIsWrittenWhole) {
    Bytes notes;
    for (int i = 0; i < 50'000; ++i) {
        notes.insert(notes.end(), {0x01, 0x90, 0x3C, 0x64, 0x02, 0x80, 0x3C, 0x40});
    }
    dir.Write("many.mid", MidiFile(960, {testing::WithEnd(notes)}));
    const Outcome json = Check({"--json", "--moves", "7", Path("many.mid")});
    EXPECT_EQ(json.status, 0);
    const auto lines = std::count(json.out.begin(), json.out.end(), '\n');
    const Outcome grid = Check({"--json", "--grid", "--targets", "7", Path("many.mid")});
    const std::size_t at = grid.out.find("{\"resolution\":7,\"exact\":false,\"offGrid\":");
    ASSERT_NE(at, std::string::npos) << grid.out;
    const long long offGrid = std::stoll(grid.out.substr(at + 40));
    EXPECT_EQ(lines, offGrid);
    EXPECT_GT(lines, 50'000);
    EXPECT_TRUE(json.out.ends_with("}\n"));
}

// A note left short because its key plays again on its tick, told apart from
// the one before it, which ends a note held far longer: at 24, the note off
// at 101 ends the note begun at 0, and the one at 102 the note begun at 100,
// whose key plays again at 103, on the same tick.
TEST_F(QuorvelCheckTest, MovesListTellsANoteLeftShort) {
    dir.Write("short.mid",
              MidiFile(480, {testing::WithEnd({0x00, 0x90, 0x3C, 0x64, 0x64, 0x90, 0x3C,
                                               0x64, 0x01, 0x80, 0x3C, 0x00, 0x01, 0x80,
                                               0x3C, 0x00, 0x01, 0x90, 0x3C, 0x64})}));
    const Outcome json = Check({"--json", "--moves", "24", Path("short.mid")});
    EXPECT_EQ(json.status, 0);
    for (const auto& [tick, keptShort] : {std::pair{101, false}, {102, true}, {103, false}}) {
        EXPECT_NE(json.out.find("\"tick\":" + std::to_string(tick) + ",\"newTick\":100,"),
                  std::string::npos)
            << tick << json.out;
        const std::size_t at = json.out.find("\"tick\":" + std::to_string(tick) + ",");
        const std::size_t end = json.out.find('\n', at);
        EXPECT_NE(json.out.substr(at, end - at)
                      .find(std::string("\"keptShort\":") + (keptShort ? "true" : "false")),
                  std::string::npos)
            << tick << json.out;
    }
}

TEST_F(QuorvelCheckTest, DirectoryGivesItsMidiFilesInNameOrder) {
    const Bytes song = MidiFile(96, {kEndOfTrack});
    const testing::TempDirectory songs;
    for (const char* name : {"b.MID", "A.mid", "c.Mid", ".hidden.mid", "notes.txt"}) {
        songs.Write(name, song);
    }
    std::filesystem::create_directory(songs.path() / "sub");
    songs.Write("sub/inner.mid", song);
    const std::string folder = Utf8FromPath(songs.path());
    const std::string root = TsvField(Utf8FromPath(songs.path() / ""));

    // Names that differ by case only, where the file system tells them
    // apart: in the order of their bytes then.
    songs.Write("a.mid", song);
    const auto entries = std::distance(std::filesystem::directory_iterator(songs.path()),
                                       std::filesystem::directory_iterator());
    const bool caseSensitive = entries == 7;
    const Outcome flat = Check({"--tsv", folder});
    EXPECT_EQ(flat.status, 0);
    EXPECT_EQ(flat.out, "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n" + root +
                            "A.mid\t96\t96\t1\t1\tok\t\n" +
                            (caseSensitive ? root + "a.mid\t96\t96\t1\t1\tok\t\n" : "") + root +
                            "b.MID\t96\t96\t1\t1\tok\t\n" + root + "c.Mid\t96\t96\t1\t1\tok\t\n");

    const Outcome deep = Check({"-r", folder});
    EXPECT_NE(deep.out.find(Utf8FromPath(songs.path() / "sub" / "inner.mid") + "  "),
              std::string::npos)
        << deep.out;
}

TEST_F(QuorvelCheckTest, EachFileIsCheckedAsIfFirst) {
    // The first file leaves running status 0x90; the second opens its track
    // with a data byte, which a fresh check cannot take as a note.
    dir.Write("first.mid", MidiFile(480, {{0x00, 0x90, 0x3C, 0x64}}));
    dir.Write("second.mid", MidiFile(480, {{0x60, 0x3C, 0x00}}));
    const Outcome alone = Check({Path("second.mid")});
    const Outcome after = Check({Path("first.mid"), Path("second.mid")});
    // Cutting off the first line leaves the record of second.mid, which must equal the one it gets
    // alone. A parser state kept from file to file would make them differ.
    EXPECT_EQ(after.out.substr(after.out.find('\n') + 1), alone.out);
}

TEST(ConsoleTest, WaitsBeforeClosingOnlyAConsoleExplorerOpened) {
    // Two things must hold together: a first argument of exactly 1, and a parent named
    // explorer.exe in either case of letters. The refusals below break one condition at a time.
    EXPECT_TRUE(WaitsBeforeClosing(1, "explorer.exe"));
    EXPECT_TRUE(WaitsBeforeClosing(1, "EXPLORER.EXE"));
    // A console a shell shares, one a terminal gave under Wine, or no parent.
    EXPECT_FALSE(WaitsBeforeClosing(2, "explorer.exe"));
    EXPECT_FALSE(WaitsBeforeClosing(1, "cmd.exe"));
    EXPECT_FALSE(WaitsBeforeClosing(1, "start.exe"));
    EXPECT_FALSE(WaitsBeforeClosing(1, ""));
    EXPECT_FALSE(WaitsBeforeClosing(0, "explorer.exe"));
}

TEST(QuorvelCheckUsageTest, ExitStatusSaysWhatHappened) {
    EXPECT_EQ(Check({"--bogus", "x.mid"}).status, 2);
    EXPECT_EQ(Check({"--tsv"}).status, 2);
    // A usage error says what is wrong and where the help is, not the help.
    const Outcome bare = Check({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.err.ends_with("\nTry 'quorvel-check --help' for more information.\n"))
        << bare.err;
    EXPECT_EQ(Check({"--bogus", "x.mid"}).err,
              "quorvel-check: unknown option: --bogus\n"
              "Try 'quorvel-check --help' for more information.\n");
    EXPECT_EQ(Check({"--help"}).status, 0);
    EXPECT_EQ(Check({"--version"}).out, std::string("quorvel-check ") + QUORVEL_VERSION + "\n");
    // --help and --version answer wherever they stand before an unknown
    // option, which is then never read.
    EXPECT_EQ(Check({"--version", "--bogus"}).out,
              std::string("quorvel-check ") + QUORVEL_VERSION + "\n");
    EXPECT_EQ(Check({"--version", "--bogus"}).status, 0);
    EXPECT_EQ(Check({"--help", "--bogus"}).status, 0);
}

// The two options are refused as a pair and nothing is written to standard output, not even the
// TSV header, so a script reading it gets no half table.
TEST(QuorvelCheckUsageTest, ExplainWhereTheFormatHasNoPlaceForItIsRefused) {
    const Outcome run = Check({"--tsv", "--explain", "x.mid"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--explain does not go with --tsv"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

struct EscapeCase {
    const char* name;
    std::string_view text;
    std::string_view json;
    std::string_view tsv;
    std::string_view shown; // in the text output and the progress line
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, KeepsEveryByteApartAndTheOutputUtf8) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
    EXPECT_EQ(TsvField(GetParam().text), GetParam().tsv);
    EXPECT_EQ(TextField(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(
        EscapeCase{"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\\\c", "a\"b\\c"},
        EscapeCase{"controls", "tab\there\nx\x01\r", "\"tab\\there\\nx\\u0001\\r\"",
                   "tab\\there\\nx\x01\\r", "tab\\there\\nx\\x01\\r"},
        EscapeCase{"japanese", "曲.mid", "\"曲.mid\"", "曲.mid", "曲.mid"},
        // Two names that differ only in a byte that is not UTF-8 stay apart.
        EscapeCase{"byte_ff", "\xFF.mid", "\"\\uDCFF.mid\"", "\\xFF.mid", "\\xFF.mid"},
        EscapeCase{"byte_fe", "\xFE.mid", "\"\\uDCFE.mid\"", "\\xFE.mid", "\\xFE.mid"},
        // A lone continuation byte, a cut sequence and an overlong form.
        EscapeCase{"broken_sequences", "\x80-\xE6\x9B-\xC0\xAF",
                   "\"\\uDC80-\\uDCE6\\uDC9B-\\uDCC0\\uDCAF\"", "\\x80-\\xE6\\x9B-\\xC0\\xAF",
                   "\\x80-\\xE6\\x9B-\\xC0\\xAF"},
        // Continuation bytes with no lead byte before them.
        EscapeCase{"continuation_bytes", "\xB1\xB2\xB3\xB4", "\"\\uDCB1\\uDCB2\\uDCB3\\uDCB4\"",
                   "\\xB1\\xB2\\xB3\\xB4", "\\xB1\\xB2\\xB3\\xB4"},
        // U+D800, a surrogate, is no character: its bytes are kept apart.
        EscapeCase{"lone_surrogate", "\xED\xA0\x80", "\"\\uDCED\\uDCA0\\uDC80\"", "\\xED\\xA0\\x80",
                   "\\xED\\xA0\\x80"},
        // U+FFFF written in four bytes instead of three.
        EscapeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", "\"\\uDCF0\\uDC8F\\uDCBF\\uDCBF\"",
                   "\\xF0\\x8F\\xBF\\xBF", "\\xF0\\x8F\\xBF\\xBF"},
        // U+40000 and U+10FFFF, the last character, are kept as they are.
        EscapeCase{"four_byte_characters", "\xF1\x80\x80\x80\xF4\x8F\xBF\xBF",
                   "\"\xF1\x80\x80\x80\xF4\x8F\xBF\xBF\"", "\xF1\x80\x80\x80\xF4\x8F\xBF\xBF",
                   "\xF1\x80\x80\x80\xF4\x8F\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a terminal would act on never reaches it from a name: the escape
// character, DEL and the C1 controls (U+009B is a terminal's CSI).
TEST(TextFieldTest, SteersNoTerminal) {
    // U+009B is escaped as its two bytes, while U+00A0, just after the C1 range, passes unchanged
    // and marks where the range ends. The literals are split because a \x escape takes all hex
    // digits that follow: unsplit, the 1 after 9B and the b after A0 would be read into the
    // number.
    EXPECT_EQ(TextField("a\x1B[2J\x7F\xC2\x9B"
                        "1m\xC2\xA0"
                        "b"),
              "a\\x1B[2J\\x7F\\xC2\\x9B"
              "1m\xC2\xA0"
              "b");
}

#ifndef _WIN32
// A name with a line feed and a forged result in it stays one record.
TEST_F(QuorvelCheckTest, ANameWithALineFeedPrintsOneRecord) {
    // Printed raw, the name would give lines that look like the result of a file called
    // forged.mid. With the line feed escaped, the only real result is the one at the end of the
    // single line, 96÷96＝1.
    const std::string name = "evil\nforged.mid  分解能－999  最適分解能－999÷1＝999\nx.mid";
    dir.Write(name, MidiFile(96, {kEndOfTrack}));
    const Outcome run = Check({Path(name)});
    EXPECT_EQ(run.out, Utf8FromPath(dir.path()) +
                           "/evil\\nforged.mid  分解能－999  最適分解能－999÷1＝999\\nx.mid  "
                           "分解能－96  最適分解能－96÷96＝1\n");
}

// Windows names are UTF-16, and always arrive as UTF-8.
TEST_F(QuorvelCheckTest, NameThatIsNotUtf8GivesUtf8Records) {
    const std::string name = "\xFF\xFEsong.mid";
    dir.Write(name, MidiFile(96, {kEndOfTrack}));
    // The file is opened under its raw bytes, hence status 0, and only the printed form is
    // escaped. The slash before the name in both checks shows that nothing comes between the
    // folder and the escaped bytes.
    const Outcome tsv = Check({"--tsv", Path(name)});
    EXPECT_EQ(tsv.status, 0);
    EXPECT_NE(tsv.out.find("/\\xFF\\xFEsong.mid\t96\t96\t1\t1\tok\t\n"), std::string::npos)
        << tsv.out;
    const Outcome json = Check({"--json", Path(name)});
    EXPECT_NE(json.out.find("/\\uDCFF\\uDCFEsong.mid\""), std::string::npos) << json.out;
}
#endif

TEST_F(QuorvelCheckTest, AnOutputThatCannotBeWrittenIsAFailureSaidOnStandardError) {
    // Includes --version, which checks no file, so the failure has to be noticed for any output
    // and not just for records. rfind from position 0 finds the text only at the very start of
    // standard error.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{Path("good.mid")},
          std::vector<std::string>{"--json", Path("good.mid")},
          std::vector<std::string>{"--version"}}) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(CheckCommand(arguments, out, err, false), 1) << arguments[0];
        EXPECT_EQ(err.str().rfind("quorvel-check: could not write the output", 0), 0U) << err.str();
    }
}

#ifdef __linux__
// The real programs, their standard output on a device that is always full.
TEST_F(QuorvelCheckTest, ProgramsWritingToAFullDeviceExitWithOne) {
    // Only a real process can show this: output may sit in a buffer, and the error appears when it
    // is flushed near the end. The paths stand in single quotes because the command goes through a
    // shell, and both programs get a valid input file so that the full device is what makes them
    // fail.
    const std::string out = Path("out.mid");
    for (const std::string& command :
         {std::string(QUORVEL_CHECK_PROGRAM) + " '" + Path("good.mid") + "'",
          std::string(QUORVEL_RESCALE_PROGRAM) + " '" + Path("good.mid") + "' '" + out + "'"}) {
        const int status = std::system((command + " >/dev/full 2>/dev/null").c_str());
        // std::system returns a wait status, not the exit code itself, so it has to be tested and
        // unpacked before the comparison with 1.
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    }
}
#endif

} // namespace
} // namespace quorvel::cli
