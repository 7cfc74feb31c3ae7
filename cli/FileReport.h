#pragma once

#include "CheckOutcome.h"
#include "DivisorSteps.h"
#include "ResolutionGrid.h"

#include <string>
#include <system_error>
#include <vector>

namespace quorvel::cli {

// What the line of a folder that could not be listed says.
inline constexpr std::string_view kUnlistedFolderText = "フォルダを読めません";

// What one check of one file found; or, for a folder that could not be
// listed, that it could not, and the system's reason.
struct FileReport {
    std::string path;
    CheckOutcome outcome;
    bool unlistedFolder = false;
    std::error_code reason;
    std::vector<DivisorStep> steps; // only when explained
    std::vector<GridRow> grid;      // only when asked for, and the file checked
};

// Which details a report carries besides the outcome.
struct ReportDetails {
    bool steps = false;
    bool grid = false;
};

// Checks path with a check of its own, so that nothing carries over from the
// files checked before it.
FileReport CheckFile(const std::string& path, ReportDetails details);

// Whether the file was checked, and what its line says when it was not.
inline bool Checked(const FileReport& report) {
    return !report.unlistedFolder && report.outcome.completed;
}
std::string FailureMessage(const FileReport& report);

} // namespace quorvel::cli
