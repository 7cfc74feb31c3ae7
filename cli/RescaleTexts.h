#pragma once

#include "RescaleFile.h"
#include "RescaleRefusal.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::cli {

// quorvel-rescale's English texts, made from what the rescale reports. A
// check's own failure keeps the check's text, as quorvel-check shows it. A
// name in it is written as the text output writes names (TextField), so that
// none can start a line of its own or steer the terminal.
std::string RefusalText(const RescaleRefusal& refusal);

// Whether a refusal is about the output rather than the input: the line
// then names the output.
bool IsOutputRefusal(const RescaleRefusal& refusal);

// What was written: the resolution, what the delta times became, and for a
// rounded file what moved and by how much.
std::string ReportText(const RescaleReport& report);

// One line of JSON for each input, for scripts: the input, the output (null
// when none was named), and either what was written, its figures named as
// a grid row of quorvel-check names them, with "error" null, or an "error"
// object whose "kind" is a stable English name, with its values.
std::string JsonWritten(const std::string& input, const std::optional<std::string>& output,
                        const RescaleReport& report);
std::string JsonRefused(const std::string& input, const std::optional<std::string>& output,
                        const RescaleRefusal& refusal);
// A failure that is not the rescale's own: a folder given as a file, a
// folder that could not be listed or made.
std::string JsonFailed(const std::string& input, const std::optional<std::string>& output,
                       std::string_view kind, const std::string& reason);

} // namespace quorvel::cli
