#include "ProgressLine.h"

#include "ReportFormats.h"
#include "Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quorvel::cli {

namespace {

#ifdef _WIN32
// A console that does not read "erase the line" takes its three bytes as
// text, three columns that wrap the line (Wine's among them): spaces over
// the line erase it on every console.
constexpr bool kEraseWithSpaces = true;
#else
constexpr bool kEraseWithSpaces = false;
#endif
constexpr std::string_view kErase = "\r\033[K";
constexpr std::size_t kMostColumns = 512;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Whether a line is on the terminal now, for the interrupt handler, which
// can reach nothing else: one line, one terminal, in a process.
std::atomic<bool> lineDrawn{false};
std::atomic<std::size_t> lineColumns{80};

// What takes a line of columns off the terminal, from its start.
std::string EraseText(std::size_t columns) {
    if (!kEraseWithSpaces) {
        return std::string(kErase);
    }
    std::string erase(1, '\r');
    erase.append(std::min(columns, kMostColumns) - 1, ' ');
    erase += '\r';
    return erase;
}

// The columns a character takes: one for ASCII, two for anything else, so
// that a line of Japanese names never wraps (a wrapped line leaves its first
// part behind when erased).
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(text, i), 1);
        columns += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
        i += length;
    }
    return columns;
}

// The end of text that fits in columns, from a character's start.
std::string_view TailWithin(std::string_view text, std::size_t columns) {
    std::size_t start = 0;
    while (start < text.size() && Columns(text.substr(start)) > columns) {
        start += std::max<std::size_t>(Utf8SequenceLength(text, start), 1);
    }
    return text.substr(start);
}

} // namespace

std::optional<ProgressMode> ProgressModeArgument(std::string_view text) {
    if (text == "auto") {
        return ProgressMode::Auto;
    }
    if (text == "always") {
        return ProgressMode::Always;
    }
    if (text == "never") {
        return ProgressMode::Never;
    }
    return std::nullopt;
}

bool ProgressShown(ProgressMode mode, bool errIsTerminal, std::size_t files) {
    return files > 1 &&
           (mode == ProgressMode::Always || (mode == ProgressMode::Auto && errIsTerminal));
}

ProgressLine::ProgressLine(std::ostream& err, bool shown, std::size_t columns,
                           Clock::time_point (*now)())
    : err_(err), shown_(shown), columns_(std::clamp<std::size_t>(columns, 2, kMostColumns)),
      now_(now), started_(now()) {}

ProgressLine::~ProgressLine() { Erase(); }

std::string ProgressLine::Text(std::size_t done, std::size_t total, double perSecond,
                               std::string_view name, std::size_t columns) {
    std::string text = std::to_string(done) + "/" + std::to_string(total);
    if (perSecond > 0) {
        text += "  " + std::to_string(static_cast<long long>(perSecond + 0.5)) + " files/s";
    }
    // The last column stays empty: a line that fills it wraps on some
    // terminals.
    const std::size_t room = columns > 1 ? columns - 1 : 0;
    if (Columns(text) > room) {
        return std::string(TailWithin(text, room));
    }
    const std::string field = TextField(std::string(name));
    const std::size_t left = room - Columns(text);
    if (left > 2) {
        const std::size_t nameRoom = left - 2;
        text += "  ";
        if (Columns(field) <= nameRoom) {
            text += field;
        } else if (constexpr std::string_view kEllipsis = "..."; nameRoom > Columns(kEllipsis)) {
            // Three dots, not "…": its width is one column on some terminals
            // and two on others (Wine's console among them), and a line one
            // column too wide wraps and is left behind.
            text += kEllipsis;
            text += TailWithin(field, nameRoom - Columns(kEllipsis));
        }
    }
    return text;
}

void ProgressLine::Show(std::size_t done, std::size_t total, std::string_view name) {
    if (!shown_) {
        return;
    }
    const Clock::time_point now = now_();
    if (drawnAt_ && now - *drawnAt_ < kRedrawEvery) {
        return;
    }
    drawnAt_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double perSecond = seconds > 0.5 ? static_cast<double>(done) / seconds : 0;
    // Said to be there before it is: an interrupt that comes as the line is
    // written finds it to erase.
    lineColumns = columns_;
    lineDrawn = true;
    drawn_ = true;
    err_ << EraseText(columns_) << Text(done, total, perSecond, name, columns_) << std::flush;
}

void ProgressLine::Erase() {
    if (drawn_) {
        // Said to be gone only once it is.
        err_ << EraseText(columns_) << std::flush;
        drawn_ = false;
        lineDrawn = false;
    }
}

void EraseProgressAfterInterrupt() {
    if (lineDrawn.exchange(false)) {
#ifdef _WIN32
        // Spaces over the line, as EraseText writes them, from no memory of
        // the heap's.
        static char spaces[kMostColumns + 1];
        const std::size_t columns =
            std::min<std::size_t>(std::max<std::size_t>(lineColumns, 2), kMostColumns);
        spaces[0] = '\r';
        for (std::size_t i = 1; i < columns; ++i) {
            spaces[i] = ' ';
        }
        spaces[columns] = '\r';
        _write(2, spaces, static_cast<unsigned>(columns + 1));
#else
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kErase.data(), kErase.size());
#endif
    }
}

namespace {

void EraseAndEnd(int signal) {
    EraseProgressAfterInterrupt();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void EraseProgressOnInterrupt() {
#ifdef _WIN32
    std::signal(SIGINT, EraseAndEnd);
    std::signal(SIGTERM, EraseAndEnd);
#else
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal the program was started to ignore stays ignored.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = EraseAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
#endif
}

std::size_t TerminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
#else
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    return 80;
}

} // namespace quorvel::cli
