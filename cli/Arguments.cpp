#include "Arguments.h"

namespace quorvel::cli {

const char* const kUsage =
    "usage: quorvel-check [--tsv | --json] [--explain] [-r] PATH...\n"
    "Checks Standard MIDI Files: the division, the greatest common divisor of the\n"
    "division and every delta time, and their quotient, the optimal resolution.\n"
    "A directory contributes its *.mid files (any letter case, hidden ones left out).\n"
    "\n"
    "  --tsv            tab-separated rows under a header row\n"
    "  --json           one JSON object per line\n"
    "  --explain        list the delta times that brought the divisor down\n"
    "  -r, --recursive  descend into subdirectories\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 when every file was checked, 1 when any file failed, 2 for\n"
    "a usage error.\n";

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.empty() || argument.front() != '-') {
            parsed.options.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            parsed.request = Request::Help;
            return parsed;
        } else if (argument == "--version") {
            parsed.request = Request::Version;
            return parsed;
        } else if (argument == "--tsv") {
            parsed.options.format = Format::Tsv;
        } else if (argument == "--json") {
            parsed.options.format = Format::Json;
        } else if (argument == "--explain") {
            parsed.options.explain = true;
        } else if (argument == "-r" || argument == "--recursive") {
            parsed.options.recursive = true;
        } else {
            parsed.request = Request::UsageError;
            parsed.error = "unknown option: " + argument;
            return parsed;
        }
    }
    if (parsed.options.paths.empty()) {
        parsed.request = Request::UsageError;
        parsed.error = "no file or directory given";
    }
    return parsed;
}

} // namespace quorvel::cli
