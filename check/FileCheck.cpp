/*
 * Checks a MIDI file from a path or from bytes in memory and records the result in outcome_. Both
 * ways in reset outcome_, turn away images of unusable size and move the rest into state_, whose
 * header is then read and whose tracks are walked in file order. The walk shares one cursor,
 * running status and common divisor across all tracks. The image stays in state_ afterwards, so
 * that grid rows can be worked out from a completed check.
 */
#include "FileCheck.h"

#include "ByteReaders.h"
#include "FileLoading.h"
#include "TrackWalk.h"
#include "Utf8Text.h"

namespace quorvel {

namespace {

constexpr std::int32_t kHeaderSize = 14;
// Just enough for the chunk identifier; an image of 4 to 13 bytes passes here and is refused in
// CalcOptDiv.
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

// Nothing to hear: the caller reads the outcome alone.
struct Unheard : CheckProgress {};

} // namespace

const CheckOutcome& FileCheck::CheckPath(const std::filesystem::path& path) {
    Unheard unheard;
    return CheckPath(path, unheard);
}

const CheckOutcome& FileCheck::CheckBytes(FileImage image) {
    Unheard unheard;
    return CheckBytes(std::move(image), unheard);
}

const CheckOutcome& FileCheck::CheckPath(const std::filesystem::path& path,
                                         CheckProgress& progress) {
    // A call made while a check runs, for instance from a progress callback, gets the outcome as
    // filled in so far; going on would replace the image under the walk.
    if (running_) {
        return outcome_;
    }
    const RunningScope scope(running_);
    outcome_ = {};
    outcome_.path = Utf8FromPath(path);
    if (!IsVisibleRegularFile(path)) {
        outcome_.failureKind = CheckFailureKind::NoFile;
        return outcome_;
    }
    outcome_.found = true;
    progress.FileFound();
    // Positions are signed 32-bit, so a larger file could not be walked.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(SystemPath(path), error);
    // If the size cannot be had, the read below decides, under the same limit.
    if (!error && size > static_cast<std::uintmax_t>(kMaxOffset)) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        outcome_.tooLarge = true;
        return outcome_;
    }
    auto image = ReadWholeFile(path, static_cast<std::uint64_t>(kMaxOffset));
    if (!image || image->size() < kMinFileSize) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        return outcome_;
    }
    state_.FileData = std::move(*image);
    CheckLoadedImage(progress);
    return outcome_;
}

const CheckOutcome& FileCheck::CheckBytes(FileImage image, CheckProgress& progress) {
    if (running_) {
        return outcome_;
    }
    const RunningScope scope(running_);
    outcome_ = {};
    outcome_.found = true;
    if (image.size() < kMinFileSize || image.size() > static_cast<std::size_t>(kMaxOffset)) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        return outcome_;
    }
    state_.FileData = std::move(image);
    CheckLoadedImage(progress);
    return outcome_;
}

// Gives no rows unless a grid is attached and the last check completed. If the grid's tempos were
// incomplete, a second check walks a copy of the image with the whole tempo map known from the
// start.
std::vector<GridRow> FileCheck::GridRows(std::span<const std::int32_t> targets) const {
    if (grid_ == nullptr || !outcome_.completed || !outcome_.division) {
        return {};
    }
    const std::vector<std::int32_t> listed = ListedResolutions(*outcome_.division, targets);
    if (grid_->TemposComplete()) {
        return grid_->Rows(listed);
    }
    FileCheck again;
    // Running status carries over between tracks and checks, so the second walk must start from
    // the same value to read the same events.
    again.state_.RunStatus = startRunStatus_;
    ResolutionGrid timed;
    timed.UseTempoMap(grid_->Tempos());
    again.AddObserver(timed);
    const CheckOutcome& second = again.CheckBytes(state_.FileData);
    if (!second.completed || second.divisor != outcome_.divisor) {
        return {};
    }
    return timed.Rows(listed);
}

void FileCheck::CheckLoadedImage(CheckProgress& progress) {
    if (ReturnLong(state_, 0) != kHeaderChunkId) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        return;
    }
    CalcOptDiv(progress);
}

void FileCheck::CalcOptDiv(CheckProgress& progress) {
    // The readers only ever set this flag, so one left by an earlier check must be cleared.
    state_.ReadFailed = false;
    // The header's length field is not read: tracks are expected right after
    // the 14 bytes of a standard header.
    if (!HasBytesAt(state_, 0, kHeaderSize)) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        return;
    }
    const std::int32_t trackCount = ReturnInteger(state_, 10);
    if (trackCount == 0) {
        outcome_.failureKind = CheckFailureKind::AbnormalFile;
        return;
    }
    state_.Resolution = ReturnInteger(state_, 12);
    state_.CurOffset = kHeaderSize;
    // Starting from the division keeps the result a divisor of it: 480 with delta times 120 and
    // 180 goes to 120, then 60, and the optimal resolution is 8.
    state_.CommonDiv = state_.Resolution;
    startRunStatus_ = state_.RunStatus;
    outcome_.division = state_.Resolution;
    outcome_.tracks = trackCount;
    for (WalkObserver* observer : observers_) {
        observer->OnCalculationStart(state_.FileData, state_.Resolution);
    }
    if (grid_ != nullptr) {
        grid_->OnCalculationStart(state_.FileData, state_.Resolution);
    }
    const std::function<bool()> pause = [&] { return progress.WithinTrack(); };
    const std::function<bool()>* pausing = progress.PausesWithinTracks() ? &pause : nullptr;
    for (std::int32_t track = 1; track <= trackCount; ++track) {
        const TrackWalk walked = AnalizeTrack(state_, observers_, grid_, pausing);
        if (walked == TrackWalk::Refused) {
            outcome_.refusedTrack = track;
            outcome_.refusedOffset = state_.CurOffset;
            outcome_.failureKind = CheckFailureKind::RefusedTrack;
            return;
        }
        if (walked == TrackWalk::Stopped) {
            outcome_.failureKind = CheckFailureKind::Stopped;
            return;
        }
        // Asked after the last track too, so a stop there still leaves the check incomplete.
        if (!progress.TrackWalked(track, trackCount)) {
            outcome_.failureKind = CheckFailureKind::Stopped;
            return;
        }
    }
    outcome_.completed = true;
    outcome_.divisor = state_.CommonDiv;
    // Reached only when every track was walked; after a refusal or a stop, observers get no
    // closing call.
    for (WalkObserver* observer : observers_) {
        observer->OnCalculationComplete();
    }
    if (grid_ != nullptr) {
        grid_->OnCalculationComplete();
    }
}

} // namespace quorvel
