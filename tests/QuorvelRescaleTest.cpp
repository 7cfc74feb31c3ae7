#include "CheckCommand.h"
#include "FileLoading.h"
#include "MidiBytes.h"
#include "RescaleCommand.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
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
        std::filesystem::create_directory(dir.path() / "folder");
    }
    std::string Path(const std::string& name) const { return Utf8FromPath(dir.path() / name); }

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
    EXPECT_EQ(entries.size(), 4U);
}

TEST_F(QuorvelRescaleTest, ForceReplacesAnExistingOutput) {
    const ProgramRun run =
        Rescale({"--to", "480", "--force", Path("in.mid"), Path("existing.mid")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CheckLine(Path("existing.mid")),
              Path("existing.mid") + "  分解能－480  最適分解能－480÷120＝4\n");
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
     {"--to=72", "in.mid", "out.mid"},
     1,
     "@in.mid: 72 would move events (division 960, common divisor 240); exact resolutions: 4, "
     "8, 12, 16, 20, 24, 32, 40, 48, 60, 64, 80, 96, 120, 160, 192, 240, 320, 480, 960"},
    {"AFileThatFailsTheCheck",
     {"bad.mid", "out.mid"},
     1,
     "@bad.mid: トラック番号 2が異常です (オフセット－0x1A)"},
    {"AMissingInput", {"missing.mid", "out.mid"}, 1, "@missing.mid: ファイルがありません"},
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
     "@nowhere/out.mid: cannot write the output: No such file or directory"},
    {"NoOutput", {"in.mid"}, 2, "give the input file and the output file"},
    {"AResolutionOfZero",
     {"--to=0", "in.mid", "out.mid"},
     2,
     "not a resolution from 1 to 65535: 0"},
    {"AResolutionThatIsNotANumber",
     {"--to=4x", "in.mid", "out.mid"},
     2,
     "not a resolution from 1 to 65535: 4x"},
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
    for (const std::string& argument : refusal.arguments) {
        arguments.push_back(argument.starts_with("-") ? argument : Path(argument));
    }
    const auto before = Snapshot(dir.path());
    const ProgramRun run = Rescale(arguments);
    EXPECT_EQ(run.status, refusal.status);
    std::string error = refusal.error;
    if (error.starts_with("@")) {
        const std::size_t nameEnd = error.find(": ");
        error.replace(0, nameEnd, Path(error.substr(1, nameEnd - 1)));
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

TEST(QuorvelRescaleUsageTest, HelpAndVersion) {
    const ProgramRun help = Rescale({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, RescaleUsageText());
    EXPECT_EQ(help.out.rfind("usage: quorvel-rescale [--to R] [--force] IN OUT\n", 0), 0U);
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

} // namespace
} // namespace quorvel::cli
