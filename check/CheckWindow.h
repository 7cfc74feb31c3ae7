#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Everything the check needs from the window that shows it, and nothing more.
// Texts are UTF-8.
class CheckWindow {
public:
    virtual ~CheckWindow() = default;

    // The directory the file list shows.
    virtual std::string FileListDirectory() const = 0;
    // The file list's selected name, empty when nothing is selected.
    virtual std::string SelectedFileName() const = 0;
    // Line 0 file name, 1 resolution, 2 optimal resolution, 3 status.
    virtual void SetDisplayLine(int line, std::string_view text) = 0;
    virtual void Beep() = 0;
    // Called once per walked track, and every megabyte within a long one, so
    // that progress shows and the window keeps answering during a long check.
    virtual void ProcessPendingEvents() = 0;

protected:
    CheckWindow() = default;
    CheckWindow(const CheckWindow&) = default;
    CheckWindow& operator=(const CheckWindow&) = default;
};

enum DisplayLine : int {
    kFileNameLine = 0,
    kResolutionLine = 1,
    kOptimalResolutionLine = 2,
    kStatusLine = 3,
};

} // namespace quorvel
