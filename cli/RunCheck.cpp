/*
 * Runs the check command from arguments to exit status. Requests for help or the version, and
 * usage errors, are answered at once; otherwise the paths are expanded and each file is checked
 * and its record written before the next begins. Records go to one stream and progress to the
 * other. The status is 0 when every file passed, 1 when one did not, and 2 for wrong usage.
 */
#include "RunCheck.h"

#include "Arguments.h"
#include "FileReport.h"
#include "InputFiles.h"
#include "ReportFormats.h"

namespace quorvel::cli {

namespace {

// One line on a terminal, rewritten for each file and erased at the end.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool shown) : err_(err), shown_(shown) {}
    ~ProgressLine() {
        if (shown_) {
            err_ << "\r\033[K" << std::flush;
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(std::size_t done, std::size_t total, const std::string& name) {
        if (shown_) {
            // Erasing first keeps the tail of a longer previous name from showing behind a shorter
            // one.
            err_ << "\r\033[K" << done << "/" << total << "  " << name << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool shown_;
};

std::string Record(const FileReport& report, const Options& options) {
    switch (options.format) {
    case Format::Tsv:
        return TsvRecord(report);
    case Format::Json:
        return JsonRecord(report, options.explain);
    case Format::Text:
        break;
    }
    return TextRecord(report, options.explain);
}

} // namespace

int RunCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             bool errIsTerminal) {
    const ParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.request) {
    case Request::Help:
        out << kUsage;
        return 0;
    case Request::Version:
        out << "quorvel-check " << QUORVEL_VERSION << '\n';
        return 0;
    case Request::UsageError:
        err << "quorvel-check: " << parsed.error << "\n" << kUsage;
        return 2;
    case Request::Check:
        break;
    }

    const Options& options = parsed.options;
    const std::vector<std::string> files = ExpandPaths(options.paths, options.recursive);
    if (options.format == Format::Tsv) {
        out << TsvHeader();
    }
    // Stays true for an empty list, which therefore gives status 0.
    bool allChecked = true;
    {
        // The enclosing block ends the progress line's life, and so erases it, before the final
        // flush.
        ProgressLine progress(err, errIsTerminal && files.size() > 1);
        for (std::size_t i = 0; i < files.size(); ++i) {
            progress.Show(i, files.size(), files[i]);
            const FileReport report = CheckFile(files[i], options.explain);
            // CheckFile has already run by now, so an earlier failure does not skip later files.
            allChecked = allChecked && report.ok;
            out << Record(report, options);
        }
    }
    out << std::flush;
    return allChecked ? 0 : 1;
}

} // namespace quorvel::cli
