#pragma once

#include "ReportFormats.h"

#include <string>
#include <vector>

namespace quorvel::cli {

struct Options {
    const ReportFormat* format = &Formats().front();
    bool recursive = false;
    ReportDetails details;
    std::vector<std::string> paths;
};

enum class Request { Check, Help, Version, UsageError };

struct ParsedArguments {
    Request request = Request::Check;
    Options options;
    std::string error; // for UsageError
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

std::string UsageText();

} // namespace quorvel::cli
