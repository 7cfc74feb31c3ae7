#pragma once

#include "FileReport.h"

#include <span>
#include <string>
#include <string_view>

namespace quorvel::cli {

// One way of writing the reports: adding a format is one row of Formats()
// and its writer; the argument parser and the usage text read the table.
struct ReportFormat {
    std::string_view flag;  // empty for the default, text
    std::string_view usage; // what the flag gives, for the usage text
    bool nestsDetails;      // whether --explain and --grid have a place in it
    std::string (*header)(const ReportDetails& details);
    std::string (*record)(const FileReport& report, const ReportDetails& details);
};

// The text format first: it is the default.
std::span<const ReportFormat> Formats();

// A JSON string literal. Bytes that are not UTF-8 (a path may hold any)
// become lone surrogates U+DC80 to U+DCFF, one per byte, so that the output
// is valid JSON, no two names come out alike, and the bytes can be restored.
std::string JsonString(std::string_view text);

// A TSV field: tab, line ends and backslash escaped as \t \n \r \\, and bytes
// that are not UTF-8 as \xHH, so that every row is valid UTF-8 and can be
// undone.
std::string TsvField(std::string_view text);

// A number for JSON, as short as it reads back the same.
std::string JsonNumber(double value);

// An event's place as JSON: its track and tick, and its bar, beat and
// ticks into the beat where the file's division counts quarter notes.
std::string JsonPlace(std::int32_t track, std::int64_t tick, const std::optional<BarBeat>& place);

// A row's cost as JSON members, one set of names for --grid and for
// quorvel-rescale --json: from "offGrid" to "first", which is given as JSON,
// then the moved events by kind ("kinds").
std::string JsonCostMembers(const GridRow& cost, const std::string& first);

// What went wrong with a file, for a script: null for a checked file, else
// {"kind": a stable English name, "track": ..., "offset": ...}.
std::string JsonError(const FileReport& report);
// Why a file was not checked, as a stable English kind ("no-file",
// "abnormal-file", "refused-track", "out-of-memory", ...); empty when it was.
std::string FailureKindName(const FileReport& report);

// text as the text output and the progress line show it: control characters
// (C0, DEL and C1) and bytes that are not UTF-8 as \xHH, with \n, \r and \t
// for those three, so that a name can neither start a line of its own nor
// steer the terminal; everything else, backslashes included, as it is.
std::string TextField(std::string_view text);

// Why a file of 2 GiB or more is abnormal, said on standard error beside its
// record, which keeps the window's text and its error kind.
inline constexpr std::string_view kTooLargeReason =
    "the file holds 2 GiB or more; the check counts positions in 32 bits";

} // namespace quorvel::cli
