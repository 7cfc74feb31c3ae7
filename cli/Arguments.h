#pragma once

#include "CommandLine.h"
#include "ReportFormats.h"

#include <string>
#include <vector>

namespace quorvel::cli {

struct Options {
    const ReportFormat* format = &Formats().front();
    bool recursive = false;
    // Files checked at once: every core unless -j says otherwise.
    unsigned jobs = 1;
    ReportDetails details;
    // After the files, one resolution for all of them.
    bool common = false;
    // Instead of the files' records, the events rounding to it moves.
    std::optional<std::int32_t> movesAt;
    std::vector<std::string> paths;
};

struct ParsedArguments {
    Request request = Request::Run;
    Options options;
    std::string error; // for UsageError
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

std::string UsageText();

} // namespace quorvel::cli
