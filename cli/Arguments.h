#pragma once

#include "CommandLine.h"
#include "ProgressLine.h"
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
    // Instead of the files' records, a summary of the set.
    bool summary = false;
    // Instead of the files' records, the events rounding to it moves.
    std::optional<std::int32_t> movesAt;
    // With it, what may move: as quorvel-rescale --only, a move of anything
    // else refuses the file.
    std::optional<MoveChoice> movesOnly;
    std::vector<std::string> paths;
    // A list of more paths, one a line (or NUL-separated), "-" for standard
    // input: past the length a command line may take.
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    ProgressMode progress = ProgressMode::Auto;
};

// The paths of a list as --files-from reads one: one a line (a line's CR
// before its LF dropped), or separated by NUL; empty entries left out.
std::vector<std::string> ListedPaths(std::string_view list, bool nulSeparated);

struct ParsedArguments {
    Request request = Request::Run;
    Options options;
    std::string error; // for UsageError
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

std::string UsageText();

} // namespace quorvel::cli
