#include "WindowPresenter.h"

#include "DisplayTexts.h"
#include "FolderContents.h"
#include "Utf8Text.h"
#include "WindowTexts.h"

#include <algorithm>
#include <filesystem>

namespace quorvel::window {

namespace {

// The busy cursor for as long as the object lives, on every way out.
class Busy {
public:
    explicit Busy(WindowView& view) : view_(view) { view_.SetBusy(true); }
    ~Busy() { view_.SetBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    WindowView& view_;
};

} // namespace

WindowPresenter::WindowPresenter(WindowView& view) : view_(view) {
    check_.AddObserver(steps_);
    check_.AddObserver(tracks_);
    check_.AddObserver(grid_);
}

void WindowPresenter::Open() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // The process may start in a folder it cannot read: the root then.
    if (error || !MoveFolder(Utf8FromPath(current))) {
        const std::filesystem::path root = error ? std::filesystem::path("/") : current.root_path();
        view_.ShowFolder(FolderPathOf(Utf8FromPath(root)));
    }
}

bool WindowPresenter::MoveFolder(const std::string& folder) {
    if (!IsListableFolder(folder)) {
        return false;
    }
    view_.ShowFolder(FolderPathOf(folder));
    return true;
}

void WindowPresenter::DriveChosen() {
    if (!MoveFolder(view_.ChosenDrive())) {
        // A drive that cannot be read (no medium in it): stay on the folder
        // shown, and show its drive again.
        Beep();
        view_.ShowDriveOf(view_.Folder());
    }
}

void WindowPresenter::FolderChosen(const std::string& folder) {
    if (!MoveFolder(folder)) {
        // Gone or unreadable since it was listed: stay, and say so.
        Beep();
    }
}

void WindowPresenter::FolderChanged() {
    const std::string folder = view_.Folder();
    view_.ShowFilesOf(folder);
    view_.ShowDriveOf(folder);
}

void WindowPresenter::CheckRequested() {
    // A start from a pause of the running check: that check is the one to
    // finish, show and, when asked, close after. The busy cursor says why
    // nothing happens.
    if (check_.IsRunning()) {
        return;
    }
    {
        // A big file takes seconds to read and walk.
        const Busy busy(view_);
        // Each check shows its first track's progress, however soon it
        // follows the last one.
        pauseThrottle_ = {};
        // Composed as the check composes the path it reads.
        checkedPath_ = ComposePath(view_.FileListFolder(), view_.SelectedFile());
        check_.StartCalc();
    }
    const CheckOutcome& outcome = check_.Outcome();
    if (outcome.completed) {
        // From what was checked, not from what the list shows now: the user
        // may have moved the list during the check.
        // Costed when the comparison opens: a check alone waits for no
        // rescale's planner. The bytes are taken once the rows are counted,
        // which may walk them again.
        comparison_ = MakeUnreadComparison(check_.Check(), grid_);
        comparison_->tracks = tracks_.Tracks();
        comparison_->kinds = tracks_.File();
        comparison_->unread = std::make_shared<const FileImage>(check_.TakeImage());
        view_.OfferComparison(OptimalLineTip(steps_.Steps(), comparison_->meters,
                                             comparison_->division, tracks_.Tracks(),
                                             tracks_.File()));
    } else if (comparison_) {
        // Line 0 names the file that failed: a comparison of the one before
        // it would be taken for this one's, and saved under its name.
        comparison_.reset();
        view_.WithdrawComparison();
    }
    if (closeAfterCheck_) {
        closeAfterCheck_ = false;
        view_.Close();
    }
}

void WindowPresenter::VersionRequested() {
    view_.ShowVersionBox(kVersionBoxTitle, VersionBoxText());
}

void WindowPresenter::FileDropped(const std::string& path) {
    const std::filesystem::path dropped = PathFromUtf8(path);
    const std::string name = Utf8FromPath(dropped.filename());
    if (name.empty() || !MoveFolder(Utf8FromPath(dropped.parent_path())) ||
        !view_.SelectFile(name)) {
        // Not a "*.mid" file the list can show: nothing to check.
        Beep();
        return;
    }
    CheckRequested();
}

void WindowPresenter::FilesGiven(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    // Only a file the list would show moves the lists: anything else leaves
    // the window as it opened.
    // An empty argument has no absolute form: it names no file.
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::absolute(PathFromUtf8(paths.front()), error).lexically_normal();
    const std::string folder = Utf8FromPath(file.parent_path());
    const std::string name = Utf8FromPath(file.filename());
    const std::vector<std::string> shown = MidiFileNames(folder);
    const bool listed = paths.size() == 1 && !error && !name.empty() &&
                        std::find(shown.begin(), shown.end(), name) != shown.end();
    if (!listed || !MoveFolder(folder) || !view_.SelectFile(name)) {
        SetDisplayLine(kStatusLine, kNoFileText);
        Beep();
        return;
    }
    CheckRequested();
}

void WindowPresenter::ComparisonRequested() {
    if (check_.IsRunning()) {
        return;
    }
    if (!comparison_) {
        Beep(); // nothing checked, or the last check failed
        return;
    }
    {
        // The planner may take a pass over the file for several rows.
        const Busy busy(view_);
        ReadWritability(*comparison_);
    }
    view_.ShowComparison(*comparison_);
}

bool WindowPresenter::CloseRequested() {
    if (check_.IsRunning()) {
        check_.RequestStop();
        closeAfterCheck_ = true;
        return false;
    }
    return true;
}

std::string WindowPresenter::FileListDirectory() const { return view_.FileListFolder(); }

std::string WindowPresenter::SelectedFileName() const { return view_.SelectedFile(); }

void WindowPresenter::SetDisplayLine(int line, std::string_view text) {
    view_.SetLine(line, text);
    if (line == kFileNameLine) {
        view_.ShowFileNameTip(checkedPath_);
    }
}

void WindowPresenter::Beep() { view_.Beep(); }

void WindowPresenter::ProcessPendingEvents() {
    if (pauseThrottle_.Due()) {
        view_.RunPendingEvents();
    }
}

} // namespace quorvel::window
