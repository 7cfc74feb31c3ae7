#include "FileReport.h"

#include "CheckWindow.h"
#include "DisplayTexts.h"
#include "ResolutionCheck.h"

#include <filesystem>

namespace quorvel::cli {

namespace {

// The window the check talks to: one file "selected" in its directory, and
// nothing to show, beep or wait for; the outcome says it all.
class SelectionOnlyWindow : public CheckWindow {
public:
    SelectionOnlyWindow(std::string directory, std::string name)
        : directory_(std::move(directory)), name_(std::move(name)) {}

    std::string FileListDirectory() const override { return directory_; }
    std::string SelectedFileName() const override { return name_; }
    void SetDisplayLine(int /*line*/, std::string_view /*text*/) override {}
    void Beep() override {}
    void ProcessPendingEvents() override {}

private:
    std::string directory_;
    std::string name_;
};

} // namespace

FileReport CheckFile(const std::string& path, ReportDetails details) {
    const std::filesystem::path given(path);
    const std::filesystem::path directory = given.has_parent_path() ? given.parent_path() : ".";
    FileReport report;
    report.path = path;
    if (!given.has_filename()) {
        // "dir/" naming no directory: there is no file name to select.
        report.outcome.failure = std::string(kNoFileText);
        return report;
    }
    SelectionOnlyWindow window(directory.string(), given.filename().string());
    ResolutionCheck check(window);
    DivisorStepRecorder recorder;
    if (details.steps) {
        check.AddObserver(recorder);
    }
    ResolutionGrid grid;
    if (details.grid) {
        check.AddObserver(grid);
    }
    check.StartCalc();
    report.outcome = check.Outcome();
    report.steps = recorder.Steps();
    if (details.grid && report.outcome.completed) {
        report.grid = grid.Rows();
    }
    return report;
}

} // namespace quorvel::cli
