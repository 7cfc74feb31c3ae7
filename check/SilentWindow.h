#pragma once

#include "CheckWindow.h"

#include <string>
#include <utility>

namespace quorvel {

// The window for a check whose outcome is all that is read: at most one file
// "selected" in its directory, and nothing to show, beep or wait for.
class SilentWindow : public CheckWindow {
public:
    SilentWindow() = default;
    SilentWindow(std::string directory, std::string name)
        : directory_(std::move(directory)), name_(std::move(name)) {}

    std::string FileListDirectory() const override { return directory_; }
    std::string SelectedFileName() const override { return name_; }
    void SetDisplayLine(int /*line*/, std::string_view /*text*/) override {}
    void Beep() override {}
    void ProcessPendingEvents() override {}

private:
    std::string directory_;
    std::string name_;
};

} // namespace quorvel
