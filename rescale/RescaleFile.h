#pragma once

#include "AnalysisState.h"
#include "MeterMap.h"
#include "RescalePlan.h"
#include "RescaleRefusal.h"
#include "TickPlanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quorvel {

// What a rescale did, or would do.
struct RescaleReport {
    std::int32_t division = 0;
    std::int32_t divisor = 0; // the input's common divisor
    std::int32_t resolution = 0;
    std::int32_t tracks = 0;
    bool exact = false; // no event moves
    RoundingCost cost;
    // Where the first moved event stands in the input, as a bar and a beat.
    std::optional<BarBeat> firstPlace;
    // The events were put on resolution's grid and the file kept division.
    bool keptDivision = false;

    // At the file's own division: the bytes are copied as they are.
    bool Unchanged() const { return resolution == division; }
};

using RescaleResult = std::variant<RescaleReport, RescaleRefusal>;

// The whole job of writing the file at input (a UTF-8 path) at another
// resolution to output: the check, the choice of resolution, the strict
// reading, the rewrite, the safe write and the check of what reached the
// disk. Nothing is written on a refusal, and output is never the input.
RescaleResult RescaleFile(const std::string& input, const std::string& output,
                          const RescaleOptions& options);

// The same up to the rewrite, with nothing written: what writing would
// cost, to ask a user before a lossy write.
RescaleResult EstimateRescale(const std::string& input, const RescaleOptions& options);

// The same job on bytes in memory, for a caller with no file system (a
// browser page) and for the tests: the rewritten bytes, held against the
// input as a written file is.
struct RescaledBytes {
    RescaleReport report;
    FileImage image;
};
std::variant<RescaledBytes, RescaleRefusal> RescaleBytes(FileImage bytes,
                                                         const RescaleOptions& options);
// What RescaleBytes would cost, with nothing rewritten.
RescaleResult EstimateRescaleBytes(FileImage bytes, const RescaleOptions& options);

} // namespace quorvel
