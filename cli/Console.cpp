/*
 * Lets the rest of the program deal in UTF-8 alone: on Windows it swaps the buffers of std::cout
 * and std::cerr for ones that write UTF-16 to the console while a ConsoleText lives, and takes the
 * arguments from the system's wide command line. Elsewhere the streams are left as they are and
 * the arguments are copied from argv. StandardErrorIsTerminal reads a console mode that
 * ConsoleText's constructor turns on, so it is to be asked after one is made. The wait for a key
 * writes through std::cout and so wants the ConsoleText still alive.
 */
#include "Console.h"

#include "Utf8Text.h"

#include <iostream>
#include <memory>
#include <streambuf>

#include <algorithm>
#include <cctype>

#ifdef _WIN32
#include <windows.h>
// windows.h must come first.
#include <shellapi.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

namespace quorvel::cli {

#ifdef _WIN32

namespace {

// A console takes UTF-16 through WriteConsoleW. Text is held back until a
// flush, and then written up to the last whole UTF-8 sequence, so that a
// character split between two writes is never mangled.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ~ConsoleBuffer() override { sync(); }

protected:
    // No put area is ever set, so a character put singly comes here, while runs of text go through
    // xsputn. An eof adds nothing and still counts as success, which is why not_eof(c) is
    // returned.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (pending_.size() >= kFlushAt) {
                sync();
            }
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= kFlushAt) {
            sync();
        }
        return count;
    }
    int sync() override {
        // With "a" and the first two bytes of a three-byte character pending, whole is 1: "a" is
        // written, and the two bytes wait for the third.
        const std::size_t whole = WholeSequencesEnd(pending_);
        // Text converts to UTF-16 as a path does: the program's one
        // conversion between UTF-8 and the system's wide strings.
        const std::wstring wide =
            PathFromUtf8(std::string_view(pending_).substr(0, whole)).native();
        DWORD written = 0;
        const bool ok =
            wide.empty() || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()),
                                          &written, nullptr);
        // Erased even when the write failed, so that a console that refuses text does not make
        // pending_ grow or get the same text twice.
        pending_.erase(0, whole);
        return ok ? 0 : -1;
    }

private:
    static constexpr std::size_t kFlushAt = 4096;
    HANDLE console_;
    std::string pending_;
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which tells one from a file, a pipe or NUL.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// A console erases a line on "\r\033[K" only with this mode on, which
// Windows consoles since Windows 10 accept and leave off by default.
bool ErasesLines(HANDLE console) {
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace

struct ConsoleText::Streams {
    std::unique_ptr<ConsoleBuffer> out;
    std::unique_ptr<ConsoleBuffer> err;
    std::streambuf* previousOut = nullptr;
    std::streambuf* previousErr = nullptr;
    // Stays null unless the constructor changed the mode, so the destructor knows whether there is
    // one to put back.
    HANDLE errConsole = nullptr;
    DWORD previousErrMode = 0;
};

ConsoleText::ConsoleText() : streams_(std::make_unique<Streams>()) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // Each stream is judged by itself: with output sent to a file and errors on the console, only
    // std::cerr is swapped.
    if (IsConsole(out)) {
        streams_->out = std::make_unique<ConsoleBuffer>(out);
        streams_->previousOut = std::cout.rdbuf(streams_->out.get());
    }
    if (IsConsole(err)) {
        streams_->err = std::make_unique<ConsoleBuffer>(err);
        streams_->previousErr = std::cerr.rdbuf(streams_->err.get());
        // For the progress line; a console that refuses gets none.
        GetConsoleMode(err, &streams_->previousErrMode);
        if (SetConsoleMode(err, streams_->previousErrMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            streams_->errConsole = err;
        }
    }
}

// The order matters: flush while our buffers are still in place, then give the streams their old
// buffers back, and only then let streams_ free ours. std::cout and std::cerr outlive this object
// and must not keep pointers into it.
ConsoleText::~ConsoleText() {
    std::cout.flush();
    std::cerr.flush();
    if (streams_->out) {
        std::cout.rdbuf(streams_->previousOut);
    }
    if (streams_->err) {
        std::cerr.rdbuf(streams_->previousErr);
    }
    if (streams_->errConsole != nullptr) {
        SetConsoleMode(streams_->errConsole, streams_->previousErrMode);
    }
}

std::vector<std::string> Utf8Arguments(int /*argc*/, char* /*argv*/[]) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    // Starts at 1, as the first entry is the program's name.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8FromPath(std::filesystem::path(wide[i])));
    }
    // The array and its strings are one block, let go by one LocalFree.
    LocalFree(wide);
    return arguments;
}

bool StandardErrorIsTerminal() { return ErasesLines(GetStdHandle(STD_ERROR_HANDLE)); }

#else

struct ConsoleText::Streams {};

// Defaulted here and not in the header, since unique_ptr needs Streams complete to delete it;
// streams_ stays null.
ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

std::vector<std::string> Utf8Arguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

#endif

bool WaitsBeforeClosing(unsigned consoleProcesses, std::string_view parentProgram) {
    std::string name(parentProgram);
    // tolower is undefined for a negative char, hence unsigned char. (1, "Explorer.EXE") gives
    // true, (2, "explorer.exe") false.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return consoleProcesses == 1 && name == "explorer.exe";
}

#ifdef _WIN32
namespace {

// The file name of the program that started this one; empty when it is gone.
std::string ParentProgram() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return {};
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
        }
    }
    std::string name;
    entry.dwSize = sizeof(entry);
    // A second pass from the start, because the parent may be listed before this process. A parent
    // of 0 means none was found, and the name stays empty.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) {
            name = Utf8FromPath(std::filesystem::path(entry.szExeFile));
            break;
        }
    }
    CloseHandle(snapshot);
    return name;
}

} // namespace
#endif

void WaitBeforeClosingWhenStartedFromExplorer() {
#ifdef _WIN32
    DWORD processes[2];
    // Two slots are enough, as only a count of exactly 1 matters: with more processes than slots
    // the call still returns their number. A failure returns 0, which does not wait. The parent is
    // looked up only for a count of 1, sparing the process snapshot otherwise.
    const DWORD count = GetConsoleProcessList(processes, 2);
    if (!WaitsBeforeClosing(count, count == 1 ? ParentProgram() : std::string())) {
        return;
    }
    std::cout << "\n何かキーを押すと終了します" << std::flush;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Drops keys typed before the message, which would end the wait at once.
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record;
    DWORD read = 0;
    // Mouse, focus and key-release records are read and passed over. A failed read, as when input
    // is no console, ends the wait.
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            break;
        }
    }
#endif
}

} // namespace quorvel::cli
