#include "ResolutionCheck.h"

#include "ByteReaders.h"
#include "DisplayTexts.h"
#include "FileLoading.h"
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
    const RunningScope scope(running_);
    const std::string fileName = window_.SelectedFileName();
    if (fileName.empty()) {
        return;
    }
    ForgetOutcome();
    const auto path = PathFromUtf8(ComposePath(window_.FileListDirectory(), fileName));
    if (!IsVisibleRegularFile(path)) {
        Fail(kNoFileText);
        return;
    }
    window_.SetDisplayLine(kFileNameLine, FileNameText(fileName));
    // Positions are signed 32-bit, so a larger file could not be walked.
    auto image = ReadWholeFile(path, static_cast<std::uint64_t>(kMaxOffset));
    if (!image || image->size() < kMinFileSize) {
        Fail(kAbnormalFileText);
        return;
    }
    state_.FileData = std::move(*image);
    if (ReturnLong(state_, 0) != kHeaderChunkId) {
        Fail(kAbnormalFileText);
        return;
    }
    Calculate();
}

void ResolutionCheck::CalcOptDiv() {
    if (running_) {
        return;
    }
    const RunningScope scope(running_);
    Calculate();
}

void ResolutionCheck::LoadImage(std::vector<std::uint8_t> image) {
    if (!running_) {
        state_.FileData = std::move(image);
    }
}

void ResolutionCheck::RequestStop() {
    if (running_) {
        stopRequested_ = true;
    }
}

void ResolutionCheck::Calculate() {
    stopRequested_ = false;
    ForgetOutcome();
    state_.ReadFailed = false;
    // The header's length field is not read: tracks are expected right after
    // the 14 bytes of a standard header.
    if (!HasBytesAt(state_, 0, kHeaderSize)) {
        Fail(kAbnormalFileText);
        return;
    }
    const std::int32_t trackCount = ReturnInteger(state_, 10);
    if (trackCount == 0) {
        Fail(kAbnormalFileText);
        return;
    }
    trackCount_ = trackCount;
    state_.Resolution = ReturnInteger(state_, 12);
    state_.CurOffset = kHeaderSize;
    state_.CommonDiv = state_.Resolution;
    for (std::int32_t track = 1; track <= trackCount; ++track) {
        DivisorStepRecorder* recorder = nullptr;
        if (recordSteps_) {
            recorder = &recorder_;
            recorder->StartTrack(track);
        }
        if (AnalizeTrack(state_, recorder) == 0) {
            Fail(TrackRefusedText(track, state_.CurOffset));
            return;
        }
        window_.SetDisplayLine(kStatusLine, ProgressText(track, trackCount));
        window_.ProcessPendingEvents();
        if (stopRequested_) {
            return;
        }
    }
    window_.SetDisplayLine(kResolutionLine, ResolutionText(state_.Resolution));
    window_.SetDisplayLine(kOptimalResolutionLine,
                           OptimalResolutionText(state_.Resolution, state_.CommonDiv));
    completed_ = true;
}

void ResolutionCheck::ForgetOutcome() {
    completed_ = false;
    trackCount_ = 0;
    recorder_.Clear();
}

void ResolutionCheck::Fail(std::string_view text) {
    window_.SetDisplayLine(kStatusLine, text);
    window_.Beep();
}

} // namespace quorvel
