/*
 * Turns the arguments of the command line into Options and holds the text that --help shows.
 * ParseArguments hands ReadCommandLine two callbacks: the first takes one argument at a time and
 * stores what it means, the second judges the combination once everything has been stored. Both
 * write to or read from the same Options inside the result, so the rules about what goes with what
 * do not depend on the order in which options were given. The formats come from the table behind
 * Formats(), which feeds both the parser and the usage text. ListedPaths stands apart from this
 * and splits the contents of a --files-from list into paths.
 */
#include "Arguments.h"

#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <thread>

namespace quorvel::cli {

namespace {

// A format without a flag is passed over, or an empty argument would select it. The pointer
// outlives this call, since it ends up in options.format, so Formats() has to hand out a view of
// storage that stays in place. Null means that the argument is no format's flag, and the caller
// goes on to the other options.
const ReportFormat* FormatWithFlag(std::string_view flag) {
    const auto formats = Formats();
    const auto found = std::find_if(formats.begin(), formats.end(), [&](const ReportFormat& f) {
        return !f.flag.empty() && f.flag == flag;
    });
    return found == formats.end() ? nullptr : &*found;
}

} // namespace

// The format flags and their lines are built from the table, so a new format shows up here without
// further work. The other options are plain text: one added to or changed in ParseArguments has to
// be written here by hand, as do the limits quoted in its messages.
std::string UsageText() {
    std::string flags;
    std::string lines;
    for (const ReportFormat& format : Formats()) {
        if (format.flag.empty()) {
            continue;
        }
        // The bar goes before each flag but the first, so a table with two flags gives "A | B"
        // with none left over at either end.
        flags += std::string(flags.empty() ? "" : " | ") + std::string(format.flag);
        std::string line = "  " + std::string(format.flag);
        // Column 19 is where the descriptions of the fixed lines start: "  --explain" is 11
        // characters and 8 spaces follow it. The resize would also cut, so a format's flag has
        // room for at most 16 characters if a space is to remain after it.
        line.resize(19, ' ');
        lines += line + std::string(format.usage) + '\n';
    }
    return "usage: quorvel-check [" + flags +
           "] [--explain] [--grid] [--targets R,...] [--within MS] [--tracks]\n"
           "       [--common] [-r] [-j N] PATH...\n"
           "       quorvel-check [--tsv | --json] --moves R [--only WHAT] [-r] [-j N] PATH...\n"
           "       quorvel-check [--json] --summary [--within MS] [-r] [-j N] PATH...\n"
           "Checks Standard MIDI Files: the division, the greatest common divisor of the\n"
           "division and every delta time, and their quotient, the optimal resolution.\n"
           "A directory contributes its .mid, .midi and .kar files (any letter case, hidden\n"
           "ones left out); how many other files it holds is said at the end.\n"
           "\n" +
           lines +
           "  --explain        list the delta times that brought the divisor down\n"
           "  --grid           for every resolution that divides the division, and for\n"
           "                   24 48 72 96 120 144 168 192 240 384 480 768 960: what\n"
           "                   quorvel-rescale --round --to R would move (events, notes\n"
           "                   by their start, notes lengthened), its largest error in\n"
           "                   the file's ticks and in ms, and the first event it moves\n"
           "                   (in TSV, a row per file and resolution)\n"
           "  --targets R,...  list these resolutions too (1 to 32767)\n"
           "  --within MS      recommend, of the listed resolutions coarser than the\n"
           "                   optimal whose largest error is at most MS milliseconds,\n"
           "                   the one that moves the fewest note starts, then note\n"
           "                   ends, then other events (\"recommended\" in JSON, beside\n"
           "                   \"coarsestWithin\")\n"
           "  --tracks         each track's own optimal resolution, its name (its first\n"
           "                   track name event, read as UTF-8 or else Shift_JIS) and\n"
           "                   events, and the tracks without which the file's optimal\n"
           "                   resolution would be coarser (\"holds the file back\");\n"
           "                   by kind of event (note-start, note-end, pedal, controller,\n"
           "                   pitch-bend, channel-other, tempo-meter, meta-other,\n"
           "                   end-of-track, sysex) each kind's events and resolution,\n"
           "                   what the notes alone need, the kinds that hold the file\n"
           "                   back and what it would need without them; and how each\n"
           "                   track's notes were put down: quantised (every start on a\n"
           "                   grid of 48 a quarter or coarser), nearly quantised (95 %\n"
           "                   of them within --within ms, 1 where none is given, of\n"
           "                   such a grid) or played in, beside the starts' median\n"
           "                   metric level (\"trackResolutions\" in JSON; in TSV a row\n"
           "                   per track, where the file's row would stand)\n"
           "  --common         after the files, one resolution for all of them: the\n"
           "                   smallest at which every file is exact (the least common\n"
           "                   multiple of their optimal resolutions), and with --within,\n"
           "                   the coarsest of 24 48 72 96 120 144 168 192 240 384 480 768\n"
           "                   960 and --targets within MS ms for every file, with the\n"
           "                   file that keeps a coarser one out, and the one that moves\n"
           "                   the fewest note starts, then note ends, then other events\n"
           "                   over the set (as --within recommends); a file that fails,\n"
           "                   counts SMPTE frames or that quorvel-rescale would not\n"
           "                   write is left out, by kind and by name\n"
           "  --summary        instead of the records, a summary of the set: files checked\n"
           "                   and failed by kind; how many have each division, optimal\n"
           "                   resolution, notes' own resolution and recommended row\n"
           "                   (within --within MS, 1 ms where none); tracks by verdict;\n"
           "                   and what the common resolution --common recommends costs\n"
           "  --moves R        instead of the records, every event quorvel-rescale --round\n"
           "                   --to R moves, in time (ties by track): its track, its\n"
           "                   place as bar:beat:tick, what it is (C4 is middle C), its\n"
           "                   tick and new tick in the file's ticks, its error in ms,\n"
           "                   and whether its note was lengthened or kept short\n"
           "  --only WHAT      with --moves, as quorvel-rescale --only: a file where\n"
           "                   anything else moves is refused (moves-unchosen)\n"
           "  -r, --recursive  descend into subdirectories\n"
           "  --files-from FILE\n"
           "                   check the paths FILE lists too, one a line (- for\n"
           "                   standard input), as if they were given after the others\n"
           "  -0, --null       with --files-from, the paths are separated by NUL, as\n"
           "                   find -print0 writes them (a name may hold a line end)\n"
           "  --progress=WHEN  a line on standard error saying how far a batch is:\n"
           "                   auto (while it is a terminal; the default), always, never\n"
           "  -j, --jobs N     check N files at once (default: one for each core); the\n"
           "                   records come out in the same order whatever N is\n"
           "  --help           this text\n"
           "  --version        the version\n"
           "\n"
           "Bytes of a path that are not UTF-8 are written as \\xHH in TSV and as\n"
           "\\uDCHH in JSON. In the text output and the progress line, control\n"
           "characters in a path are written as \\xHH too (\\n, \\r and \\t for those\n"
           "three), so that a name never starts a line of its own.\n"
           "\n"
           "In JSON, \"error\" is null for a checked file, otherwise an object with\n"
           "\"kind\" (one of \"no-file\", \"abnormal-file\", \"refused-track\",\n"
           "\"unlisted-folder\"), \"track\" and \"offset\" (numbers for a refused\n"
           "track, else null); \"timing\" is \"ticks\", or for an SMPTE division\n"
           "{\"smpte\":{\"framesPerSecond\":F,\"ticksPerFrame\":T}}, or null when the\n"
           "header was not read. A folder that cannot be listed is a failed record\n"
           "(フォルダを読めません), with the system's reason on standard error.\n"
           "Exit status: 0 when every file was checked, 1 when any file failed, a\n"
           "folder could not be listed or no file was found, 2 for a usage error.\n";
}

namespace {

// R,R,...: resolutions, each as --to takes one.
std::optional<std::vector<std::int32_t>> TargetsArgument(std::string_view text) {
    // One bad piece refuses the whole list, and the caller never sees the pieces before it. Order
    // and duplicates are kept as given.
    std::vector<std::int32_t> resolutions;
    for (std::size_t from = 0;;) {
        // Without a further comma, find gives npos and min turns that into the end of the text,
        // which marks the last piece. For "96,120" the first pass has comma at 2 and takes "96",
        // the second starts at 3, has comma at 6, the size, takes "120" and returns. After a
        // trailing comma, from equals the size, which substr still accepts, and an empty piece
        // goes to ResolutionArgument.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto resolution = ResolutionArgument(text.substr(from, comma - from));
        if (!resolution) {
            return std::nullopt;
        }
        resolutions.push_back(*resolution);
        if (comma == text.size()) {
            return resolutions;
        }
        from = comma + 1;
    }
}

} // namespace

// Copies each path out, so the result does not depend on the buffer behind list. Empty entries are
// dropped, and a last entry without a separator after it still counts.
std::vector<std::string> ListedPaths(std::string_view list, bool nulSeparated) {
    std::vector<std::string> paths;
    const char separator = nulSeparated ? '\0' : '\n';
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(separator), list.size());
        std::string_view path = list.substr(0, end);
        // A list written with CR LF line ends would otherwise leave the CR on each name. With NUL
        // as the separator the CR stays, since there it can only be part of the name. The cut
        // comes before the test for emptiness, so a line holding just a CR is skipped too.
        if (!nulSeparated && path.ends_with('\r')) {
            path.remove_suffix(1);
        }
        if (!path.empty()) {
            paths.emplace_back(path);
        }
        // For the last entry, end is already the size of the list, and end + 1 would remove more
        // than there is. For "a\nb" the first pass removes 2, and the second has end 1 and removes
        // min(2, 1) = 1, which ends the loop.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return paths;
}

// Options are stored as they are met, so after an error those before the refused one are already
// set. A caller has to look at error and request before it uses options.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    Options& options = parsed.options;
    // Set before the arguments are read, so that a -j among them replaces it.
    options.jobs = UsableCores();
    // The first callback answers in three ways: nothing when the argument is not one of these
    // options, an empty string when it was taken, and otherwise the message that refuses it. In
    // the second, nothing means that the combination is accepted.
    const CommandLine line = ReadCommandLine(
        arguments,
        [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<std::string> {
            const std::string& argument = all[i];
            if (const ReportFormat* format = FormatWithFlag(argument)) {
                options.format = format;
            } else if (argument == "--explain") {
                options.details.steps = true;
            } else if (argument == "--grid") {
                options.details.grid = true;
            } else if (argument == "--tracks") {
                options.details.tracks = true;
            } else if (argument == "--summary") {
                options.summary = true;
            } else if (argument == "--common") {
                options.common = true;
                // Files that quorvel-rescale would not write are left out of the common
                // resolution, so this detail has to be gathered along with it. The rules below do
                // not test it, so it never counts as an option the user gave.
                options.details.writable = true;
            } else if (const auto moves = OptionValue(all, i, "--moves")) {
                // OptionValue answers on two levels: the outer one says whether this is the
                // option, the inner one whether it has a value. A missing value and a bad one both
                // end as an empty movesAt and share a message. Since that returns at once, an
                // empty movesAt in the later rules means that --moves was not given.
                options.movesAt = *moves ? ResolutionArgument(**moves) : std::nullopt;
                if (!options.movesAt) {
                    return "--moves needs a resolution from 1 to 32767";
                }
            } else if (const auto only = OptionValue(all, i, "--only")) {
                if (!*only) {
                    return "--only needs what may move (track:N, notes, pedal, ...)";
                }
                options.movesOnly = MoveChoiceArgument(**only);
                if (!options.movesOnly) {
                    return "not a list of tracks and kinds of event: " + **only;
                }
            } else if (const auto targets = OptionValue(all, i, "--targets")) {
                const auto resolutions = *targets ? TargetsArgument(**targets) : std::nullopt;
                if (!resolutions) {
                    return "--targets needs resolutions from 1 to 32767, as R,R,...";
                }
                auto& listed = options.details.targets;
                // Lists add up, so "--targets 96 --targets 120" asks for both, whereas a repeated
                // --within or --moves replaces the earlier value.
                listed.insert(listed.end(), resolutions->begin(), resolutions->end());
            } else if (const auto within = OptionValue(all, i, "--within")) {
                options.details.withinMs = *within ? ParseMilliseconds(**within) : std::nullopt;
                // Tests whether there is a value, not what it is, so --within 0 is accepted and
                // counts as given in the rules below.
                if (!options.details.withinMs) {
                    return "--within needs a number of milliseconds, 0 or more";
                }
            } else if (argument == "-r" || argument == "--recursive") {
                options.recursive = true;
            } else if (const auto list = OptionValue(all, i, "--files-from")) {
                if (!*list || (*list)->empty()) {
                    return "--files-from needs a file (- for standard input)";
                }
                options.filesFrom = **list;
            } else if (const auto progress = OptionValue(all, i, "--progress")) {
                const auto mode = *progress ? ProgressModeArgument(**progress) : std::nullopt;
                if (!mode) {
                    return "--progress is auto, always or never";
                }
                options.progress = *mode;
            } else if (argument == "-0" || argument == "--null") {
                options.nulSeparated = true;
            } else if (const auto jobs = JobsOption(all, i)) {
                // A count of 0 is how a refused value arrives here, apart from the empty result
                // that means the argument is not the jobs option.
                if (*jobs == 0) {
                    return "-j needs a number of files from 1 to " + std::to_string(kMostJobs);
                }
                options.jobs = *jobs;
            } else {
                return std::nullopt;
            }
            return std::string();
        },
        [&](const CommandLine& whole) -> std::optional<std::string> {
            // The rules run in order and the first one broken gives the message. The format is
            // dereferenced here even when no flag chose one, so Options has to start out with a
            // format.
            const ReportDetails& details = options.details;
            // A TSV row per track takes --tracks, alone; a row per file and
            // resolution, --grid (with --targets), alone.
            const bool tsv = options.format->flag == "--tsv" && !details.steps &&
                             !details.withinMs && !options.common;
            const bool tsvTracks = tsv && details.tracks && !details.grid;
            // With --tsv, --grid alone makes this true. Adding --tracks makes both this and
            // tsvTracks false, so a format that does not nest details then refuses the pair.
            const bool tsvGrid = tsv && details.grid && !details.tracks;
            if ((details.steps || details.grid || details.withinMs || details.tracks ||
                 options.common) &&
                !options.format->nestsDetails && !tsvTracks && !tsvGrid) {
                // Names the first option present in this fixed order, whatever the order on the
                // command line. The condition above guarantees at least one of the five, so the
                // last branch can only be --within.
                return std::string(details.steps    ? "--explain"
                                   : details.grid   ? "--grid"
                                   : details.tracks ? "--tracks"
                                   : options.common ? "--common"
                                                    : "--within") +
                       " does not go with " + std::string(options.format->flag);
            }
            if (!details.targets.empty() && !details.grid && !details.withinMs) {
                return "--targets goes with --grid or --within";
            }
            // --targets need not be tested here: without --grid or --within the rule before has
            // refused it, and with either of them this one does.
            if (options.movesAt && (details.steps || details.grid || details.withinMs ||
                                    details.tracks || options.common)) {
                return "--moves goes alone";
            }
            // --targets is tested here because --within, which --summary allows, lets it through
            // the earlier rule.
            if (options.summary &&
                (options.movesAt || options.common || details.steps || details.grid ||
                 details.tracks || !details.targets.empty() || options.format->flag == "--tsv")) {
                return "--summary goes alone, in text or --json, with --within at most";
            }
            if (options.movesOnly && !options.movesAt) {
                return "--only goes with --moves";
            }
            // A list named by --files-from is enough by itself. It is not read here, so whether it
            // holds any paths is not known yet.
            if (whole.operands.empty() && !options.filesFrom) {
                return "no file or directory given";
            }
            if (options.nulSeparated && !options.filesFrom) {
                return "-0 goes with --files-from";
            }
            return std::nullopt;
        },
        "j");
    parsed.request = line.request;
    parsed.error = line.error;
    options.paths = line.operands;
    return parsed;
}

} // namespace quorvel::cli
