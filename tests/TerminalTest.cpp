// quorvel-check at a real terminal: the program runs on a pseudo-terminal
// that is both its standard output and its standard error, and the test reads
// the screen as a person would see it.
//
// With QUORVEL_WINDOWS_CHECK_PROGRAM naming a Windows build of the program,
// that one runs under Wine instead: Wine gives it a real console, which Wine
// draws on the pseudo-terminal (tools/test-windows).
#include "MidiBytes.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::kEndOfTrack;
using testing::MidiFile;
using testing::WithEnd;

struct ProgramUnderTest {
    std::vector<std::string> command;
    char separator;
};

ProgramUnderTest Program() {
    if (const char* windows = std::getenv("QUORVEL_WINDOWS_CHECK_PROGRAM")) {
        return {{"wine", windows}, '\\'};
    }
    return {{QUORVEL_CHECK_PROGRAM}, '/'};
}

// Runs the program with arguments in folder, on a fresh pseudo-terminal (wide
// enough for every line unless columns says otherwise), and returns all it
// wrote there.
// With interruptOn, Ctrl-C's signal goes to the program as soon as it has
// written that text.
std::string RunOnTerminal(const std::filesystem::path& folder,
                          const std::vector<std::string>& arguments, unsigned short columns = 200,
                          const std::string& interruptOn = "") {
    int terminal = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = columns;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        std::vector<std::string> command = Program().command;
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& part : command) {
            argv.push_back(part.data());
        }
        argv.push_back(nullptr);
        if (chdir(folder.c_str()) == 0) {
            execvp(argv[0], argv.data());
        }
        _exit(127);
    }
    std::string written;
    char buffer[4096];
    std::string waitingFor = interruptOn; // sent once
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
            if (!waitingFor.empty() && written.find(waitingFor) != std::string::npos) {
                kill(child, SIGINT);
                waitingFor.clear();
            }
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO once the program has closed its side
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    return written;
}

std::u32string DecodeUtf8(const std::string& bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string utf8;
    for (const char32_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// What a terminal shows for the bytes, and every line it showed on the way:
// carriage return, line feed, "erase to end of line" and "cursor forward"
// are all the program and Wine's console use; other control sequences
// (showing and hiding the cursor) change nothing on the screen.
struct Screen {
    std::vector<std::string> rows;
    std::vector<std::string> linesEverShown;
};

Screen ScreenOf(const std::string& bytes) {
    std::vector<std::u32string> rows(1);
    std::vector<std::string> shown;
    std::size_t row = 0;
    std::size_t column = 0;
    const std::u32string text = DecodeUtf8(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r') {
            column = 0;
        } else if (c == U'\n') {
            ++row;
            if (rows.size() <= row) {
                rows.resize(row + 1);
            }
        } else if (c == U'\033' && i + 1 < text.size() && text[i + 1] == U'[') {
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= U'@' && text[end] <= U'~')) {
                ++end;
            }
            const std::string parameter = EncodeUtf8(text.substr(i + 2, end - i - 2));
            const char32_t final = end < text.size() ? text[end] : U'\0';
            if (final == U'K' && parameter.empty()) {
                rows[row].resize(std::min(rows[row].size(), column));
            } else if (final == U'C') {
                column += parameter.empty() ? 1 : std::stoul(parameter);
            }
            i = end;
        } else {
            if (rows[row].size() <= column) {
                rows[row].resize(column + 1, U' ');
            }
            rows[row][column++] = c;
            shown.push_back(EncodeUtf8(rows[row]));
        }
    }
    Screen screen;
    for (const std::u32string& line : rows) {
        screen.rows.push_back(EncodeUtf8(line));
    }
    screen.linesEverShown = std::move(shown);
    return screen;
}

TEST(TerminalTest, RecordsStandAloneWithoutProgressText) {
    const testing::TempDirectory dir;
    const auto song = MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})});
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) {
        dir.Write(name, song);
    }
    dir.Write("d.mid", {'R', 'I', 'F', 'F', 0, 0});
    const std::string root = std::string(".") + Program().separator;
    const Screen screen = ScreenOf(RunOnTerminal(dir.path(), {"."}));
    const std::vector<std::string> expected{
        root + "a.mid  分解能－96  最適分解能－96÷24＝4",
        root + "b.mid  分解能－96  最適分解能－96÷24＝4",
        root + "c.mid  分解能－96  最適分解能－96÷24＝4",
        root + "d.mid  ファイルが異常です",
        "",
    };
    EXPECT_EQ(screen.rows, expected);
    // The progress line did show, and named the file being checked.
    const std::string progress = "0/4  " + root + "a.mid";
    EXPECT_NE(std::find(screen.linesEverShown.begin(), screen.linesEverShown.end(), progress),
              screen.linesEverShown.end());
}

// A name that holds a line feed and a terminal's control sequence neither
// breaks the records into more lines nor steers the terminal, in the records
// and in the progress line alike.
TEST(TerminalTest, ANameNeitherStartsALineNorSteersTheTerminal) {
    if (std::getenv("QUORVEL_WINDOWS_CHECK_PROGRAM") != nullptr) {
        GTEST_SKIP() << "Windows names hold no control characters";
    }
    const testing::TempDirectory dir;
    const auto song = MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})});
    dir.Write("a\n\033[2J\033[1;1Hforged.mid", song);
    dir.Write("b.mid", song);
    const std::string written = RunOnTerminal(dir.path(), {"."});
    // The only sequence the program sends is its own erasing of the line.
    std::string others = written;
    for (std::size_t at = others.find("\033[K"); at != std::string::npos;
         at = others.find("\033[K")) {
        others.erase(at, 3);
    }
    EXPECT_EQ(others.find('\033'), std::string::npos);
    const Screen screen = ScreenOf(written);
    const std::vector<std::string> expected{
        "./a\\n\\x1B[2J\\x1B[1;1Hforged.mid  分解能－96  最適分解能－96÷24＝4",
        "./b.mid  分解能－96  最適分解能－96÷24＝4",
        "",
    };
    EXPECT_EQ(screen.rows, expected);
    const std::string progress = "0/2  ./a\\n\\x1B[2J\\x1B[1;1Hforged.mid";
    EXPECT_NE(std::find(screen.linesEverShown.begin(), screen.linesEverShown.end(), progress),
              screen.linesEverShown.end());
}

// On a narrow terminal the progress line keeps within its width, the end of
// a long name shown; it is gone once the batch is done, and --progress=never
// draws none at all, where auto would.
TEST(TerminalTest, TheProgressLineFitsTheTerminalAndLeavesNothing) {
    const testing::TempDirectory dir;
    const auto song = MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})});
    const std::string longName = "a-name-far-longer-than-the-terminal-is-wide.mid";
    dir.Write(longName, song);
    dir.Write("b.mid", song);
    constexpr unsigned short kColumns = 30;
    const Screen screen = ScreenOf(RunOnTerminal(dir.path(), {"--summary", "."}, kColumns));
    bool shown = false;
    for (const std::string& line : screen.linesEverShown) {
        if (line.starts_with("0/2")) {
            shown = true;
            EXPECT_LT(DecodeUtf8(line).size(), kColumns) << line;
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_NE(std::find(screen.linesEverShown.begin(), screen.linesEverShown.end(),
                        "0/2  ...-terminal-is-wide.mid"),
              screen.linesEverShown.end());
    // What stays is the summary alone.
    ASSERT_FALSE(screen.rows.empty());
    EXPECT_TRUE(screen.rows.front().starts_with("summary of 2 files")) << screen.rows.front();
    const std::string never = RunOnTerminal(dir.path(), {"--progress=never", "."});
    EXPECT_EQ(never.find("\033[K"), std::string::npos);
    EXPECT_NE(RunOnTerminal(dir.path(), {"--progress=sometimes", "."})
                  .find("--progress is auto, always or never"),
              std::string::npos);
}

// Ctrl-C while the line is drawn takes it off the terminal before the
// program ends: nothing of it is left above the shell's prompt.
TEST(TerminalTest, TheProgressLineIsErasedOnCtrlC) {
    if (std::getenv("QUORVEL_WINDOWS_CHECK_PROGRAM") != nullptr) {
        GTEST_SKIP() << "Wine's console takes Ctrl-C as its own";
    }
    const testing::TempDirectory dir;
    dir.Write("a.mid", MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})}));
    // Long enough to check that the signal comes while it is checked: four
    // million note events a tick apart, their grid and tracks for --summary.
    std::vector<std::uint8_t> notes;
    notes.reserve(16'000'004);
    for (int i = 0; i < 2'000'000; ++i) {
        notes.insert(notes.end(), {0x01, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x40});
    }
    dir.Write("b.mid", MidiFile(960, {WithEnd(notes)}));
    const std::string written = RunOnTerminal(dir.path(), {"--summary", "."}, 80, "0/2  ");
    const Screen screen = ScreenOf(written);
    EXPECT_NE(written.find("0/2  ./a.mid"), std::string::npos) << written;
    // Interrupted, it wrote no summary, and left no line behind.
    for (const std::string& row : screen.rows) {
        EXPECT_TRUE(row.empty()) << "left on the terminal: " << row;
    }
}

} // namespace
} // namespace quorvel
