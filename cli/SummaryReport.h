#pragma once

#include "CommonResolution.h"
#include "FileReport.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::cli {

// A picture of a set of files, as one who prepares a corpus needs it before
// deciding anything: how many were read, what resolutions they have and
// need, how their tracks were played, and what one resolution for all of
// them would cost.
struct Summary {
    std::size_t files = 0;
    std::size_t checked = 0;
    // Files whose check failed, by kind ("abnormal-file", "no-file", ...),
    // in the order each kind first comes.
    std::vector<std::pair<std::string, std::size_t>> failed;
    // Histograms over the checked files: value → files.
    std::map<std::int32_t, std::size_t> divisions;
    std::map<std::int32_t, std::size_t> optimal;
    std::map<std::int32_t, std::size_t> notesOptimal; // files with notes
    std::map<std::int32_t, std::size_t> recommended;  // files the rescale writes
    // Tracks with notes, by verdict (MusicVerdict's order).
    std::array<std::size_t, 3> tracksByVerdict{};
    double withinMs = 0;
    CommonResolution common;
};

// What a file's report must carry for the summary: its tracks, its grid and
// its recommendation within withinMs (1 ms where none).
ReportDetails SummaryDetails(std::optional<double> withinMs);

// Gathers the files' reports one by one; memory grows with the values seen,
// not with the files.
class SetSummary {
public:
    explicit SetSummary(std::optional<double> withinMs);
    void Add(const FileReport& report);
    Summary Result() const;

private:
    Summary summary_;
    CommonResolutionFinder common_;
};

std::string SummaryText(const Summary& summary);
// The same in the window's words, a line each, for the page.
std::vector<std::string> SummaryLinesJapanese(const Summary& summary);
// One JSON record, "record":"summary".
std::string SummaryJson(const Summary& summary);

} // namespace quorvel::cli
