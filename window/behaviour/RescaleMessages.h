#pragma once

#include "RescaleFile.h"
#include "RescaleRefusal.h"

#include <string>

// The Japanese texts the window (and any other face of the program shown to
// users of the window) makes from a rescale's result. No toolkit here: the
// Qt window, the Win32 window and the browser page share them. UTF-8.
namespace quorvel {

// Why a file was not written.
std::string RescaleRefusalMessage(const RescaleRefusal& refusal);

// What writing at report's resolution moves, for the question asked before
// a file whose events would move is written.
std::string RoundingQuestion(const RescaleReport& report);

// What was written, for the line under the comparison.
std::string RescaleDoneMessage(const std::string& writtenName, const RescaleReport& report);

} // namespace quorvel
