#pragma once

#include "CheckOutcome.h"
#include "DivisorSteps.h"
#include "GridCosts.h"
#include "MeterMap.h"
#include "RescaleRefusal.h"
#include "ResolutionGrid.h"
#include "TrackResolutions.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quorvel::cli {

// What the line of a folder that could not be listed says.
inline constexpr std::string_view kUnlistedFolderText = "フォルダを読めません";
// What the line of a file too large for the memory there is says.
inline constexpr std::string_view kOutOfMemoryText = "メモリが足りません";

// What one check of one file found; or, for a folder that could not be
// listed, that it could not, and the system's reason.
struct FileReport {
    std::string path;
    CheckOutcome outcome;
    bool unlistedFolder = false;
    std::error_code reason;
    // The file's check ran out of memory; nothing else is said of it.
    bool outOfMemory = false;
    std::vector<DivisorStep> steps;      // only when explained
    std::vector<GridRow> grid;           // with --grid or --within, and the file checked
    std::vector<TrackResolution> tracks; // with --tracks, and the file checked
    FileKinds kinds;                     // likewise
    // Where each row's first moved event and each step stand in bars and
    // beats, told when the file was checked: a report waiting to be printed
    // holds these, not the file's meters, which can be megabytes.
    struct Place {
        std::int32_t track = 0;
        std::int64_t tick = 0;
        std::optional<BarBeat> place;
    };
    std::vector<Place> places;
    // Why the rescale would write no row of the file, or which rows it would
    // not, with --grid, --within or --common.
    Writability writability;
    // The coarsest row within the tolerance, with --within, of a file the
    // rescale writes.
    std::optional<std::int32_t> recommended;
    // The coarsest row within the tolerance, whatever it moves, with --within.
    std::optional<std::int32_t> coarsestWithin;
};

// Which details a report carries besides the outcome.
struct ReportDetails {
    bool steps = false;
    bool grid = false;
    // Resolutions the grid lists besides the divisors and the common ones.
    std::vector<std::int32_t> targets;
    // The largest error the recommended resolution may make, in milliseconds.
    std::optional<double> withinMs;
    // Each track's own resolution, and the tracks that hold the file's back.
    bool tracks = false;
    // Whether the rescale would write the file at all, for --common.
    bool writable = false;
};

// Checks path with a check of its own, so that nothing carries over from the
// files checked before it.
FileReport CheckFile(const std::string& path, const ReportDetails& details);
// The same for a file's bytes, taken, under name; or, with none, the file
// at name.
FileReport CheckFileBytes(const std::string& name, FileImage* bytes, const ReportDetails& details);

// Whether the file was checked, and what its line says when it was not.
inline bool Checked(const FileReport& report) {
    return !report.unlistedFolder && !report.outOfMemory && report.outcome.completed;
}
std::string FailureMessage(const FileReport& report);

// Tells where each row's first moved event and each step of the report stand
// in the file's meters.
void TellPlaces(FileReport& report, const MeterMap& meters);

// Where tick of track stands in bars and beats, for a row's first moved event
// or a step of the report.
std::optional<BarBeat> PlaceIn(const FileReport& report, std::int32_t track, std::int64_t tick);

} // namespace quorvel::cli
