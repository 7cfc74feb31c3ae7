#include "FileReport.h"

#include "DisplayTexts.h"
#include "PathCheck.h"

namespace quorvel::cli {

FileReport CheckFile(const std::string& path, ReportDetails details) {
    FileReport report;
    report.path = path;
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    std::vector<WalkObserver*> observers;
    if (details.steps) {
        observers.push_back(&recorder);
    }
    ResolutionGrid* const counted = details.grid ? &grid : nullptr;
    report.outcome = CheckPath(path, observers, counted, [&](const ResolutionCheck& check) {
        report.grid = check.GridRows();
    });
    report.steps = recorder.Steps();
    return report;
}

std::string FailureMessage(const FileReport& report) {
    return report.unlistedFolder ? std::string(kUnlistedFolderText) : FailureText(report.outcome);
}

} // namespace quorvel::cli
