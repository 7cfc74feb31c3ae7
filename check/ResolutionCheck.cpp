#include "ResolutionCheck.h"

#include "ByteReaders.h"
#include "DisplayTexts.h"
#include "FileLoading.h"
#include "SilentWindow.h"
#include "TrackWalk.h"

#include <utility>

namespace quorvel {

namespace {

constexpr std::int32_t kHeaderSize = 14;
constexpr std::size_t kMinFileSize = 4;

// Marks a check as running for exactly as long as the scope lasts, on every
// path out of it.
class RunningScope {
public:
    explicit RunningScope(bool& running) : running_(running) { running_ = true; }
    ~RunningScope() { running_ = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    bool& running_;
};

} // namespace

ResolutionCheck::ResolutionCheck(CheckWindow& window) : window_(window) {}

void ResolutionCheck::StartCalc() {
    if (running_) {
        return;
    }
    const std::string fileName = window_.SelectedFileName();
    if (fileName.empty()) {
        return;
    }
    const RunningScope scope(running_);
    outcome_ = {};
    const auto path = PathFromUtf8(ComposePath(window_.FileListDirectory(), fileName));
    if (!IsVisibleRegularFile(path)) {
        Fail(CheckFailureKind::NoFile);
        return;
    }
    outcome_.found = true;
    window_.SetDisplayLine(kFileNameLine, FileNameText(fileName));
    // Positions are signed 32-bit, so a larger file could not be walked.
    auto image = ReadWholeFile(path, static_cast<std::uint64_t>(kMaxOffset));
    if (!image || image->size() < kMinFileSize) {
        Fail(CheckFailureKind::AbnormalFile);
        return;
    }
    state_.FileData = std::move(*image);
    CheckLoadedImage();
}

void ResolutionCheck::CheckImage(FileImage image) {
    if (running_) {
        return;
    }
    const RunningScope scope(running_);
    outcome_ = {};
    outcome_.found = true;
    if (image.size() < kMinFileSize || image.size() > static_cast<std::size_t>(kMaxOffset)) {
        Fail(CheckFailureKind::AbnormalFile);
        return;
    }
    state_.FileData = std::move(image);
    CheckLoadedImage();
}

std::vector<GridRow> ResolutionCheck::GridRows() const {
    if (grid_ == nullptr || !outcome_.completed) {
        return {};
    }
    if (grid_->TemposComplete()) {
        return grid_->Rows();
    }
    SilentWindow window;
    ResolutionCheck again(window);
    ResolutionGrid timed;
    timed.UseTempoMap(grid_->Tempos());
    again.AddObserver(timed);
    again.CheckImage(state_.FileData);
    return timed.Rows();
}

void ResolutionCheck::RequestStop() {
    if (running_) {
        stopRequested_ = true;
    }
}

void ResolutionCheck::CheckLoadedImage() {
    if (ReturnLong(state_, 0) != kHeaderChunkId) {
        Fail(CheckFailureKind::AbnormalFile);
        return;
    }
    CalcOptDiv();
}

void ResolutionCheck::CalcOptDiv() {
    stopRequested_ = false;
    state_.ReadFailed = false;
    // The header's length field is not read: tracks are expected right after
    // the 14 bytes of a standard header.
    if (!HasBytesAt(state_, 0, kHeaderSize)) {
        Fail(CheckFailureKind::AbnormalFile);
        return;
    }
    const std::int32_t trackCount = ReturnInteger(state_, 10);
    if (trackCount == 0) {
        Fail(CheckFailureKind::AbnormalFile);
        return;
    }
    state_.Resolution = ReturnInteger(state_, 12);
    state_.CurOffset = kHeaderSize;
    state_.CommonDiv = state_.Resolution;
    outcome_.division = state_.Resolution;
    outcome_.tracks = trackCount;
    for (WalkObserver* observer : observers_) {
        observer->OnCalculationStart(state_.FileData, state_.Resolution);
    }
    if (grid_ != nullptr) {
        grid_->OnCalculationStart(state_.FileData, state_.Resolution);
    }
    for (std::int32_t track = 1; track <= trackCount; ++track) {
        if (AnalizeTrack(state_, observers_, grid_) == 0) {
            outcome_.refusedTrack = track;
            outcome_.refusedOffset = state_.CurOffset;
            Fail(CheckFailureKind::RefusedTrack);
            return;
        }
        window_.SetDisplayLine(kStatusLine, ProgressText(track, trackCount));
        window_.ProcessPendingEvents();
        if (stopRequested_) {
            outcome_.failureKind = CheckFailureKind::Stopped;
            return;
        }
    }
    window_.SetDisplayLine(kResolutionLine, ResolutionText(state_.Resolution));
    window_.SetDisplayLine(kOptimalResolutionLine,
                           OptimalResolutionText(state_.Resolution, state_.CommonDiv));
    outcome_.completed = true;
    outcome_.divisor = state_.CommonDiv;
}

void ResolutionCheck::Fail(CheckFailureKind kind) {
    outcome_.failureKind = kind;
    window_.SetDisplayLine(kStatusLine, FailureText(outcome_));
    window_.Beep();
}

} // namespace quorvel
