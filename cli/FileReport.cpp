#include "FileReport.h"

#include "DisplayTexts.h"
#include "FileCheck.h"
#include "FileLoading.h"

namespace quorvel::cli {

FileReport CheckFile(const std::string& path, ReportDetails details) {
    FileReport report;
    report.path = path;
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    FileCheck check;
    if (details.steps) {
        check.AddObserver(recorder);
    }
    if (details.grid) {
        check.AddObserver(grid);
    }
    report.outcome = check.CheckPath(PathFromUtf8(path));
    report.grid = check.GridRows();
    report.steps = recorder.Steps();
    return report;
}

std::string FailureMessage(const FileReport& report) {
    return report.unlistedFolder ? std::string(kUnlistedFolderText) : FailureText(report.outcome);
}

} // namespace quorvel::cli
