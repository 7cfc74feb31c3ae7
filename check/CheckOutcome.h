#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// What went wrong in a check, for callers that must tell failures apart
// without reading the status line's text.
enum class CheckFailureKind {
    None,         // checked, or not started
    NoFile,       // nothing to read at the path
    AbnormalFile, // too short, no "MThd", or no tracks
    RefusedTrack, // a track chunk was refused: refusedTrack, refusedOffset
    Stopped,      // the window asked the check to stop
};

// What the last check found, for everyone who needs more than the display
// lines: the window's dialogs, the command-line tools, the tests.
struct CheckOutcome {
    // The file was there; line 0 names it.
    bool found = false;
    // Every track was walked; lines 1 and 2 show the result.
    bool completed = false;
    // From the header, once a track count other than 0 was read.
    std::optional<std::int32_t> division;
    std::optional<std::int32_t> tracks;
    // The common divisor, when completed.
    std::optional<std::int32_t> divisor;
    // What went wrong; DisplayTexts' FailureText says it in words.
    CheckFailureKind failureKind = CheckFailureKind::None;
    // The refused track (1-based) and the cursor where it was refused.
    std::int32_t refusedTrack = 0;
    std::int32_t refusedOffset = 0;
    // The path that was read (UTF-8), exactly as the check was given it:
    // whatever is made from the outcome later, a comparison or a save,
    // takes the file from here. Empty for bytes that came from no file.
    std::string path;
    // An abnormal file that holds 2 GiB or more: positions are signed 32-bit,
    // so it was never read.
    bool tooLarge = false;

    bool operator==(const CheckOutcome&) const = default;

    // The optimal resolution, division ÷ divisor; none unless completed, and
    // none for 0 ÷ 0.
    std::optional<std::int32_t> Optimal() const {
        if (!completed || !division || !divisor || *divisor == 0) {
            return std::nullopt;
        }
        return *division / *divisor;
    }
};

} // namespace quorvel
