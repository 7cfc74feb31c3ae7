#pragma once

#include "AnalysisState.h"
#include "CheckOutcome.h"
#include "CheckWindow.h"
#include "ResolutionGrid.h"
#include "WalkObserver.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

// The check as the window runs it: find and load the chosen file, test its
// header, walk every track and write the outcome on the display lines.
// Failures end as texts on the status line with one beep; nothing throws.
//
// The window runs its events during a check, so the user can ask for another
// one meanwhile: every entry below is ignored while a check runs.
class ResolutionCheck {
public:
    explicit ResolutionCheck(CheckWindow& window);

    // Checks the file selected in the window's file list.
    void StartCalc();

    // Checks bytes as if a file holding them had just been read: for callers
    // that have no file, and for the fuzz targets and benchmarks.
    void CheckImage(FileImage image);

    // Asks a running check to stop at its next pause, leaving the display
    // lines as they are; for a window that is closing mid-check.
    void RequestStop();

    // observer sees every calculation from now on; it must outlive the check.
    void AddObserver(WalkObserver& observer) { observers_.push_back(&observer); }
    // A grid counts every event: the first one added is called directly by
    // the walk, without a virtual call per event.
    void AddObserver(ResolutionGrid& grid) {
        if (grid_ == nullptr) {
            grid_ = &grid;
        } else {
            observers_.push_back(&grid);
        }
    }

    // Hands the loaded image to a caller that works on it further, such as a
    // rewrite; the check holds none afterwards.
    FileImage TakeImage() {
        FileImage image = std::move(state_.FileData);
        state_.FileData.clear();
        return image;
    }

    // The rows of the grid added (the first one), after a calculation that
    // completed. When its tempo map was stale (a Set Tempo event in a later
    // track for ticks an earlier track had passed), the image is walked once
    // more with the finished map, so that the milliseconds are true.
    std::vector<GridRow> GridRows() const;

    bool IsRunning() const { return running_; }
    const CheckOutcome& Outcome() const { return outcome_; }
    const AnalysisState& State() const { return state_; }

private:
    void CheckLoadedImage();
    void CalcOptDiv();
    void Fail(CheckFailureKind kind);

    CheckWindow& window_;
    AnalysisState state_;
    CheckOutcome outcome_;
    std::vector<WalkObserver*> observers_;
    ResolutionGrid* grid_ = nullptr;
    bool running_ = false;
    bool stopRequested_ = false;
};

} // namespace quorvel
