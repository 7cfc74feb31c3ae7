#pragma once

#include "AnalysisState.h"
#include "RescaleRefusal.h"
#include "TickRewrite.h"
#include "WalkObserver.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <variant>

namespace quorvel {

// A rewrite made before the check had ended, at the resolution the user
// named, taking that resolution to be exact (RewriteExactly).
struct EarlyRewritten {
    std::int32_t resolution = 0;
    std::variant<Rewritten, RescaleRefusal> rewritten;
};

// The rewrite at a resolution the user named, started on another core as
// soon as the check has loaded the file, so that it runs beside the check's
// walk instead of after it. Until the check ends, nothing says whether the
// resolution is exact, so it is taken to be: where it is not, the rewrite
// stops at the first delta time that does not scale and hands its memory
// back. The check's outcome decides whether the rewrite is used or thrown
// away: it is used only where the rewrite after the check would have been
// made the same way. The optimal resolution is not guessed: the divisor may
// step down anywhere in the file, and a rewrite started again there, after
// a walk slowed by the rewrite beside it, took a 96 MiB file whose last
// delta time made a step 1.19 times as long.
//
// It reads the check's image, which stays as it is until the calculation
// ends; it is waited for before the check lets the image go, by Finish() or
// by its destructor, so it is declared after the check it observes. As an
// observer it makes the check's walk about a third slower, which the longer
// rewrite beside it hides; the check itself is left as it is (see the
// README's performance notes).
class EarlyRewrite : public WalkObserver {
public:
    // room, when valid, is the memory prepared for the rewrite.
    EarlyRewrite(std::int32_t resolution, std::future<FileImage>& room)
        : resolution_(resolution), room_(room) {}
    EarlyRewrite(const EarlyRewrite&) = delete;
    EarlyRewrite& operator=(const EarlyRewrite&) = delete;
    ~EarlyRewrite() override;

    void OnCalculationStart(std::span<const std::uint8_t> image, std::int32_t division) override;

    // What the rewrite made of the image, once it is done; nothing when it
    // did not start, found a delta time that does not scale, or is not
    // `wanted` (the check did not find the resolution exact), when it is
    // stopped rather than waited for. Then the memory it was given is handed
    // back into room.
    std::optional<EarlyRewritten> Finish(FileImage& room, bool wanted);

private:
    struct Attempt {
        std::optional<std::variant<Rewritten, RescaleRefusal>> rewritten;
        FileImage room; // when nothing was written
    };

    std::int32_t resolution_;
    std::future<FileImage>& room_;
    std::atomic<bool> stop_{false};
    std::future<Attempt> running_;
};

} // namespace quorvel
