#pragma once

#include "GridComparison.h"
#include "RescaleFile.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// What saving the compared file at another resolution asks of a face (the
// presenter saves: ComparisonPresenter::SaveAt). UTF-8.
namespace quorvel::window {

// A question's answer: given at once, by a face whose dialogs wait for it;
// or later, by a face that asks and hears back after (the page): the
// presenter is then told (ComparisonPresenter::RoundingAnswered).
enum class Reply { Yes, No, Later };

// How a face's busy work ended: to its end, or by running out of memory
// (on a file too large for the machine), or by another failure. A face never
// lets the work's failure out of its event handler: it says how it ended.
enum class BusyEnd { Done, OutOfMemory, Failed };

// How work that threw failure ended; Done for none.
BusyEnd EndOf(const std::exception_ptr& failure);
// Runs work here, and says how it ended.
BusyEnd RunCaught(const std::function<void()>& work);

// What saving asks of the user and of the toolkit.
class SaveQuestions {
public:
    virtual ~SaveQuestions() = default;

    // Whether to write a file whose events move; question says what it costs.
    virtual Reply ConfirmRounding(std::string_view question) = 0;
    // The file to write, from a save dialog that starts at suggested (a path
    // in the input's folder), which asks itself before replacing a file;
    // nothing when the user cancelled.
    virtual std::optional<std::string> AskOutputPath(std::string_view suggested) = 0;
    // The busy cursor, while the file is read and written.
    virtual void SetBusy(bool busy) = 0;
    // Runs work, which reads or writes the file, and returns once it is done,
    // with how it ended. A window runs it off its own thread, under the busy
    // cursor, repainting and taking no input meanwhile, so that a large
    // file's seconds neither freeze it nor let a second save start; by
    // default it runs here, under the busy cursor.
    virtual BusyEnd RunBusy(const std::function<void()>& work) {
        SetBusy(true);
        const BusyEnd end = RunCaught(work);
        SetBusy(false);
        return end;
    }

protected:
    SaveQuestions() = default;
    SaveQuestions(const SaveQuestions&) = default;
    SaveQuestions& operator=(const SaveQuestions&) = default;
};

// Starts work on a thread of its own, for a face's RunBusy: what it throws is
// kept in failure, and over() runs on that thread once it is done, to wake
// the window's loop. Throws std::system_error when no thread can be had.
std::thread StartBusyWork(const std::function<void()>& work, std::exception_ptr& failure,
                          std::function<void()> over);

} // namespace quorvel::window
