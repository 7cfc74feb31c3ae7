#pragma once

#include "AnalysisState.h"
#include "CheckOutcome.h"
#include "ResolutionGrid.h"
#include "WalkObserver.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace quorvel {

// What a caller hears while a check runs. Both have nothing to do by default.
class CheckProgress {
public:
    virtual ~CheckProgress() = default;

    // The file exists and is about to be read, which can take seconds.
    virtual void FileFound() {}
    // Track `track` of `count` was walked; false stops the check there.
    virtual bool TrackWalked(std::int32_t /*track*/, std::int32_t /*count*/) { return true; }
    // Whether a long track's walk pauses every so often (WithinTrack), for a
    // window that must keep answering while one track is walked; false
    // from WithinTrack stops the check there.
    virtual bool PausesWithinTracks() const { return false; }
    virtual bool WithinTrack() { return true; }

protected:
    CheckProgress() = default;
    CheckProgress(const CheckProgress&) = default;
    CheckProgress& operator=(const CheckProgress&) = default;
};

// The check itself, for any caller: a path or bytes in, the outcome out,
// with observers that watch the walk and a progress that hears of each
// track. It knows no window and writes no text.
//
// One FileCheck keeps its state from one check to the next, running status
// included, as the window's one record does; a caller that wants nothing
// carried over uses a FileCheck per file.
class FileCheck {
public:
    // Checks the file at path, used exactly as given. The outcome names it.
    const CheckOutcome& CheckPath(const std::filesystem::path& path, CheckProgress& progress);
    const CheckOutcome& CheckPath(const std::filesystem::path& path);

    // Checks bytes as if a file holding them had just been read: for callers
    // that have no file, and for the fuzz targets and benchmarks.
    const CheckOutcome& CheckBytes(FileImage image, CheckProgress& progress);
    const CheckOutcome& CheckBytes(FileImage image);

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
    // more with the finished map, from the same running status, so that the
    // milliseconds are true; none when that walk does not complete as the
    // first one did. One row for each of ListedResolutions(division, targets).
    std::vector<GridRow> GridRows(std::span<const std::int32_t> targets = {}) const;

    bool IsRunning() const { return running_; }
    const CheckOutcome& Outcome() const { return outcome_; }
    const AnalysisState& State() const { return state_; }

private:
    void CheckLoadedImage(CheckProgress& progress);
    void CalcOptDiv(CheckProgress& progress);

    AnalysisState state_;
    CheckOutcome outcome_;
    std::vector<WalkObserver*> observers_;
    ResolutionGrid* grid_ = nullptr;
    // The running status the last calculation started from, which a second
    // walk of the same image must start from too.
    std::uint8_t startRunStatus_ = 0;
    bool running_ = false;
};

} // namespace quorvel
