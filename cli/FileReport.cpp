#include "FileReport.h"

#include "DisplayTexts.h"
#include "FileCheck.h"
#include "FileLoading.h"
#include "GridCosts.h"

namespace quorvel::cli {

FileReport CheckFile(const std::string& path, const ReportDetails& details) {
    FileReport report;
    report.path = path;
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    FileCheck check;
    if (details.steps) {
        check.AddObserver(recorder);
    }
    // The grid reads the meters too, which the steps' places need.
    if (details.grid || details.withinMs || details.steps) {
        check.AddObserver(grid);
    }
    report.outcome = check.CheckPath(PathFromUtf8(path));
    if (details.grid || details.withinMs) {
        report.grid = RowsAsRescaled(check, details.targets);
    }
    if (details.withinMs && report.outcome.completed) {
        report.recommended = RecommendedResolution(report.grid, *details.withinMs);
    }
    report.meters = grid.Meters();
    report.steps = recorder.Steps();
    return report;
}

std::string FailureMessage(const FileReport& report) {
    return report.unlistedFolder ? std::string(kUnlistedFolderText) : FailureText(report.outcome);
}

} // namespace quorvel::cli
