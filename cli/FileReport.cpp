/*
 * Checks one file and gathers what was asked for into a FileReport that stands on its own
 * afterwards. CheckFile settles where the bytes come from, CheckFileBytes turns running out of
 * memory into a report of that, and Check attaches the observers, runs the check and fills the
 * report from them. Places in bars and beats are worked out last, while the meters still exist,
 * and PlaceIn later looks them up in the report.
 */
#include "FileReport.h"

#include "DisplayTexts.h"
#include "FileCheck.h"
#include "FileLoading.h"
#include "GridCosts.h"
#include "Utf8Text.h"

#include <fstream>
#include <iostream>
#include <new>
#include <utility>

namespace quorvel::cli {

namespace {

// bytes, when given, are the file's image, and path only its name.
FileReport Check(const std::string& path, const ReportDetails& details, FileImage* bytes) {
    FileReport report;
    report.path = path;
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    // Each track's music is judged with the tolerance the user gave, 1 ms
    // where none, as the comparison's is.
    TrackResolutions tracks(details.withinMs.value_or(kDefaultToleranceMs));
    FileCheck check;
    // Observers gather while the check runs, so they must be added before it; one left out has
    // seen nothing and costs nothing.
    if (details.steps) {
        check.AddObserver(recorder);
    }
    if (details.tracks) {
        check.AddObserver(tracks);
    }
    // The grid reads the meters too, which the steps' places need.
    if (details.grid || details.withinMs || details.steps) {
        check.AddObserver(grid);
    }
    report.outcome = bytes != nullptr ? check.CheckBytes(std::move(*bytes))
                                      : check.CheckPath(PathFromUtf8(path));
    if (details.grid || details.withinMs) {
        report.grid = check.GridRows(details.targets);
    }
    // Must come before the two picks below, which take the writability. With only details.writable
    // set, report.grid is still empty here.
    if ((details.grid || details.withinMs || details.writable) && report.outcome.completed) {
        report.writability = WhyNotWritable(report.outcome, check.State().FileData, report.grid);
    }
    if (details.withinMs && report.outcome.completed && !report.writability.file) {
        report.coarsestWithin =
            CoarsestWritable(report.grid, *details.withinMs, report.writability);
        report.recommended =
            RecommendedWritable(report.grid, *details.withinMs, report.writability);
    }
    report.steps = recorder.Steps();
    if (details.tracks && report.outcome.completed) {
        report.tracks = tracks.Tracks();
        report.kinds = tracks.File();
    }
    // Reads report.grid and report.steps, so it comes after both are filled; the meters go with
    // grid when this returns.
    TellPlaces(report, grid.Meters());
    return report;
}

} // namespace

FileReport CheckFile(const std::string& path, const ReportDetails& details) {
    // "-" is standard input, and a named pipe is read as it comes: neither
    // has a size to read up to.
    const bool standardInput = path == "-";
    if (standardInput || IsFifo(PathFromUtf8(path))) {
        std::optional<FileImage> bytes;
        if (standardInput) {
            bytes = ReadStreamToEnd(std::cin, static_cast<std::uint64_t>(kMaxOffset));
        } else {
            std::ifstream stream(SystemPath(PathFromUtf8(path)), std::ios::binary);
            bytes = ReadStreamToEnd(stream, static_cast<std::uint64_t>(kMaxOffset));
        }
        // When the stream could not be read, an empty image is passed and not nullptr, which would
        // make Check open path itself, "-" included.
        FileImage none;
        return CheckFileBytes(path, bytes ? &*bytes : &none, details);
    }
    return CheckFileBytes(path, nullptr, details);
}

FileReport CheckFileBytes(const std::string& name, FileImage* bytes, const ReportDetails& details) {
    const std::string& path = name;
    try {
        return Check(path, details, bytes);
    } catch (const std::bad_alloc&) {
        // The file fails alone: whatever was made for it is let go.
        FileReport report;
        report.path = path;
        report.outOfMemory = true;
        return report;
    }
}

// An event that is the first moved in several rows is told once for each. The repeats agree, as
// the same track and tick are looked up in the same meters, so PlaceIn may stop at the first
// match.
void TellPlaces(FileReport& report, const MeterMap& meters) {
    const std::int32_t division = report.outcome.division.value_or(0);
    const auto tell = [&](std::int32_t track, std::int64_t tick) {
        report.places.push_back({track, tick, meters.At(track, tick, division)});
    };
    for (const GridRow& row : report.grid) {
        // A row without a first moved event has no place to tell.
        if (row.first) {
            tell(row.first->track, row.first->tick);
        }
    }
    for (const DivisorStep& step : report.steps) {
        tell(step.track, step.tick);
    }
}

// Gives nothing both for a position that was never told and for one told without a place.
std::optional<BarBeat> PlaceIn(const FileReport& report, std::int32_t track, std::int64_t tick) {
    for (const FileReport::Place& told : report.places) {
        if (told.track == track && told.tick == tick) {
            return told.place;
        }
    }
    return std::nullopt;
}

// For a report that Checked refuses. The folder and memory flags are tested first, since the
// outcome then holds no failure of its own to put into words.
std::string FailureMessage(const FileReport& report) {
    if (report.unlistedFolder) {
        return std::string(kUnlistedFolderText);
    }
    return report.outOfMemory ? std::string(kOutOfMemoryText) : FailureText(report.outcome);
}

} // namespace quorvel::cli
