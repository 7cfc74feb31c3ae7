/*
 * Turns a completed check and its grid into one GridComparison, and decides which of its rows may
 * be recommended when a save may move only chosen tracks and kinds. Both makers fill the figures
 * through Counted. MakeGridComparison then asks WhyNotWritable at once, while MakeUnreadComparison
 * leaves writability at its default until the caller has set unread and called ReadWritability.
 * Recommended() weighs that writability, so its answer reflects the strict reading only after one
 * of these has asked for it.
 */
#include "GridComparison.h"

#include "GridCosts.h"
#include "Utf8Text.h"

#include <algorithm>

namespace quorvel::window {

namespace {

// Leaves tracks, kinds, only and writability at their defaults for the caller to fill.
GridComparison Counted(const FileCheck& check, const ResolutionGrid& grid,
                       std::span<const std::int32_t> targets) {
    const CheckOutcome& outcome = check.Outcome();
    GridComparison comparison;
    comparison.path = outcome.path;
    comparison.fileName = Utf8FromPath(PathFromUtf8(outcome.path).filename());
    comparison.rows = check.GridRows(targets);
    comparison.optimal = outcome.Optimal();
    // With no division the field holds 0, and KeepsDivisionAt() then refuses every resolution.
    comparison.division = outcome.division.value_or(0);
    comparison.meters = grid.Meters();
    comparison.lastTick = grid.LastTick();
    comparison.outcome = outcome;
    return comparison;
}

} // namespace

std::optional<std::int32_t> GridComparison::Recommended() const {
    if (!only) {
        return RecommendedWritable(rows, toleranceMs, writability);
    }
    // Rows the choice forbids are dropped before the weighing, so none of them can win by its
    // cost.
    std::vector<GridRow> chosen;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(chosen),
                 [&](const GridRow& row) { return MovesOnlyChosen(row); });
    return RecommendedWritable(chosen, toleranceMs, writability);
}

bool GridComparison::MovesOnlyChosen(const GridRow& row) const {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return !only || window::MovesOnlyChosen(tracks, row, *only);
}

std::optional<MoveChoice> HoldingBackChoice(const FileKinds& kinds) {
    if (kinds.heldBackBy.empty()) {
        return std::nullopt;
    }
    MoveChoice choice;
    for (const TrackKind& held : kinds.heldBackBy) {
        choice.tracks.push_back(held.track);
        choice.kinds.push_back(held.kind);
    }
    // unique drops only equal neighbours, hence the sort first: tracks 3, 1, 3 become 1, 3.
    const auto once = [](auto& values) {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    };
    once(choice.tracks);
    once(choice.kinds);
    return choice;
}

bool MovesOnlyChosen(std::span<const TrackResolution> tracks, const GridRow& row,
                     const MoveChoice& choice) {
    if (row.Exact()) {
        return true;
    }
    if (tracks.empty()) {
        return false;
    }
    for (const TrackResolution& track : tracks) {
        for (const EventKind kind : kAllEventKinds) {
            const KindResolution& events = track.kinds[IndexOf(kind)];
            // A kind whose optimal is 96 stays at 480 (480 % 96 is 0) but moves at 120 (remainder
            // 24), so there it must be chosen. Testing optimal > 0 first also keeps the remainder
            // from dividing by 0.
            if (events.events > 0 && events.optimal > 0 && row.resolution % events.optimal != 0 &&
                !choice.Chooses(track.track, kind)) {
                return false;
            }
        }
    }
    // A note off put later, or an End of Track pushed behind what moved,
    // lies in a track where something moved, which the choice takes, else
    // the loop above said so: it is chosen where its kind is.
    const auto takes = [&](EventKind kind) {
        // An empty list of kinds takes them all.
        return choice.kinds.empty() ||
               std::find(choice.kinds.begin(), choice.kinds.end(), kind) != choice.kinds.end();
    };
    return (row.notesLengthened == 0 || takes(EventKind::NoteEnd)) &&
           (row.eventsPushed == 0 || takes(EventKind::EndOfTrack));
}

GridComparison MakeGridComparison(const FileCheck& check, const ResolutionGrid& grid,
                                  std::span<const std::int32_t> targets) {
    GridComparison comparison = Counted(check, grid, targets);
    // The rows go in as an argument, so Counted must have filled them before this.
    comparison.writability =
        WhyNotWritable(comparison.outcome, check.State().FileData, comparison.rows);
    return comparison;
}

GridComparison MakeUnreadComparison(const FileCheck& check, const ResolutionGrid& grid) {
    return Counted(check, grid, {});
}

void ReadWritability(GridComparison& comparison) {
    if (!comparison.unread) {
        return;
    }
    comparison.writability =
        WhyNotWritable(comparison.outcome, *comparison.unread, comparison.rows);
    // Gives up this hold on the bytes and makes a second call return at once.
    comparison.unread.reset();
}

} // namespace quorvel::window
