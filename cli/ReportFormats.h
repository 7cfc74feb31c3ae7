#pragma once

#include "FileReport.h"

#include <string>

namespace quorvel::cli {

// The path, then the result lines or the failure message, two spaces apart;
// with explain, one indented line per divisor step.
std::string TextRecord(const FileReport& report, bool explain);

std::string TsvHeader();
std::string TsvRecord(const FileReport& report);

// One JSON object on one line; steps only with explain.
std::string JsonRecord(const FileReport& report, bool explain);

// A JSON string literal. Bytes that are not UTF-8 (a path may hold any)
// become U+FFFD so that the output is always valid JSON.
std::string JsonString(std::string_view text);

} // namespace quorvel::cli
