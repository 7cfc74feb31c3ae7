#pragma once

#include "FileCheck.h"
#include "GridCosts.h"
#include "MeterMap.h"
#include "RescalePlan.h"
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
    // What a save may move, as quorvel-rescale --only takes it: everything
    // where none. Rows that would move anything else are not recommended.
    std::optional<MoveChoice> only;
    // A save puts the events on the resolution's grid and keeps the
    // division, where the division is a multiple of the resolution.
    bool keepDivision = false;
    // Until the rescale's strict reading has said whether it would write the
    // file (ReadWritability): the checked file's bytes and its outcome. Read
    // only when the comparison opens, which a check alone should not wait for.
    std::shared_ptr<const FileImage> unread;
    CheckOutcome outcome;
    // Why the rescale would write no row of this file, or which rows it
    // would not.
    Writability writability;

    // The row within the tolerance that the rescale writes and that moves
    // only what the choice takes, as RecommendedWritable weighs them.
    std::optional<std::int32_t> Recommended() const;
    // Whether a save at the row moves only what the choice takes.
    bool MovesOnlyChosen(const GridRow& row) const;
    // Whether a save at resolution may keep the division.
    bool KeepsDivisionAt(std::int32_t resolution) const {
        return resolution > 0 && division > 0 && division % resolution == 0;
    }
};

// The tracks and kinds of event that hold the file back (FileKinds::
// heldBackBy), as a choice of what to move; none where nothing does. A choice
// is every listed kind in every listed track: where they hold it back in
// pairs of their own, it may take a few events more than those.
std::optional<MoveChoice> HoldingBackChoice(const FileKinds& kinds);

// Whether rounding to row's resolution moves only events that choice takes,
// told from what the check gathered: each track's kinds of event (a kind
// whose own resolution the row's is a multiple of stays), and the row's note
// offs put later and End of Track events pushed, which move with what
// moves in their track. It agrees with --only's refusal, which the rescale
// tells event by event. False without the tracks' figures.
bool MovesOnlyChosen(std::span<const TrackResolution> tracks, const GridRow& row,
                     const MoveChoice& choice);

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
