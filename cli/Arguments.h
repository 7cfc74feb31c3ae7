#pragma once

#include <string>
#include <vector>

namespace quorvel::cli {

enum class Format { Text, Tsv, Json };

struct Options {
    Format format = Format::Text;
    bool recursive = false;
    bool explain = false;
    std::vector<std::string> paths;
};

enum class Request { Check, Help, Version, UsageError };

struct ParsedArguments {
    Request request = Request::Check;
    Options options;
    std::string error; // for UsageError
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

extern const char* const kUsage;

} // namespace quorvel::cli
