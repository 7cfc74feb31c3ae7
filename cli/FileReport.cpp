#include "FileReport.h"

#include "CheckWindow.h"
#include "DisplayTexts.h"
#include "ResolutionCheck.h"

#include <filesystem>

namespace quorvel::cli {

namespace {

// The window the check talks to: one file "selected" in its directory, the
// display lines kept, and nothing to beep or to wait for.
class CapturingWindow : public CheckWindow {
public:
    CapturingWindow(std::string directory, std::string name)
        : directory_(std::move(directory)), name_(std::move(name)) {}

    std::string FileListDirectory() const override { return directory_; }
    std::string SelectedFileName() const override { return name_; }
    void SetDisplayLine(int line, std::string_view text) override {
        lines_.at(static_cast<std::size_t>(line)) = std::string(text);
    }
    void Beep() override {}
    void ProcessPendingEvents() override {}

    const std::array<std::string, 4>& lines() const { return lines_; }

private:
    std::string directory_;
    std::string name_;
    std::array<std::string, 4> lines_;
};

} // namespace

FileReport CheckFile(const std::string& path, bool explain) {
    const std::filesystem::path given(path);
    const std::filesystem::path directory = given.has_parent_path() ? given.parent_path() : ".";
    FileReport report;
    report.path = path;
    if (!given.has_filename()) {
        // "dir/" naming no directory: there is no file name to select.
        report.lines[kStatusLine] = std::string(kNoFileText);
        return report;
    }
    CapturingWindow window(directory.string(), given.filename().string());
    ResolutionCheck check(window);
    check.SetStepRecording(explain);
    check.StartCalc();

    report.lines = window.lines();
    report.ok = check.Completed();
    const AnalysisState& state = check.State();
    if (check.TrackCount() > 0) {
        report.division = state.Resolution;
        report.tracks = check.TrackCount();
    }
    if (report.ok) {
        report.divisor = state.CommonDiv;
        if (state.CommonDiv > 0) {
            report.optimal = state.Resolution / state.CommonDiv;
        }
    }
    report.steps = check.Steps();
    return report;
}

} // namespace quorvel::cli
