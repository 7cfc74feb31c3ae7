// quorvel-check at a real terminal: the program runs on a pseudo-terminal
// that is both its standard output and its standard error, and the test reads
// the screen as a person would see it.
#include "MidiBytes.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::kEndOfTrack;
using testing::MidiFile;
using testing::WithEnd;

// Runs the program with arguments on a fresh pseudo-terminal and returns all
// it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& arguments) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv;
        std::string program = QUORVEL_CHECK_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string written;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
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

// What a terminal shows for the bytes: carriage return, line feed and
// "erase to end of line" are all the program uses.
std::vector<std::string> Screen(const std::string& bytes) {
    std::vector<std::u32string> rows(1);
    std::size_t row = 0;
    std::size_t column = 0;
    const std::u32string text = [&] {
        // Decode UTF-8 so that a column is one character.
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
    }();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r') {
            column = 0;
        } else if (c == U'\n') {
            ++row;
            if (rows.size() <= row) {
                rows.resize(row + 1);
            }
        } else if (c == U'\033' && text.compare(i, 3, U"\033[K") == 0) {
            rows[row].resize(std::min(rows[row].size(), column));
            i += 2;
        } else {
            if (rows[row].size() <= column) {
                rows[row].resize(column + 1, U' ');
            }
            rows[row][column++] = c;
        }
    }
    std::vector<std::string> shown;
    for (const std::u32string& line : rows) {
        std::string utf8;
        for (const char32_t c : line) {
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
        shown.push_back(utf8);
    }
    return shown;
}

TEST(TerminalTest, RecordsStandAloneWithoutProgressText) {
    const testing::TempDirectory dir;
    const auto song = MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})});
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) {
        dir.Write(name, song);
    }
    dir.Write("d.mid", {'R', 'I', 'F', 'F', 0, 0});
    const std::string root = dir.path().string() + "/";
    const std::vector<std::string> screen = Screen(RunOnTerminal({dir.path().string()}));
    const std::vector<std::string> expected{
        root + "a.mid  分解能－96  最適分解能－96÷24＝4",
        root + "b.mid  分解能－96  最適分解能－96÷24＝4",
        root + "c.mid  分解能－96  最適分解能－96÷24＝4",
        root + "d.mid  ファイルが異常です",
        "",
    };
    EXPECT_EQ(screen, expected);
}

} // namespace
} // namespace quorvel
