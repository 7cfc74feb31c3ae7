#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel::cli {

// --progress=auto (a line while standard error is a terminal), always, never.
enum class ProgressMode { Auto, Always, Never };
std::optional<ProgressMode> ProgressModeArgument(std::string_view text);

// One line on standard error that says how far a batch is: the files done of
// the files found, the rate, and the file whose record comes next. It fits
// the terminal's width (a long name loses its beginning), is drawn at most
// ten times a second, and is erased before each record (which may go to the
// same terminal), at the end and when the program is interrupted.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // columns: the terminal's width; now: the clock, for the tests.
    ProgressLine(std::ostream& err, bool shown, std::size_t columns,
                 Clock::time_point (*now)() = &Clock::now);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Shown() const { return shown_; }
    // Redraws the line, unless it was drawn less than a tenth of a second ago.
    void Show(std::size_t done, std::size_t total, std::string_view name);
    // Takes the line off the terminal, where it is drawn.
    void Erase();

    // The line's text for a width of columns: what Show draws after "\r".
    static std::string Text(std::size_t done, std::size_t total, double perSecond,
                            std::string_view name, std::size_t columns);

private:
    std::ostream& err_;
    const bool shown_;
    const std::size_t columns_;
    Clock::time_point (*now_)();
    Clock::time_point started_;
    std::optional<Clock::time_point> drawnAt_;
    bool drawn_ = false;
};

// Whether the progress line is shown: always, never, or where standard error
// is a terminal; never for a single file, which is done before it could say
// anything.
bool ProgressShown(ProgressMode mode, bool errIsTerminal, std::size_t files);

// For an interrupt: takes a line drawn now off standard error, with the only
// calls a signal handler may make. Called by the program's own handler.
void EraseProgressAfterInterrupt();

// Installs handlers that do that for Ctrl-C, SIGTERM and SIGHUP, then end the
// program as the signal would have: for a program with no other handler.
void EraseProgressOnInterrupt();

// The width of the terminal standard error is, in columns; 80 where it
// cannot be told.
std::size_t TerminalColumns();

} // namespace quorvel::cli
