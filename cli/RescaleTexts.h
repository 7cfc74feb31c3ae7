#pragma once

#include "RescaleFile.h"
#include "RescaleRefusal.h"

#include <string>

namespace quorvel::cli {

// quorvel-rescale's English texts, made from what the rescale reports. A
// check's own failure keeps the check's text, as quorvel-check shows it.
std::string RefusalText(const RescaleRefusal& refusal);

// Whether a refusal is about the output rather than the input: the line
// then names the output.
bool IsOutputRefusal(const RescaleRefusal& refusal);

// What was written: the resolution, what the delta times became, and for a
// rounded file what moved and by how much.
std::string ReportText(const RescaleReport& report);

} // namespace quorvel::cli
