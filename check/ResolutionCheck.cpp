#include "ResolutionCheck.h"

#include "DisplayTexts.h"
#include "Utf8Text.h"

#include <string>
#include <utility>

namespace quorvel {

// The window's side of a running check: the file's name as soon as it is
// found, and the progress after each track, with a pause for the window's
// events.
class ResolutionCheck::WindowProgress : public CheckProgress {
public:
    WindowProgress(ResolutionCheck& owner, std::string fileName)
        : owner_(owner), fileName_(std::move(fileName)) {}

    void FileFound() override {
        owner_.window_.SetDisplayLine(kFileNameLine, FileNameText(fileName_));
    }
    bool TrackWalked(std::int32_t track, std::int32_t count) override {
        owner_.window_.SetDisplayLine(kStatusLine, ProgressText(track, count));
        owner_.window_.ProcessPendingEvents();
        return !owner_.stopRequested_;
    }
    // Within a long track the window's events run too, and no line changes:
    // the progress line still counts whole tracks.
    bool PausesWithinTracks() const override { return true; }
    bool WithinTrack() override {
        owner_.window_.ProcessPendingEvents();
        return !owner_.stopRequested_;
    }

private:
    ResolutionCheck& owner_;
    std::string fileName_;
};

void ResolutionCheck::StartCalc() {
    if (check_.IsRunning()) {
        return;
    }
    const std::string fileName = window_.SelectedFileName();
    if (fileName.empty()) {
        return;
    }
    stopRequested_ = false;
    WindowProgress progress(*this, fileName);
    Show(check_.CheckPath(PathFromUtf8(ComposePath(window_.FileListDirectory(), fileName)),
                          progress));
}

void ResolutionCheck::CheckImage(FileImage image) {
    if (check_.IsRunning()) {
        return;
    }
    stopRequested_ = false;
    WindowProgress progress(*this, {});
    Show(check_.CheckBytes(std::move(image), progress));
}

void ResolutionCheck::Show(const CheckOutcome& outcome) {
    if (outcome.completed) {
        window_.SetDisplayLine(kResolutionLine, ResolutionText(*outcome.division));
        window_.SetDisplayLine(kOptimalResolutionLine,
                               OptimalResolutionText(*outcome.division, *outcome.divisor));
        return;
    }
    // A stopped check leaves the lines as they are, and says nothing.
    if (outcome.failureKind != CheckFailureKind::Stopped) {
        window_.SetDisplayLine(kStatusLine, FailureText(outcome));
        window_.Beep();
    }
}

} // namespace quorvel
