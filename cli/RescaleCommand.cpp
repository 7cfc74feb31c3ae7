#include "RescaleCommand.h"

#include "ReportFormats.h"

#include "CommandLine.h"
#include "InputFiles.h"
#include "OrderedJobs.h"
#include "ProgressLine.h"
#include "RescaleFile.h"
#include "RescaleTexts.h"
#include "Utf8Text.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <variant>

namespace quorvel::cli {

namespace {

constexpr std::string_view kProgram = "quorvel-rescale: ";

struct RescaleArguments {
    RescaleOptions rescale;
    std::optional<std::string> outputFolder; // -o DIR: many inputs into one folder
    bool recursive = false;
    bool json = false; // a JSON record on out for each input
    // Files written at once with -o DIR: every core unless -j says otherwise.
    unsigned jobs = 1;
    std::vector<std::string> paths;
    // With -o DIR, more inputs from a list (as quorvel-check takes one).
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    // With -o DIR, an output that exists is left as it is, and its input
    // skipped: a batch that was stopped goes on where it stopped.
    bool skipExisting = false;
    ProgressMode progress = ProgressMode::Auto;
    bool errIsTerminal = false;
};

struct ParsedRescale {
    Request request = Request::Run;
    RescaleArguments arguments;
    std::string error;
};

ParsedRescale ParseRescaleArguments(const std::vector<std::string>& arguments) {
    ParsedRescale parsed;
    RescaleArguments& options = parsed.arguments;
    options.jobs = UsableCores();
    const CommandLine line = ReadCommandLine(
        arguments,
        [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<std::string> {
            const std::string& argument = all[i];
            if (argument == "--force") {
                options.rescale.replace = true;
                return std::string();
            }
            if (argument == "--skip-existing") {
                options.skipExisting = true;
                return std::string();
            }
            if (const auto progress = OptionValue(all, i, "--progress")) {
                const auto mode = *progress ? ProgressModeArgument(**progress) : std::nullopt;
                if (!mode) {
                    return "--progress is auto, always or never";
                }
                options.progress = *mode;
                return std::string();
            }
            if (argument == "--round") {
                options.rescale.round = true;
                return std::string();
            }
            if (argument == "--keep-division") {
                options.rescale.keepDivision = true;
                return std::string();
            }
            if (argument == "--json") {
                options.json = true;
                return std::string();
            }
            if (const auto jobs = JobsOption(all, i)) {
                if (*jobs == 0) {
                    return "-j needs a number of files from 1 to " + std::to_string(kMostJobs);
                }
                options.jobs = *jobs;
                return std::string();
            }
            if (argument == "-r" || argument == "--recursive") {
                options.recursive = true;
                return std::string();
            }
            if (const auto list = OptionValue(all, i, "--files-from")) {
                if (!*list || (*list)->empty()) {
                    return "--files-from needs a file (- for standard input)";
                }
                options.filesFrom = **list;
                return std::string();
            }
            if (argument == "-0" || argument == "--null") {
                options.nulSeparated = true;
                return std::string();
            }
            if (const auto folder = OptionValue(all, i, "--output-dir", "-o")) {
                if (!*folder || (*folder)->empty()) {
                    return "-o needs a folder";
                }
                options.outputFolder = **folder;
                return std::string();
            }
            if (const auto value = OptionValue(all, i, "--only")) {
                if (!*value) {
                    return "--only needs what may move (track:N, notes, pedal, ...)";
                }
                options.rescale.only = MoveChoiceArgument(**value);
                if (!options.rescale.only) {
                    return "not a list of tracks and kinds of event: " + **value;
                }
                return std::string();
            }
            if (const auto value = OptionValue(all, i, "--to")) {
                if (!*value) {
                    return "--to needs a resolution";
                }
                options.rescale.resolution = ResolutionArgument(**value);
                if (!options.rescale.resolution) {
                    return "not a resolution from 1 to 32767: " + **value;
                }
                return std::string();
            }
            return std::nullopt;
        },
        [&](const CommandLine& whole) -> std::optional<std::string> {
            const std::vector<std::string>& paths = whole.operands;
            if (options.filesFrom && !options.outputFolder) {
                return "--files-from goes with -o DIR";
            }
            if (options.nulSeparated && !options.filesFrom) {
                return "-0 goes with --files-from";
            }
            if (options.outputFolder) {
                if (paths.empty() && !options.filesFrom) {
                    return "give the files or folders to write into " + *options.outputFolder;
                }
            } else if (options.recursive) {
                return "-r goes with -o DIR";
            } else if (paths.empty() || paths.size() > 2) {
                return "give the input file and the output file, or -o DIR and the input files";
            } else if (paths.size() == 2 && paths[1].empty()) {
                return "the output file's name is empty";
            }
            return std::nullopt;
        },
        "jo");
    parsed.request = line.request;
    parsed.error = line.error;
    options.paths = line.operands;
    return parsed;
}

// Where a run's lines go: the lines of files written on out, the others on
// err; with json, a record for every input on out besides.
struct Said {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
};

// Says so when input is a folder, which is there but is not a file to write
// again: "no file" would send the user looking for what exists.
bool RefusedAsFolder(const std::string& input, const std::optional<std::string>& output,
                     const Said& said) {
    std::error_code error;
    if (!std::filesystem::is_directory(SystemPath(PathFromUtf8(input)), error)) {
        return false;
    }
    const std::string reason = "the input is a folder; -o DIR writes the MIDI files in it";
    said.err << kProgram << TextField(input) << ": " << reason << '\n';
    if (said.json) {
        said.out << JsonFailed(input, output, "input-is-folder", reason);
    }
    return true;
}

// A refusal's line on err, and its record.
void SayRefused(const std::string& input, const std::optional<std::string>& output,
                const RescaleRefusal& refusal, const Said& said) {
    said.err << kProgram << TextField(output && IsOutputRefusal(refusal) ? *output : input) << ": "
             << RefusalText(refusal) << '\n';
    if (refusal.kind == RescaleRefusalKind::CheckFailed && refusal.check.tooLarge) {
        said.err << kProgram << TextField(input) << ": " << kTooLargeReason << '\n';
    }
    if (said.json) {
        said.out << JsonRefused(input, output, refusal);
    }
}

// One file: its line on out when written, on err when not. True when written.
bool RescaleOne(const std::string& input, const std::string& output, const RescaleOptions& options,
                const Said& said) {
    if (RefusedAsFolder(input, output, said)) {
        return false;
    }
    const RescaleResult result = RescaleFile(input, output, options);
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        SayRefused(input, output, *refusal, said);
        return false;
    }
    const auto& report = std::get<RescaleReport>(result);
    if (said.json) {
        said.out << JsonWritten(input, output, report);
    } else {
        said.out << TextField(output) << ": " << ReportText(report) << '\n';
    }
    return true;
}

// One file alone, as a file dropped on the program arrives: written beside
// itself as NAME-R.mid, R its optimal resolution unless --to says otherwise.
int RescaleBeside(const std::string& input, const RescaleOptions& options, const Said& said) {
    if (RefusedAsFolder(input, std::nullopt, said)) {
        return 1;
    }
    const RescaleResult planned = EstimateRescale(input, options);
    if (const auto* refusal = std::get_if<RescaleRefusal>(&planned)) {
        SayRefused(input, std::nullopt, *refusal, said);
        return 1;
    }
    // The resolution the name gives is the one written: named, so that the
    // rewrite starts beside the second check instead of after it, and so
    // that a file changed in between is refused rather than written at a
    // resolution its name does not give.
    RescaleOptions named = options;
    named.resolution = std::get<RescaleReport>(planned).resolution;
    const std::filesystem::path given = PathFromUtf8(input);
    const std::string name =
        SuggestedRescaleName(Utf8FromPath(given.filename()), *named.resolution);
    const std::string output = Utf8FromPath(given.parent_path() / PathFromUtf8(name));
    return RescaleOne(input, output, named, said) ? 0 : 1;
}

// Two inputs that would be written to one output, and that output.
struct Clash {
    std::string first;
    std::string second;
    std::string output;
};

// The output an input is written to in folder.
std::filesystem::path OutputIn(const std::filesystem::path& folder, const InputFile& input) {
    return folder / PathFromUtf8(input.relative);
}

// An output as the file system tells names apart: on Windows without regard
// to the letter case of ASCII letters.
std::string OutputKey(const std::filesystem::path& output) {
    std::string key = Utf8FromPath(output.lexically_normal());
#ifdef _WIN32
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
#endif
    return key;
}

// The first two inputs that would be written to one output: the second would
// replace the first, and a batch that loses a file must not start. The same
// file named twice is such a pair too: written once, its second write would
// find the first's output there, or, replacing, race it for the name.
std::optional<Clash> OutputClash(const std::vector<InputFile>& inputs,
                                 const std::filesystem::path& folder) {
    std::map<std::string, const InputFile*> written;
    for (const InputFile& input : inputs) {
        if (input.unlisted) {
            continue;
        }
        const std::filesystem::path output = OutputIn(folder, input);
        const auto [at, first] = written.emplace(OutputKey(output), &input);
        if (!first) {
            return Clash{at->second->path, input.path, Utf8FromPath(output)};
        }
    }
    return std::nullopt;
}

// Every input under its own name in the folder, keeping the subfolders a
// recursive listing found it in.
// One input's lines, made on a thread of its own and written in order.
struct FolderResult {
    std::string out;
    std::string err;
    bool written = false;
};

// One input written into folder under its own name, its lines kept.
FolderResult RescaleIntoFolderOne(const InputFile& input, const std::filesystem::path& folder,
                                  const RescaleArguments& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const Said said{out, err, arguments.json};
    FolderResult result;
    if (input.unlisted) {
        err << kProgram << TextField(input.path)
            << ": cannot list the folder: " << input.reason.message() << '\n';
        if (said.json) {
            out << JsonFailed(input.path, std::nullopt, "unlisted-folder", input.reason.message());
        }
    } else {
        const std::filesystem::path output = OutputIn(folder, input);
        std::error_code error;
        if (arguments.skipExisting && !arguments.rescale.replace &&
            std::filesystem::symlink_status(SystemPath(output), error).type() !=
                std::filesystem::file_type::not_found &&
            !error) {
            // Written by the run that stopped: not written again, and no
            // failure of this one.
            if (said.json) {
                out << "{\"record\":\"skipped\",\"input\":" << JsonString(input.path)
                    << ",\"output\":" << JsonString(Utf8FromPath(output))
                    << ",\"reason\":\"the output exists\"}\n";
            } else {
                out << TextField(Utf8FromPath(output)) << ": exists, skipped\n";
            }
            result.out = out.str();
            result.written = true;
            return result;
        }
        error.clear();
        // A folder is made only for a file that will be written in it: one
        // that does not exist yet is made once the file's rescale is known
        // not to be refused.
        if (!std::filesystem::is_directory(SystemPath(output.parent_path()), error)) {
            const RescaleResult planned = EstimateRescale(input.path, arguments.rescale);
            if (const auto* refusal = std::get_if<RescaleRefusal>(&planned)) {
                SayRefused(input.path, Utf8FromPath(output), *refusal, said);
                result.out = out.str();
                result.err = err.str();
                return result;
            }
        }
        error.clear();
        std::filesystem::create_directories(SystemPath(output.parent_path()), error);
        if (error) {
            err << kProgram << TextField(Utf8FromPath(output.parent_path()))
                << ": cannot make the folder: " << error.message() << '\n';
            if (said.json) {
                out << JsonFailed(input.path, Utf8FromPath(output), "cannot-make-folder",
                                  error.message());
            }
        } else {
            result.written = RescaleOne(input.path, Utf8FromPath(output), arguments.rescale, said);
        }
    }
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Every input under its own name in the folder, keeping the subfolders a
// recursive listing found it in; up to arguments.jobs files at once, their
// lines in the order of the inputs, as with one.
int RescaleIntoFolder(const RescaleArguments& arguments, const Said& said) {
    std::ostream& err = said.err;
    const std::filesystem::path folder = PathFromUtf8(*arguments.outputFolder);
    std::size_t skipped = 0;
    std::vector<std::string> paths = arguments.paths;
    if (arguments.filesFrom) {
        const auto listed = ReadListOfPaths(*arguments.filesFrom, arguments.nulSeparated);
        if (!listed) {
            err << kProgram << "cannot read the list " << TextField(*arguments.filesFrom) << "\n";
            return 2;
        }
        paths.insert(paths.end(), listed->begin(), listed->end());
    }
    const std::vector<InputFile> inputs = ExpandInputs(paths, arguments.recursive, &skipped);
    // Said once everything else is, whatever path the run ends by.
    struct SaidAtTheEnd {
        std::ostream& err;
        std::string text;
        ~SaidAtTheEnd() { err << text; }
    } const skippedLine{err, SkippedText(kProgram, skipped)};
    if (inputs.empty()) {
        err << kProgram << "no MIDI file found\n";
        return 1;
    }
    if (const auto clash = OutputClash(inputs, folder)) {
        err << kProgram << TextField(clash->first) << " and " << TextField(clash->second)
            << " would both be written to " << TextField(clash->output)
            << "; nothing was written\n";
        return 1;
    }
    bool allWritten = true;
    ProgressLine progress(err,
                          ProgressShown(arguments.progress, arguments.errIsTerminal, inputs.size()),
                          TerminalColumns());
    progress.Show(0, inputs.size(), inputs[0].path);
    RunInOrder<FolderResult>(
        inputs.size(), arguments.jobs,
        [&](std::size_t i) { return RescaleIntoFolderOne(inputs[i], folder, arguments); },
        [&](std::size_t i, const FolderResult& result) {
            allWritten = allWritten && result.written;
            progress.Erase();
            said.err << result.err;
            // Each line as soon as its file is written: an interrupted batch
            // has said every file it finished.
            said.out << result.out << std::flush;
            if (i + 1 < inputs.size()) {
                progress.Show(i + 1, inputs.size(), inputs[i + 1].path);
            }
            // Nothing more can be said: the rest would be written for no one.
            return static_cast<bool>(said.out);
        });
    return allWritten ? 0 : 1;
}

} // namespace

std::string RescaleUsageText() {
    return "usage: quorvel-rescale [--to R] [--round [--only WHAT]] [--force] [--json] IN OUT\n"
           "       quorvel-rescale [--to R] [--round [--only WHAT]] [--force] [--json] IN\n"
           "       quorvel-rescale [--to R] [--round [--only WHAT]] [--force] [--json] [-r]\n"
           "                       [-j N]\n"
           "                       -o DIR IN...\n"
           "Writes the Standard MIDI File IN to OUT at another resolution: the division\n"
           "becomes R and every event is put at its own time counted in ticks of R.\n"
           "Every byte other than the delta times is kept as it is (but a status byte\n"
           "written again where --round moves a note off past events it preceded). A\n"
           "resolution is exact when no event moves: any multiple of the file's\n"
           "optimal resolution.\n"
           "IN alone, as a file dropped on the program, is written beside itself as\n"
           "NAME-R.mid.\n"
           "\n"
           "  --to R           the resolution to write, 1 to 32767 (default: the optimal\n"
           "                   resolution); one that would move an event is refused\n"
           "                   without --round\n"
           "  --round          write any R, each event at the nearest tick of R; a note\n"
           "                   that had length keeps one tick by its note off alone, so\n"
           "                   that no event lands more than 1.5 ticks of R from its\n"
           "                   time; the line says how many events and notes (by their\n"
           "                   start) moved and the largest error, in ms and in ticks\n"
           "                   of the file's own division\n"
           "  --only WHAT      with --round, move only these events, a comma list of\n"
           "                   track:N and kinds: notes, note-ends, pedal, controllers,\n"
           "                   pitch-bend, channel-other, tempo-meter, meta-other,\n"
           "                   end-of-track, sysex (an event moves only if its track and\n"
           "                   its kind are listed, where tracks or kinds are); a file\n"
           "                   whose rounding would move any other event is refused\n"
           "                   (moves-unchosen), nothing written\n"
           "  --keep-division  put the events on R's grid and keep the file's division,\n"
           "                   a multiple of R, for going on editing at it (refused,\n"
           "                   division-not-multiple, where it is no multiple of R)\n"
           "  --json           one JSON object per input on standard output: \"input\",\n"
           "                   \"output\", and the figures as quorvel-check --grid names\n"
           "                   them with \"error\" null, or \"error\" {\"kind\": ...}\n"
           "  --force          replace an output file that exists; through a symbolic\n"
           "                   link, the file it points to is replaced and the link stays\n"
           "  --skip-existing  with -o, leave an output that exists as it is and go on:\n"
           "                   a batch that was stopped goes on where it stopped\n"
           "  --progress=WHEN  with -o, a line on standard error saying how far the\n"
           "                   batch is: auto (while it is a terminal), always, never\n"
           "  -o, --output-dir DIR\n"
           "                   write each IN into DIR under its own name; a folder IN\n"
           "                   gives its .mid, .midi and .kar files (DIR made when\n"
           "                   missing)\n"
           "  -r, --recursive  with -o, descend into subfolders and keep them in DIR\n"
           "  --files-from FILE\n"
           "                   with -o, write the inputs FILE lists too, one a line (-\n"
           "                   for standard input)\n"
           "  -0, --null       with --files-from, the inputs are separated by NUL\n"
           "  -j, --jobs N     with -o, write N files at once (default: one for each\n"
           "                   core); the lines come out in the same order whatever N is\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "\n"
           "A file whose bytes could be read as delta times in more than one way (a\n"
           "data byte after a meta or system exclusive event, an event past its\n"
           "track's end, more or fewer tracks than the header says) is refused.\n"
           "OUT is written beside itself under a temporary name, checked again, and\n"
           "only then renamed into place; it is never the input file. With -o, two\n"
           "inputs that would be written to one output are refused before anything\n"
           "is written. Control characters in a name are written as \\xHH (\\n, \\r\n"
           "and \\t for those three).\n"
           "Exit status: 0 when every file was written, 1 when any was refused or\n"
           "failed, 2 for a usage error.\n";
}

namespace {

int RunRescaleCommand(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err, bool errIsTerminal) {
    ParsedRescale parsed = ParseRescaleArguments(arguments);
    parsed.arguments.errIsTerminal = errIsTerminal;
    switch (parsed.request) {
    case Request::Help:
        out << RescaleUsageText();
        return 0;
    case Request::Version:
        out << "quorvel-rescale " << QUORVEL_VERSION << '\n';
        return 0;
    case Request::UsageError:
        err << kProgram << parsed.error << "\n"
            << "Try 'quorvel-rescale --help' for more information.\n";
        return 2;
    case Request::Run:
        break;
    }
    const RescaleArguments& options = parsed.arguments;
    const Said said{out, err, options.json};
    if (options.outputFolder) {
        return RescaleIntoFolder(options, said);
    }
    if (options.paths.size() == 1) {
        return RescaleBeside(options.paths[0], options.rescale, said);
    }
    return RescaleOne(options.paths[0], options.paths[1], options.rescale, said) ? 0 : 1;
}

} // namespace

int RescaleCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    return StatusAfterOutput(out, err, "quorvel-rescale",
                             RunRescaleCommand(arguments, out, err, errIsTerminal));
}

} // namespace quorvel::cli
