#pragma once

#include "RescalePlan.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// What a command line asks a program for.
enum class Request { Run, Help, Version, UsageError };

// A command line as every program of the project reads it: operands in
// order, "--" ending the options, --help (-h, and /? on Windows) and
// --version wherever they stand, and the first option the program does not
// know refused.
struct CommandLine {
    Request request = Request::Run;
    std::vector<std::string> operands;
    std::string error; // for UsageError
};

// Reads the program's own option at arguments[i], moving i past a value it
// takes: nothing when the program has no such option, an empty text when it
// took it, or the text of the usage error it makes.
using OptionReader = std::function<std::optional<std::string>(
    const std::vector<std::string>& arguments, std::size_t& i)>;

// Checks a whole command line that asks to run, once every option is read:
// the text of the usage error it makes, or nothing.
using WholeLineCheck = std::function<std::optional<std::string>(const CommandLine& line)>;

// Short options may be combined, as Unix programs take them: "-rj2" is
// "-r -j 2", "-ro DIR" is "-r -o DIR"; valueTaking names the short options
// that take a value (the rest of the group, or the next argument).
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const OptionReader& readOption, const WholeLineCheck& checkWhole,
                            std::string_view valueTaking = "");

// The arguments with each group of short options split into one option an
// argument, as ReadCommandLine reads them.
std::vector<std::string> SplitShortOptions(const std::vector<std::string>& arguments,
                                           std::string_view valueTaking);

// A resolution as a tick division holds one: 1 to 32767, digits only.
std::optional<std::int32_t> ResolutionArgument(std::string_view text);

// What --only names, a comma list of track:N (N from 1) and kinds of event:
// notes (their starts and ends), note-ends, pedal, controllers, pitch-bend,
// channel-other, tempo-meter, meta-other, end-of-track, sysex, or a kind's
// own name (note-start, controller). Nothing for a list it cannot read.
std::optional<MoveChoice> MoveChoiceArgument(std::string_view text);

// The value of an option at all[i], given as "--name=VALUE" or as the next
// argument: nothing when the argument is not that option, an empty optional
// when its value is missing.
std::optional<std::optional<std::string>> OptionValue(const std::vector<std::string>& all,
                                                      std::size_t& i, std::string_view name,
                                                      std::string_view shortName = {});

// The most files a program works on at once.
inline constexpr unsigned kMostJobs = 256;

// -j N, -jN, --jobs N or --jobs=N at all[i], moving i past N: nothing when it
// is none of those; 0 when N is missing or not from 1 to kMostJobs.
std::optional<unsigned> JobsOption(const std::vector<std::string>& all, std::size_t& i);

// How many cores this process may run on, at least 1.
unsigned UsableCores();

// A program's exit status once its output is flushed: a write that failed
// (a full disk, a closed pipe the program outlived) is a failure, said on
// err, whatever the work itself came to.
int StatusAfterOutput(std::ostream& out, std::ostream& err, std::string_view program, int status);

} // namespace quorvel::cli
