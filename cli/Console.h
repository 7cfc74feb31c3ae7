#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a command-line program needs from the system it starts on, so that
// the rest of it sees UTF-8 text only.
namespace quorvel::cli {

// The program's arguments, without its name, in UTF-8. On Windows they are
// read as UTF-16 from the system: argv holds them in the ANSI code page,
// where a Japanese name arrives as question marks.
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

// True when standard error is a terminal that can erase a line (on Windows a
// console, which isatty cannot tell from NUL, with ConsoleText's mode for
// erasing on), so that a progress line has somewhere to show.
bool StandardErrorIsTerminal();

// While it lives, UTF-8 written to std::cout and std::cerr reaches a Windows
// console as the characters it encodes, whatever the console's code page;
// output to a file or a pipe stays UTF-8 bytes; and standard error's console
// erases lines as a terminal does. Elsewhere it does nothing.
// Whether a program should wait for a key before it ends: when its console
// is its own (no shell shares it) and Explorer started it, by a double-click
// or a file dropped on it, so that the console would close before what it
// wrote could be read. A console of its own alone is no sign: Wine gives one
// to a program run from a terminal.
bool WaitsBeforeClosing(unsigned consoleProcesses, std::string_view parentProgram);

// Says "何かキーを押すと終了します" and waits for a key when
// WaitsBeforeClosing holds for this process. Nothing elsewhere than Windows.
void WaitBeforeClosingWhenStartedFromExplorer();

class ConsoleText {
public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

} // namespace quorvel::cli
