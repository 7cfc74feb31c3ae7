#pragma once

#include "CheckOutcome.h"
#include "DivisorSteps.h"
#include "MeterMap.h"
#include "ResolutionGrid.h"

#include <optional>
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
    std::vector<GridRow> grid;      // with --grid or --within, and the file checked
    // The file's meters, to tell a tick as a bar and a beat (with any detail).
    MeterMap meters;
    // The coarsest row within the tolerance, with --within.
    std::optional<std::int32_t> recommended;
};

// Which details a report carries besides the outcome.
struct ReportDetails {
    bool steps = false;
    bool grid = false;
    // Resolutions the grid lists besides the divisors and the common ones.
    std::vector<std::int32_t> targets;
    // The largest error the recommended resolution may make, in milliseconds.
    std::optional<double> withinMs;
};

// Checks path with a check of its own, so that nothing carries over from the
// files checked before it.
FileReport CheckFile(const std::string& path, const ReportDetails& details);

// Whether the file was checked, and what its line says when it was not.
inline bool Checked(const FileReport& report) {
    return !report.unlistedFolder && report.outcome.completed;
}
std::string FailureMessage(const FileReport& report);

} // namespace quorvel::cli
