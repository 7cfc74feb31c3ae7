#include "CheckCommand.h"

#include "Arguments.h"
#include "CommonResolution.h"
#include "FileLoading.h"
#include "FileReport.h"
#include "InputFiles.h"
#include "MovesReport.h"
#include "OrderedJobs.h"
#include "ProgressLine.h"
#include "ReportFormats.h"
#include "SummaryReport.h"
#include "Utf8Text.h"

namespace quorvel::cli {

namespace {

// The system's reason, for a file that is there but could not be read: its
// line says ファイルが異常です, standard error says why.
std::error_code UnreadableReason(const FileReport& report) {
    if (report.outcome.failureKind != CheckFailureKind::AbnormalFile || report.outcome.tooLarge ||
        report.path == "-") {
        return {};
    }
    return WhyUnreadable(PathFromUtf8(report.path));
}

int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                    bool errIsTerminal) {
    const ParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.request) {
    case Request::Help:
        out << UsageText();
        return 0;
    case Request::Version:
        out << "quorvel-check " << QUORVEL_VERSION << '\n';
        return 0;
    case Request::UsageError:
        // The one thing that is wrong, and where the rest is said: the whole
        // help after each slip buried the line that mattered.
        err << "quorvel-check: " << parsed.error << "\n"
            << "Try 'quorvel-check --help' for more information.\n";
        return 2;
    case Request::Run:
        break;
    }

    Options options = parsed.options;
    if (options.filesFrom) {
        auto listed = ReadListOfPaths(*options.filesFrom, options.nulSeparated);
        if (!listed) {
            err << "quorvel-check: cannot read the list " << TextField(*options.filesFrom) << "\n";
            return 2;
        }
        options.paths.insert(options.paths.end(), listed->begin(), listed->end());
    }
    std::size_t skipped = 0;
    const std::vector<InputFile> files = ExpandInputs(options.paths, options.recursive, &skipped);
    // Said once everything else is, whatever path the run ends by.
    struct SaidAtTheEnd {
        std::ostream& err;
        std::string text;
        ~SaidAtTheEnd() { err << text; }
    } const skippedLine{err, SkippedText("quorvel-check: ", skipped)};
    if (files.empty()) {
        // Silence would read as success to a script.
        err << "quorvel-check: no MIDI file found\n";
        return 1;
    }
    if (options.movesAt) {
        // The events a row moves, file by file, in place of the records.
        bool allListed = true;
        out << MovesHeader(options.format->flag);
        RunInOrder<MovesReport>(
            files.size(), options.jobs,
            [&](std::size_t i) {
                MovesReport report;
                if (files[i].unlisted) {
                    report.path = files[i].path;
                    report.outcome.failureKind = CheckFailureKind::NoFile;
                    return report;
                }
                return CheckMoves(files[i].path, *options.movesAt, options.movesOnly);
            },
            [&](std::size_t /*i*/, const MovesReport& report) {
                allListed = allListed && report.outcome.completed && !report.refused;
                WriteMovesRecord(out, options.format->flag, report);
                return static_cast<bool>(out);
            });
        return allListed ? 0 : 1;
    }
    ProgressLine progress(err, ProgressShown(options.progress, errIsTerminal, files.size()),
                          TerminalColumns());
    if (progress.Shown()) {
        EraseProgressOnInterrupt();
    }
    // A file's report with details, or that of a folder that could not be
    // listed.
    const auto checkOne = [&](std::size_t i, const ReportDetails& details) {
        const InputFile& file = files[i];
        if (!file.unlisted) {
            return CheckFile(file.path, details);
        }
        FileReport report;
        report.path = file.path;
        report.unlistedFolder = true;
        report.reason = file.reason;
        return report;
    };
    if (options.summary) {
        // The set in one record: nothing of each file but what fails.
        const ReportDetails details = SummaryDetails(options.details.withinMs);
        SetSummary summary(options.details.withinMs);
        progress.Show(0, files.size(), files[0].path);
        bool allChecked = true;
        RunInOrder<FileReport>(
            files.size(), options.jobs, [&](std::size_t i) { return checkOne(i, details); },
            [&](std::size_t i, const FileReport& report) {
                allChecked = allChecked && Checked(report);
                summary.Add(report);
                if (!Checked(report)) {
                    progress.Erase();
                    err << "quorvel-check: " << TextField(report.path) << ": "
                        << FailureMessage(report) << '\n';
                }
                if (i + 1 < files.size()) {
                    progress.Show(i + 1, files.size(), files[i + 1].path);
                }
                return true;
            });
        progress.Erase();
        out << (options.format->flag == "--json" ? SummaryJson(summary.Result())
                                                 : SummaryText(summary.Result()));
        return allChecked ? 0 : 1;
    }
    out << options.format->header(options.details);
    bool allChecked = true;
    CommonResolutionFinder common(options.details.withinMs);
    const auto check = [&](std::size_t i) { return checkOne(i, options.details); };
    // The progress line names the file whose record comes next.
    progress.Show(0, files.size(), files[0].path);
    RunInOrder<FileReport>(
        files.size(), options.jobs, check, [&](std::size_t i, const FileReport& report) {
            allChecked = allChecked && Checked(report);
            if (options.common) {
                common.Add(report);
            }
            progress.Erase();
            if (report.unlistedFolder) {
                err << "quorvel-check: " << TextField(report.path) << ": "
                    << report.reason.message() << '\n';
            }
            if (report.outOfMemory) {
                err << "quorvel-check: " << TextField(report.path)
                    << ": not enough memory to check this file\n";
            }
            if (const std::error_code why = UnreadableReason(report)) {
                err << "quorvel-check: " << TextField(report.path) << ": " << why.message() << '\n';
            }
            if (report.outcome.tooLarge) {
                err << "quorvel-check: " << TextField(report.path) << ": " << kTooLargeReason
                    << '\n';
            }
            out << options.format->record(report, options.details);
            if (progress.Shown()) {
                // Before the next progress text reaches the terminal.
                out << std::flush;
            }
            if (!out) {
                // Nothing more can be said: the rest would be checked for no
                // one.
                return false;
            }
            if (i + 1 < files.size()) {
                progress.Show(i + 1, files.size(), files[i + 1].path);
            }
            return true;
        });
    if (options.common && out) {
        out << (options.format->flag == "--json" ? CommonJson(common.Result())
                                                 : CommonText(common.Result()));
    }
    return allChecked ? 0 : 1;
}

} // namespace

int CheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 bool errIsTerminal) {
    // The command runs to its end before StatusAfterOutput is entered, since it is an argument of
    // that call. The flush there thus covers all output, the help text included.
    return StatusAfterOutput(out, err, "quorvel-check",
                             RunCheckCommand(arguments, out, err, errIsTerminal));
}

} // namespace quorvel::cli
