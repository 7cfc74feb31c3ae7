#pragma once

#include "CheckOutcome.h"
#include "CheckWindow.h"
#include "FileCheck.h"
#include "ResolutionGrid.h"
#include "WalkObserver.h"

#include <vector>

namespace quorvel {

// The check as the window runs it: the file selected in the window's list,
// its progress and outcome written on the display lines, and the window's
// events run between tracks. Failures end as texts on the status line with
// one beep; nothing throws. The check itself is a FileCheck, which knows no
// window.
//
// The window runs its events during a check, so the user can ask for another
// one meanwhile: every entry below is ignored while a check runs.
class ResolutionCheck {
public:
    explicit ResolutionCheck(CheckWindow& window) : window_(window) {}

    // Checks the file selected in the window's file list.
    void StartCalc();

    // Checks bytes as if a file holding them had just been read.
    void CheckImage(FileImage image);

    // Asks a running check to stop at its next pause, leaving the display
    // lines as they are; for a window that is closing mid-check.
    void RequestStop() {
        if (check_.IsRunning()) {
            stopRequested_ = true;
        }
    }

    // observer sees every calculation from now on; it must outlive the check.
    void AddObserver(WalkObserver& observer) { check_.AddObserver(observer); }
    void AddObserver(ResolutionGrid& grid) { check_.AddObserver(grid); }

    std::vector<GridRow> GridRows() const { return check_.GridRows(); }
    // The check under the window's, for a caller that works on what it read.
    const FileCheck& Check() const { return check_; }
    // The loaded image, for a caller that works on it further.
    FileImage TakeImage() { return check_.TakeImage(); }
    bool IsRunning() const { return check_.IsRunning(); }
    const CheckOutcome& Outcome() const { return check_.Outcome(); }
    const AnalysisState& State() const { return check_.State(); }

private:
    class WindowProgress;
    void Show(const CheckOutcome& outcome);

    CheckWindow& window_;
    FileCheck check_;
    bool stopRequested_ = false;
};

} // namespace quorvel
