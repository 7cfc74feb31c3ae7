#pragma once

#include "AnalysisState.h"
#include "CheckWindow.h"
#include "DivisorSteps.h"

#include <cstdint>
#include <vector>

namespace quorvel {

// The check as the window runs it: find and load the chosen file, test its
// header, walk every track and write the outcome on the display lines.
// Failures end as texts on the status line with one beep; nothing throws.
class ResolutionCheck {
public:
    explicit ResolutionCheck(CheckWindow& window);

    // Checks the file selected in the window's file list. Ignored while a
    // check is already running (the window runs its events during a check,
    // so the user can ask for another one).
    void StartCalc();

    // Calculates over the image already loaded; the image must begin with
    // "MThd". Ignored while a check is running.
    void CalcOptDiv();

    // Replaces the image, as a load of a file would. Ignored while a check is
    // running.
    void LoadImage(std::vector<std::uint8_t> image);

    // Asks a running check to stop at its next pause, leaving the display
    // lines as they are; for a window that is closing mid-check.
    void RequestStop();

    // Whether the calculation records the delta times that shrink the
    // divisor; off unless asked for.
    void SetStepRecording(bool on) { recordSteps_ = on; }

    bool IsRunning() const { return running_; }
    const AnalysisState& State() const { return state_; }
    // True when the last check walked every track and wrote its result.
    bool Completed() const { return completed_; }
    // The last header's track count; 0 when the last check did not read one.
    std::int32_t TrackCount() const { return trackCount_; }
    // The steps of the last calculation, when recording was on.
    const std::vector<DivisorStep>& Steps() const { return recorder_.Steps(); }

private:
    void Calculate();
    void ForgetOutcome();
    void Fail(std::string_view text);

    CheckWindow& window_;
    AnalysisState state_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool recordSteps_ = false;
    bool completed_ = false;
    std::int32_t trackCount_ = 0;
    DivisorStepRecorder recorder_;
};

} // namespace quorvel
