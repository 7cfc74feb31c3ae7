#pragma once

#include "CheckOutcome.h"
#include "DivisorSteps.h"

#include <string>
#include <vector>

namespace quorvel::cli {

// What one check of one file found.
struct FileReport {
    std::string path;
    CheckOutcome outcome;
    std::vector<DivisorStep> steps; // only when explained
};

// Checks path with a check of its own, so that nothing carries over from the
// files checked before it.
FileReport CheckFile(const std::string& path, bool explain);

} // namespace quorvel::cli
