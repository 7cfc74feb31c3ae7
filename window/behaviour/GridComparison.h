#pragma once

#include "FileCheck.h"
#include "MeterMap.h"
#include "ResolutionGrid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::window {

// The tolerance a comparison opens with: an error a listener does not hear.
inline constexpr double kDefaultToleranceMs = 1.0;

// What the comparison of resolutions shows: the file a check completed and
// what writing it at each listed resolution would cost. UTF-8.
struct GridComparison {
    std::string path;
    std::string fileName;
    std::vector<GridRow> rows;
    std::optional<std::int32_t> optimal;
    std::int32_t division = 0;
    // The file's meters, to tell where each row's first move stands.
    MeterMap meters;
    // The largest error the recommended row may make.
    double toleranceMs = kDefaultToleranceMs;
    // Until the rows are costed (CostRows): the checked file's bytes and its
    // outcome. The rows where a note may lose its length are placed by the
    // rescale's planner only when the comparison opens, a pass over the file
    // each, which a check alone should not wait for.
    std::shared_ptr<const FileImage> uncosted;
    CheckOutcome outcome;

    // The coarsest row within the tolerance.
    std::optional<std::int32_t> Recommended() const {
        return RecommendedResolution(rows, toleranceMs);
    }
};

// The comparison of a file whose check completed, with grid watching it:
// every listed row at its true cost, the file's meters and its name.
// targets are listed besides the divisors and the common resolutions.
GridComparison MakeGridComparison(const FileCheck& check, const ResolutionGrid& grid,
                                  std::span<const std::int32_t> targets = {});
// The same with the rows as the check counted them, to be costed when the
// comparison opens: the caller hands it the checked file's bytes
// (uncosted) once this has returned.
GridComparison MakeCountedComparison(const FileCheck& check, const ResolutionGrid& grid);
// Gives every row its true cost, once.
void CostRows(GridComparison& comparison);

} // namespace quorvel::window
