/*
 * Turns a program's arguments into operands and a request, and reads the values its options take.
 * Groups of short options are split first, then the arguments are walked once. One that is not
 * handled here goes to the caller's reader, which may move the index past a value. Reading ends
 * early at help, version or the first error, and only a line read to its end is checked as a
 * whole. The rest settles how many cores are usable and what exit status a failed write gives.
 */
#include "CommandLine.h"

#include <cctype>

#include "RescalePlan.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace quorvel::cli {

// A resolution as a tick division holds one: 1 to 32767, digits only.
std::optional<std::int32_t> ResolutionArgument(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "480" gives 480, "480x" stops at the x, and "32768" is
    // past the range. The empty test comes before front(), which needs a character.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > kLargestResolution || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// Takes one item off the front of the list at each turn and gives up the whole list at the first
// it cannot read. "notes,track:2" gives the kinds NoteStart and NoteEnd and the track 2.
std::optional<MoveChoice> MoveChoiceArgument(std::string_view text) {
    MoveChoice choice;
    // A kind named twice is held once, so "notes,note-start" still gives two kinds. Tracks are
    // kept as often as they are named.
    const auto add = [&](EventKind kind) {
        if (std::find(choice.kinds.begin(), choice.kinds.end(), kind) == choice.kinds.end()) {
            choice.kinds.push_back(kind);
        }
    };
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (comma != std::string_view::npos && text.empty()) {
            return std::nullopt; // a list that ends in a comma names nothing more
        }
        if (item.starts_with("track:")) {
            const std::string_view number = item.substr(6);
            std::int32_t track = 0;
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), track);
            if (number.empty() || error != std::errc{} || end != number.data() + number.size() ||
                track < 1 || number.front() == '+') {
                return std::nullopt;
            }
            choice.tracks.push_back(track);
            continue;
        }
        if (item == "notes") {
            add(EventKind::NoteStart);
            add(EventKind::NoteEnd);
            continue;
        }
        // Two plurals stand for a kind's own name; any other item must match KindName to the
        // letter.
        const std::string_view name = item == "note-ends"     ? "note-end"
                                      : item == "controllers" ? "controller"
                                                              : item;
        const auto kind = std::find_if(kAllEventKinds.begin(), kAllEventKinds.end(),
                                       [&](EventKind k) { return KindName(k) == name; });
        if (kind == kAllEventKinds.end()) {
            return std::nullopt;
        }
        add(*kind);
    }
    // Only an empty text gets here with nothing chosen, as each item read leaves a track or a kind
    // behind.
    if (choice.tracks.empty() && choice.kinds.empty()) {
        return std::nullopt;
    }
    return choice;
}

// The value of an option at all[i], given as "--name=VALUE" or as the next
// argument; nothing when the argument is not that option.
std::optional<std::optional<std::string>> OptionValue(const std::vector<std::string>& all,
                                                      std::size_t& i, std::string_view name,
                                                      std::string_view shortName) {
    const std::string& argument = all[i];
    const std::string joined = std::string(name) + "=";
    if (argument.starts_with(joined)) {
        // "--name=" with nothing after it gives the empty text as the value, which is not the same
        // as a missing value.
        return argument.substr(joined.size());
    }
    if (argument != name && (shortName.empty() || argument != shortName)) {
        return std::nullopt;
    }
    if (i + 1 >= all.size()) {
        // The outer optional says the option was met, the empty inner one that its value is
        // missing.
        return std::optional<std::string>();
    }
    // The next argument is taken whatever it looks like, and i is left on it so that the caller's
    // loop steps past it.
    return all[++i];
}

std::vector<std::string> SplitShortOptions(const std::vector<std::string>& arguments,
                                           std::string_view valueTaking) {
    std::vector<std::string> split;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // "-" and "-r" are too short to be groups, "--name" is a long option, and nothing after
        // "--" is split.
        const bool group = !optionsEnded && argument.size() > 2 && argument[0] == '-' &&
                           argument[1] != '-' &&
                           std::isalnum(static_cast<unsigned char>(argument[1])) != 0;
        optionsEnded = optionsEnded || argument == "--";
        if (!group) {
            split.push_back(argument);
            continue;
        }
        for (std::size_t k = 1; k < argument.size(); ++k) {
            split.push_back(std::string("-") + argument[k]);
            // What follows a value-taking letter is its value, even if it looks like more options:
            // with "j" in valueTaking, "-jr2" becomes "-j" and "r2". In "-rj" nothing is left
            // over, and the next argument serves as the value.
            if (valueTaking.find(argument[k]) != std::string_view::npos) {
                if (k + 1 < argument.size()) {
                    split.push_back(argument.substr(k + 1));
                }
                break;
            }
        }
    }
    return split;
}

CommandLine ReadCommandLine(const std::vector<std::string>& given, const OptionReader& readOption,
                            const WholeLineCheck& checkWhole, std::string_view valueTaking) {
    const std::vector<std::string> arguments = SplitShortOptions(given, valueTaking);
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
        // "-" alone is an operand: standard input, as Unix programs read it.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            line.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returning here skips whatever follows, and checkWhole too. An unknown option before
            // --help has already been refused, while one after it is not seen.
            line.request = Request::Help;
            return line;
        } else if (argument == "--version") {
            line.request = Request::Version;
            return line;
        } else if (const std::optional<std::string> read = readOption(arguments, i); !read) {
            // argument still names the option itself here, even if the reader has moved i.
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
    // Cleared so that an errno left by some earlier call is not given as the reason. If the flush
    // sets none, the message goes without one.
    errno = 0;
    out.flush();
    if (out) {
        return status;
    }
    const int reason = errno;
    err << program << ": could not write the output"
        << (reason != 0 ? ": " + std::generic_category().message(reason) : std::string()) << '\n';
    // Replaces whatever status the work came to, even 2.
    return 1;
}

// -j N, -jN, --jobs N or --jobs=N at arguments[i]: nothing when it is none of
// those; 0 when N is missing or not from 1 to kMostJobs.
std::optional<unsigned> JobsOption(const std::vector<std::string>& all, std::size_t& i) {
    const std::string& argument = all[i];
    std::string value;
    if (argument == "-j" || argument == "--jobs") {
        if (i + 1 >= all.size()) {
            return 0U;
        }
        value = all[++i];
    } else if (argument.starts_with("--jobs=")) {
        value = argument.substr(7);
    } else if (argument.starts_with("-j")) {
        value = argument.substr(2);
    } else {
        return std::nullopt;
    }
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    // A missing number, a sign, trailing text as in "8x", and 0 or 257 all end as 0, which cannot
    // be mistaken for a valid count.
    if (error != std::errc() || end != value.data() + value.size() || jobs < 1 ||
        jobs > kMostJobs) {
        return 0U;
    }
    return jobs;
}

unsigned UsableCores() {
    // The cores this process may run on, which a container, taskset or a
    // job object may have made fewer than the machine's: more threads than
    // those only take turns (a check of 10,038 files on 3 of 15 cores took
    // half as long again with 15 threads as with 3).
#if defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // Each set bit of the mask is one core, so a mask of 0xB counts 3. An empty mask falls through
    // to the count at the end.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
#elif defined(__linux__)
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&usable));
    }
#endif
    // hardware_concurrency may return 0 when it cannot tell, and callers are promised at least 1.
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace quorvel::cli
