#pragma once

#include "DivisorSteps.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::cli {

// What one check of one file showed, as the window would have shown it on a
// fresh start, plus the numbers behind the texts.
struct FileReport {
    std::string path;
    std::array<std::string, 4> lines;
    bool ok = false;
    std::optional<std::int32_t> division;
    std::optional<std::int32_t> divisor;
    std::optional<std::int32_t> optimal;
    std::optional<std::int32_t> tracks;
    std::vector<DivisorStep> steps;
};

// Checks path with a check of its own, so that nothing carries over from the
// files checked before it.
FileReport CheckFile(const std::string& path, bool explain);

} // namespace quorvel::cli
