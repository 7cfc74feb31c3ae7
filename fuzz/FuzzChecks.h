#pragma once

#include "DisplayTexts.h"
#include "FakeWindow.h"
#include "ResolutionCheck.h"
#include "ResolutionGrid.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace quorvel::fuzzing {

// The plain greatest common divisor of the division and every delta time the
// walk met, to hold the check's own divisor against.
class PlainDivisorFold : public WalkObserver {
public:
    void OnCalculationStart(std::span<const std::uint8_t> /*image*/,
                            std::int32_t division) override {
        divisor_ = division;
    }
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& event) override { divisor_ = std::gcd(divisor_, event.delta); }
    std::int32_t Divisor() const { return divisor_; }

private:
    std::int32_t divisor_ = 0;
};

// A fresh check of image with its fold attached, and what must hold after
// it; a violation aborts so that the fuzzer keeps the input.
class CheckedImage {
public:
    CheckedImage() : grid(KeptGrid()) {
        check.AddObserver(fold);
        check.AddObserver(grid);
    }

    void ExpectSoundOutcome() const {
        const CheckOutcome& outcome = check.Outcome();
        const AnalysisState& state = check.State();
        const bool failed = outcome.failureKind != CheckFailureKind::None;
        bool sound = !check.IsRunning() && window.beeps == (failed ? 1 : 0) &&
                     outcome.completed == !failed &&
                     (!failed || window.lines[kStatusLine] == FailureText(outcome)) &&
                     state.CommonDiv >= 0 && state.CurOffset >= 0;
        if (outcome.completed) {
            sound = sound && *outcome.divisor == fold.Divisor() &&
                    window.lines[kOptimalResolutionLine] ==
                        OptimalResolutionText(*outcome.division, *outcome.divisor) &&
                    (!CountsQuarterNotes(*outcome.division) ||
                     CoarsestExactResolution() == outcome.Optimal());
        }
        if (!sound) {
            std::abort();
        }
    }

    // The smallest resolution whose grid holds every event. A division of 0
    // or of SMPTE frames has no candidates, though 0 ÷ 16 still has an
    // optimal resolution of 0.
    std::optional<std::int32_t> CoarsestExactResolution() const {
        for (const GridRow& row : grid.Rows()) {
            if (row.offGrid == 0) {
                return row.resolution;
            }
        }
        return std::nullopt;
    }

    testing::FakeWindow window;
    // A fresh check for every input: running status carries over between
    // files, and an input must reproduce on its own.
    ResolutionCheck check{window};
    PlainDivisorFold fold;
    ResolutionGrid& grid;

private:
    // One grid for every input: its counts for a large division take 2.6 MB,
    // and allocating that afresh under the sanitizers for every input cut the
    // fuzzer's rate a hundredfold. Each calculation starts it afresh anyway.
    static ResolutionGrid& KeptGrid() {
        static ResolutionGrid grid;
        return grid;
    }
};

} // namespace quorvel::fuzzing
