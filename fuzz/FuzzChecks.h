#pragma once

#include "FakeWindow.h"
#include "ResolutionCheck.h"

#include <cstdlib>

namespace quorvel::fuzzing {

// What must hold after any check of any bytes; a violation aborts so that the
// fuzzer keeps the input.
inline void ExpectSoundOutcome(const testing::FakeWindow& window, const ResolutionCheck& check) {
    const bool succeeded = check.Completed();
    const bool resultShown = window.lines[1] != "分解能－";
    const AnalysisState& state = check.State();
    if (succeeded != resultShown || window.beeps > 1 || (succeeded && window.beeps != 0) ||
        check.IsRunning() ||
        (succeeded && state.CommonDiv > 0 && state.Resolution % state.CommonDiv != 0) ||
        state.CommonDiv < 0 || state.CurOffset < 0) {
        std::abort();
    }
}

} // namespace quorvel::fuzzing
