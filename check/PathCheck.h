#pragma once

#include "CheckOutcome.h"
#include "DisplayTexts.h"
#include "FileLoading.h"
#include "ResolutionCheck.h"
#include "SilentWindow.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quorvel {

// The window for a check of the file at path (UTF-8), with the file
// selected in its directory; nothing for "dir/", which names no file to
// select.
inline std::optional<SilentWindow> WindowSelecting(const std::string& path) {
    const std::filesystem::path given = PathFromUtf8(path);
    if (!given.has_filename()) {
        return std::nullopt;
    }
    const std::filesystem::path directory = given.has_parent_path() ? given.parent_path() : ".";
    return SilentWindow(Utf8FromPath(directory), Utf8FromPath(given.filename()));
}

// The outcome of a check that found no file to check.
inline CheckOutcome NoFileOutcome() {
    CheckOutcome outcome;
    outcome.failureKind = CheckFailureKind::NoFile;
    return outcome;
}

// A fresh check of the file at path (UTF-8), as if it were selected in its
// directory: nothing carries over from the files checked before it. The
// observers watch it, a grid (when given) counts it, and `then` reads the
// check before it ends.
template <class Then>
CheckOutcome CheckPath(const std::string& path, std::span<WalkObserver* const> observers,
                       ResolutionGrid* grid, Then then) {
    std::optional<SilentWindow> window = WindowSelecting(path);
    if (!window) {
        return NoFileOutcome();
    }
    ResolutionCheck check(*window);
    for (WalkObserver* observer : observers) {
        check.AddObserver(*observer);
    }
    if (grid != nullptr) {
        check.AddObserver(*grid);
    }
    check.StartCalc();
    then(check);
    return check.Outcome();
}

} // namespace quorvel
