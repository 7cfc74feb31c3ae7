#pragma once

#include "CheckWindow.h"

#include <array>
#include <functional>
#include <string>

namespace quorvel::testing {

// Keeps the four display lines and counts beeps and pauses, as a window
// would show them.
class FakeWindow : public CheckWindow {
public:
    std::string directory;
    std::string selectedName;
    std::array<std::string, 4> lines{"ファイル名－", "分解能－", "最適分解能－", ""};
    int beeps = 0;
    int pauses = 0;
    // Runs inside each pause, as a user's click would during a check.
    std::function<void()> duringPause;
    // Runs after a line is set: line 0 is set between finding the file and
    // opening it, which is where a file can vanish.
    std::function<void(int)> afterSetLine;

    std::string FileListDirectory() const override { return directory; }
    std::string SelectedFileName() const override { return selectedName; }
    void SetDisplayLine(int line, std::string_view text) override {
        lines.at(static_cast<std::size_t>(line)) = std::string(text);
        if (afterSetLine) {
            afterSetLine(line);
        }
    }
    void Beep() override { ++beeps; }
    void ProcessPendingEvents() override {
        ++pauses;
        if (duringPause) {
            duringPause();
        }
    }
};

} // namespace quorvel::testing
