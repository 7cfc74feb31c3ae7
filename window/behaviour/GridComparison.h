#pragma once

#include "FileCheck.h"
#include "GridCosts.h"
#include "MeterMap.h"
#include "RescaleRefusal.h"
#include "ResolutionGrid.h"
#include "TrackMusic.h"
#include "TrackResolutions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::window {

using quorvel::kDefaultToleranceMs;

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
    // Where the song ends: its last event's tick.
    std::int64_t lastTick = 0;
    // Each track's figures and the file's kinds of event, where the check
    // gathered them, for the comparison's tracks.
    std::vector<TrackResolution> tracks;
    FileKinds kinds;
    // The largest error the recommended row may make.
    double toleranceMs = kDefaultToleranceMs;
    // Until the rescale's strict reading has said whether it would write the
    // file (ReadWritability): the checked file's bytes and its outcome. Read
    // only when the comparison opens, which a check alone should not wait for.
    std::shared_ptr<const FileImage> unread;
    CheckOutcome outcome;
    // Why the rescale would write no row of this file, or which rows it
    // would not.
    Writability writability;

    // The coarsest row within the tolerance that the rescale writes.
    std::optional<std::int32_t> Recommended() const {
        return RecommendedWritable(rows, toleranceMs, writability);
    }
};

// The comparison of a file whose check completed, with grid watching it:
// every listed row at its true cost, whether the rescale writes it, the
// file's meters and its name.
// targets are listed besides the divisors and the common resolutions.
GridComparison MakeGridComparison(const FileCheck& check, const ResolutionGrid& grid,
                                  std::span<const std::int32_t> targets = {});
// The same without asking whether the rescale writes it, which the comparison
// does when it opens: the caller hands it the checked file's bytes (unread)
// once this has returned.
GridComparison MakeUnreadComparison(const FileCheck& check, const ResolutionGrid& grid);
// Asks the rescale's strict reading whether it would write the file, once.
void ReadWritability(GridComparison& comparison);

} // namespace quorvel::window
