#include "CommandLine.h"

#include <cerrno>
#include <system_error>

namespace quorvel::cli {

CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const OptionReader& readOption, const WholeLineCheck& checkWhole) {
    CommandLine line;
    const auto refuse = [&](std::string error) {
        line.request = Request::UsageError;
        line.error = std::move(error);
        return line;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
#ifdef _WIN32
        // What every Windows program answers with its help.
        if (!optionsEnded && argument == "/?") {
            line.request = Request::Help;
            return line;
        }
#endif
        if (optionsEnded || argument.empty() || argument.front() != '-') {
            line.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            line.request = Request::Help;
            return line;
        } else if (argument == "--version") {
            line.request = Request::Version;
            return line;
        } else if (const std::optional<std::string> read = readOption(arguments, i); !read) {
            return refuse("unknown option: " + argument);
        } else if (!read->empty()) {
            return refuse(*read);
        }
    }
    if (std::optional<std::string> error = checkWhole(line)) {
        return refuse(std::move(*error));
    }
    return line;
}

int StatusAfterOutput(std::ostream& out, std::ostream& err, std::string_view program, int status) {
    errno = 0;
    out.flush();
    if (out) {
        return status;
    }
    const int reason = errno;
    err << program << ": could not write the output"
        << (reason != 0 ? ": " + std::generic_category().message(reason) : std::string()) << '\n';
    return 1;
}

} // namespace quorvel::cli
