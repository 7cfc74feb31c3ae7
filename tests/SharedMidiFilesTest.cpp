// Replays a peer's suite of edge-case MIDI files when it sits beside the
// project (../shared/test-midi-files); the suite is not part of the
// repository, so without it the test is skipped.
#include "FakeWindow.h"
#include "ResolutionCheck.h"
#include "ResolutionGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace quorvel {
namespace {

const std::filesystem::path kSuite = QUORVEL_SHARED_MIDI_DIR;

struct Outcome {
    std::string optimalLine;
    std::string statusLine;
};

// A check of its own for one file, as if the program had just started.
struct FreshCheck {
    explicit FreshCheck(const std::filesystem::path& file) {
        window.directory = file.parent_path().string();
        window.selectedName = file.filename().string();
        check.AddObserver(grid);
        check.StartCalc();
    }
    testing::FakeWindow window;
    ResolutionCheck check{window};
    ResolutionGrid grid;
};

TEST(SharedMidiFilesTest, EveryFileEndsInAResultOrOneBeep) {
    if (!std::filesystem::is_directory(kSuite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << kSuite;
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
        if (entry.path().extension() != ".mid") {
            continue;
        }
        ++files;
        const FreshCheck fresh(entry.path());
        const CheckOutcome& outcome = fresh.check.Outcome();
        EXPECT_EQ(fresh.window.beeps, outcome.completed ? 0 : 1) << entry.path();
        if (outcome.completed && *outcome.division > 0) {
            // The coarsest resolution that moves no event is the check's answer.
            const std::vector<GridRow> rows = fresh.grid.Rows();
            const auto exact = std::find_if(rows.begin(), rows.end(),
                                            [](const GridRow& row) { return row.offGrid == 0; });
            ASSERT_NE(exact, rows.end()) << entry.path();
            EXPECT_EQ(exact->resolution, outcome.Optimal()) << entry.path();
        }
    }
    EXPECT_GT(files, 0);
}

TEST(SharedMidiFilesTest, KnownFilesGiveKnownOutcomes) {
    if (!std::filesystem::is_directory(kSuite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << kSuite;
    }
    const std::map<std::string, Outcome> expected{
        {"test-empty-file.mid", {"最適分解能－", "ファイルが異常です"}},
        {"test-not-a-midi-file.mid", {"最適分解能－", "ファイルが異常です"}},
        {"test-non-midi-track.mid", {"最適分解能－", "トラック番号 1が異常です (オフセット－0xE)"}},
        // Its only chunk claims one byte more than the file holds.
        {"test-corrupt-file-missing-byte.mid",
         {"最適分解能－", "トラック番号 1が異常です (オフセット－0x16)"}},
        {"test-corrupt-file-extra-byte.mid", {"最適分解能－96÷96＝1", "計算中－1/1"}},
        {"test-karaoke-kar.mid", {"最適分解能－100÷5＝20", "計算中－3/3"}},
        {"test-all-gm-sounds.mid", {"最適分解能－96÷48＝2", "計算中－1/1"}},
        {"test-rpn-00-00-pitch-bend-range.mid", {"最適分解能－96÷1＝96", "計算中－1/1"}},
        {"test-illegal-message-all.mid", {"最適分解能－96÷96＝1", "計算中－1/1"}},
        {"test-running-status-sysex.mid", {"最適分解能－96÷96＝1", "計算中－1/1"}},
        {"test-vlq-4-byte.mid", {"最適分解能－96÷96＝1", "計算中－1/1"}},
        {"test-2-tracks-type-1.mid", {"最適分解能－96÷96＝1", "計算中－2/2"}},
    };
    for (const auto& [name, outcome] : expected) {
        const FreshCheck fresh(kSuite / name);
        EXPECT_EQ(fresh.window.lines[2], outcome.optimalLine) << name;
        EXPECT_EQ(fresh.window.lines[3], outcome.statusLine) << name;
    }
}

} // namespace
} // namespace quorvel
