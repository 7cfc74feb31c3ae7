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
    report.outcome = CheckPath(path, observers, counted, [](const ResolutionCheck&) {});
    report.steps = recorder.Steps();
    if (details.grid && report.outcome.completed) {
        if (!grid.TemposComplete()) {
            // A tempo track after the tracks it times: walk again with the
            // whole tempo map, so that the milliseconds are true.
            grid.UseTempoMap(grid.Tempos());
            report.outcome = CheckPath(path, {}, &grid, [](const ResolutionCheck&) {});
        }
        report.grid = grid.Rows();
    }
    return report;
}

std::string FailureMessage(const FileReport& report) {
    return report.unlistedFolder ? std::string(kUnlistedFolderText) : FailureText(report.outcome);
}

} // namespace quorvel::cli
