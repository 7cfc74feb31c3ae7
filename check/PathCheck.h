#pragma once

#include "CheckOutcome.h"
#include "DisplayTexts.h"
#include "FileLoading.h"
#include "ResolutionCheck.h"
#include "SilentWindow.h"

#include <filesystem>
#include <span>
#include <string>

namespace quorvel {

// A fresh check of the file at path (UTF-8), as if it were selected in its
// directory: nothing carries over from the files checked before it. The
// observers watch it, a grid (when given) counts it, and `then` reads the
// check before it ends.
template <class Then>
CheckOutcome CheckPath(const std::string& path, std::span<WalkObserver* const> observers,
                       ResolutionGrid* grid, Then then) {
    const std::filesystem::path given = PathFromUtf8(path);
    if (!given.has_filename()) {
        // "dir/" naming no directory: there is no file name to select.
        CheckOutcome outcome;
        outcome.failureKind = CheckFailureKind::NoFile;
        return outcome;
    }
    const std::filesystem::path directory = given.has_parent_path() ? given.parent_path() : ".";
    SilentWindow window(Utf8FromPath(directory), Utf8FromPath(given.filename()));
    ResolutionCheck check(window);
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
