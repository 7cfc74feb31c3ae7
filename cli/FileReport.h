#pragma once

#include "CheckOutcome.h"
#include "DivisorSteps.h"
#include "ResolutionGrid.h"

#include <string>
#include <vector>

namespace quorvel::cli {

// What one check of one file found.
struct FileReport {
    std::string path;
    CheckOutcome outcome;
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

} // namespace quorvel::cli
