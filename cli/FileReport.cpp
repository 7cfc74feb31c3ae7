#include "FileReport.h"

#include "DisplayTexts.h"
#include "FileLoading.h"
#include "ResolutionCheck.h"
#include "SilentWindow.h"

#include <filesystem>
#include <span>

namespace quorvel::cli {

namespace {

// A fresh check of the file at path, as if it were selected in its directory:
// nothing carries over from the files checked before it. The observers watch
// it, and `then` reads the check before it ends.
template <class Then>
CheckOutcome CheckPath(const std::string& path, std::span<WalkObserver* const> observers,
                       Then then) {
    const std::filesystem::path given = PathFromUtf8(path);
    if (!given.has_filename()) {
        // "dir/" naming no directory: there is no file name to select.
        CheckOutcome outcome;
        outcome.failure = std::string(kNoFileText);
        return outcome;
    }
    const std::filesystem::path directory = given.has_parent_path() ? given.parent_path() : ".";
    SilentWindow window(Utf8FromPath(directory), Utf8FromPath(given.filename()));
    ResolutionCheck check(window);
    for (WalkObserver* observer : observers) {
        check.AddObserver(*observer);
    }
    check.StartCalc();
    then(check);
    return check.Outcome();
}

} // namespace

FileReport CheckFile(const std::string& path, ReportDetails details) {
    FileReport report;
    report.path = path;
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    std::vector<WalkObserver*> observers;
    if (details.steps) {
        observers.push_back(&recorder);
    }
    if (details.grid) {
        observers.push_back(&grid);
    }
    report.outcome = CheckPath(path, observers, [](const ResolutionCheck&) {});
    report.steps = recorder.Steps();
    if (details.grid && report.outcome.completed) {
        report.grid = grid.Rows();
    }
    return report;
}

LoadedFile CheckAndLoadFile(const std::string& path) {
    LoadedFile loaded;
    loaded.outcome = CheckPath(path, {}, [&](ResolutionCheck& check) {
        if (check.Outcome().completed) {
            loaded.image = check.TakeImage();
        }
    });
    return loaded;
}

} // namespace quorvel::cli
