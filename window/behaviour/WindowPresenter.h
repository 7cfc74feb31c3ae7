#pragma once

#include "CheckWindow.h"
#include "DivisorSteps.h"
#include "GridComparison.h"
#include "PauseThrottle.h"
#include "ResolutionCheck.h"
#include "ResolutionGrid.h"
#include "TrackResolutions.h"
#include "WindowView.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::window {

// The window's behaviour, whatever draws it: what each thing the user does
// leads to, the chaining of the drive, folder and file lists, the check with
// its lines, beeps and busy cursor, and what waits while a check runs. A
// check runs inside the action that started it and runs the view's pending
// events between tracks, so any action may arrive during one.
class WindowPresenter : private CheckWindow {
public:
    explicit WindowPresenter(WindowView& view);

    // The lists at the process's current folder, as the window opens.
    void Open();

    // The drive list's chosen drive changed: the folder list moves to it.
    void DriveChosen();
    // A line of the folder list was chosen (double-click or Enter).
    void FolderChosen(const std::string& folder);
    // The folder list moved: the file list and the drive list follow.
    void FolderChanged();
    // The check button, Enter, or a double-click on a file.
    void CheckRequested();
    void VersionRequested();
    // A file dropped on the window: shown in its folder and checked.
    void FileDropped(const std::string& path);
    // Files named from outside (the command line): one "*.mid" file the list
    // would show is shown and checked; anything else is "no file".
    void FilesGiven(const std::vector<std::string>& paths);
    void ComparisonRequested();
    // The user closes the window. True when it may close now; during a check
    // the check is stopped and the window closes once it has.
    bool CloseRequested();

    bool CheckRunning() const { return check_.IsRunning(); }
    bool ComparisonOffered() const { return comparison_.has_value(); }

private:
    std::string FileListDirectory() const override;
    std::string SelectedFileName() const override;
    void SetDisplayLine(int line, std::string_view text) override;
    void Beep() override;
    void ProcessPendingEvents() override;

    // Moves the folder list, or beeps and stays when folder cannot be listed.
    bool MoveFolder(const std::string& folder);

    WindowView& view_;
    // The path of the file the running check reads, for line 0's tooltip.
    std::string checkedPath_;
    ResolutionCheck check_{*this};
    DivisorStepRecorder steps_;
    // Each track's own resolution and kinds of event, for what holds the file
    // back, and how its notes were put down, for the comparison's tracks
    // (a note start's tick held a note until the check ends).
    TrackResolutions tracks_{kDefaultToleranceMs};
    // Counted in every check, so that the comparison is there when asked for.
    ResolutionGrid grid_;
    // The comparison for the result lines 1 and 2 show, which are those of
    // the last check that completed: a failed check leaves them.
    std::optional<GridComparison> comparison_;
    PauseThrottle pauseThrottle_;
    // Set when the user closed the window during a check: it closes once the
    // check has stopped, so the check never runs on a window being torn down.
    bool closeAfterCheck_ = false;
};

} // namespace quorvel::window
