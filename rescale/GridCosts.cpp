#include "GridCosts.h"

#include "RescalePlan.h"
#include "TickRewrite.h"

#include <algorithm>
#include <variant>

namespace quorvel {

GridRow RowOfCost(std::int32_t resolution, const RoundingCost& cost) {
    GridRow row;
    row.resolution = resolution;
    row.offGrid = cost.eventsMoved;
    row.offGridNotes = cost.notesMoved;
    row.maxError = cost.maxError;
    row.maxErrorMs = cost.maxErrorMs;
    row.first = cost.first;
    row.notesLengthened = cost.notesLengthened;
    row.notesKeptShort = cost.notesKeptShort;
    row.eventsPushed = cost.eventsPushed;
    return row;
}

std::vector<GridRow> RowsAsRescaled(const FileCheck& check, std::span<const std::int32_t> targets) {
    return RowsAsRescaled(check.GridRows(targets), check.Outcome(), check.State().FileData);
}

std::vector<GridRow> RowsAsRescaled(std::vector<GridRow> rows, const CheckOutcome& /*outcome*/,
                                    std::span<const std::uint8_t> /*image*/) {
    return rows;
}

} // namespace quorvel
