/*
 * Turns a GridComparison into the texts and figures a view draws, and turns what the user does
 * into changes of that comparison, questions to the ComparedFile and calls back to the view. A
 * change to the marks or rows builds a new table and passes it to ShowTable, which lists the
 * chosen row's moves through RowChosen or puts that off until a save is over. A save goes from
 * SaveAt through the estimate and the rounding question to Write, and its outcome to SaveFinished.
 * The sort order and each bar's first place index into moves_, so TakeMoves replaces the moves and
 * clears both together.
 */
#include "ComparisonPresenter.h"

#include "ComparisonTexts.h"
#include "GridCosts.h"
#include "NumberText.h"
#include "RescaleMessages.h"
#include "RescalePlan.h"
#include "Utf8Text.h"

#include <algorithm>

namespace quorvel::window {

namespace {

std::string FirstMoved(const GridComparison& comparison, const std::optional<GridPosition>& first) {
    if (!first) {
        return std::string(kNothingMoves);
    }
    return PlaceText(first->tick,
                     comparison.meters.At(first->track, first->tick, comparison.division));
}

std::string FirstTrack(const std::optional<GridPosition>& first) {
    return first ? std::to_string(first->track) : std::string(kNothingMoves);
}

// One of three states comes first, unwritable winning over exact and exact over rounded. The marks
// are then added independently, so one row can be both optimal and recommended. An empty
// recommended equals no row's resolution.
std::string StateText(const GridComparison& comparison, const GridRow& row,
                      std::optional<std::int32_t> recommended) {
    std::string state(comparison.writability.Row(row.resolution) != nullptr ? kUnwritableState
                      : row.Exact()                                         ? kExactState
                                                                            : kRoundedState);
    if (!comparison.MovesOnlyChosen(row)) {
        state += kOthersMoveMark;
    }
    if (comparison.optimal == row.resolution) {
        state += kOptimalMark;
    }
    if (recommended == row.resolution) {
        state += RecommendedMark(comparison.toleranceMs);
    }
    return state;
}

// The row chosen as the comparison opens: the recommended one for a file
// whose every tick counts (÷1), where the optimal resolution is the
// division itself and saves nothing; the optimal one otherwise.
std::optional<std::int32_t> FirstChoice(const GridComparison& comparison) {
    // With a division of 480 and an optimal of 480, a recommended 96 is chosen. With an optimal of
    // 120, 120 is chosen whatever is recommended. Where every tick counts but nothing is
    // recommended, the choice falls back to the optimal.
    const bool everyTickCounts = comparison.optimal == comparison.division;
    if (const auto recommended = comparison.Recommended(); everyTickCounts && recommended) {
        return recommended;
    }
    return comparison.optimal;
}

// The tracks some of whose events are off the grid of resolution: a track's
// events all fall on it exactly where it is a multiple of the track's own
// optimal resolution.
std::vector<std::int32_t> MovingTracks(std::span<const TrackResolution> tracks,
                                       std::int32_t resolution) {
    std::vector<std::int32_t> moving;
    for (const TrackResolution& track : tracks) {
        // A track with an optimal of 24 stays put at 96, as 96 % 24 is 0, and moves at 60, where
        // 12 is left over. The test above 0 also keeps the remainder from dividing by zero.
        if (track.optimal > 0 && resolution % track.optimal != 0) {
            moving.push_back(track.track);
        }
    }
    return moving;
}

} // namespace

ComparisonTable MakeComparisonTable(const GridComparison& comparison) {
    ComparisonTable table;
    table.title = std::string(kComparisonTitle) + comparison.fileName;
    table.headers = {std::string(kResolutionHeader),
                     std::string(kStateHeader),
                     std::string(kEventsHeader),
                     std::string(kNotesHeader),
                     std::string(kLengthenedHeader),
                     std::string(kErrorMsHeader),
                     ErrorTicksHeader(comparison.division),
                     std::string(kFirstTrackHeader),
                     std::string(kFirstHeader),
                     std::string(kMovingHeader)};
    const std::optional<std::int32_t> recommended = comparison.Recommended();
    const std::optional<std::int32_t> chosen = FirstChoice(comparison);
    // Which tracks a row moves, where the file has more than one.
    const auto movingTracks = [&](std::int32_t resolution) {
        return comparison.tracks.size() > 1
                   ? MovingTracksText(MovingTracks(comparison.tracks, resolution))
                   : std::string();
    };
    for (const GridRow& row : comparison.rows) {
        if (chosen == row.resolution) {
            // The row's cells are not pushed yet, so the size is the index this row is about to
            // get.
            table.chosenRow = table.cells.size();
        }
        if (recommended == row.resolution) {
            table.recommendedRow = table.cells.size();
            table.recommendation = RecommendationText(row);
        }
        // These ten cells must keep the order of the ten headers above. Each pass also adds one
        // resolution, so an index means the same row in cells, resolutions and comparison.rows,
        // and the presenter relies on that when it looks up the selected row.
        table.cells.push_back(
            {std::to_string(row.resolution), StateText(comparison, row, recommended),
             std::to_string(row.offGrid), std::to_string(row.offGridNotes),
             std::to_string(row.notesLengthened),
             row.tempoZero ? std::string(kTempoZero) : Fixed(row.maxErrorMs, 2),
             Fixed(row.maxError, 2), FirstTrack(row.first), FirstMoved(comparison, row.first),
             row.Exact() ? std::string(kNothingMoves)
                         : MovingKindsText(row.offGridByKind) + movingTracks(row.resolution)});
        table.resolutions.push_back(row.resolution);
    }
    table.typedMax = kLargestResolution;
    table.typedDefault = chosen.value_or(1);
    table.tolerance = Fixed(comparison.toleranceMs, 2);
    table.tracks = TrackLines(comparison.tracks, comparison.kinds);
    if (const auto holding = HoldingBackChoice(comparison.kinds)) {
        // The order is a contract with MoveChoiceChosen: index 0 moves everything, index 1 only
        // what holds the file back.
        table.moveChoices = {std::string(kMoveEverything), HoldingBackText(*holding)};
        table.moveChoice = comparison.only ? 1 : 0;
    }
    return table;
}

std::string BusyFailureText(BusyEnd end) {
    // Running out of memory is worded as the refusal of that kind is, so it reads the same whether
    // the rescale or the busy work reports it.
    if (end == BusyEnd::OutOfMemory) {
        RescaleRefusal refusal;
        refusal.kind = RescaleRefusalKind::OutOfMemory;
        return RescaleRefusalMessage(refusal);
    }
    return std::string(kBusyWorkFailed);
}

MovesList MakeMovesList(const RowMoves& moves) {
    MovesList list;
    list.summary = MovesSummary(moves);
    list.failed = moves.refused.has_value();
    list.headers = MovesHeaders();
    list.wordColumns = MovesWordColumns();
    list.count = moves.events.size();
    // bars ascend, so the last one is the furthest. A song that counts 0 bars with a last move in
    // bar 12 gets a strip of 12, and no listed bar lies beyond the strip.
    list.songBars =
        moves.bars.empty() ? moves.songBars : std::max(moves.songBars, moves.bars.back().bar);
    for (const BarMoves& bar : moves.bars) {
        // The shade is the bar's share of the row's largest error: 2 ms of 8 gives 0.25. Where the
        // largest is 0 there is nothing to divide by, and the cell gets the full shade.
        list.strip.push_back({bar.bar,
                              moves.maxErrorMs > 0 ? bar.maxErrorMs / moves.maxErrorMs : 1.0,
                              StripRunText(std::to_string(bar.bar), bar.maxErrorMs)});
    }
    list.stripText = StripText(moves);
    return list;
}

double StripDarkness(const StripCell& cell) {
    // Shades 0, 0.5 and 1 give 0.25, 0.625 and 1. The result is never 0, which StripRuns keeps for
    // blank columns.
    return 0.25 + 0.75 * std::clamp(cell.shade, 0.0, 1.0);
}

StripSpan StripCellSpan(std::int64_t bar, std::int64_t songBars, int width) {
    // Bars count from 1, and a cell ends where the next bar's begins, so neighbours meet without a
    // gap. Three bars over 100 pixels give 0 to 33, 33 to 66 and 66 to 100. With 400 bars over 100
    // pixels, bar 1 would start and end at 0, so its right edge is raised to 1.
    const auto leftOf = [&](std::int64_t b) {
        return songBars <= 0 ? 0 : static_cast<int>((b - 1) * width / songBars);
    };
    const int left = leftOf(bar);
    return {left, std::max(leftOf(bar + 1), left + 1)};
}

std::optional<std::size_t> StripCellAt(int x, std::span<const StripCell> cells,
                                       std::int64_t songBars, int width) {
    if (songBars <= 0 || width <= 0 || x < 0 || x >= width) {
        return std::nullopt;
    }
    // The last cell that starts at x or before: the spans only grow with the
    // bar, so no cell before it reaches further.
    const auto after = std::partition_point(cells.begin(), cells.end(), [&](const StripCell& cell) {
        return StripCellSpan(cell.bar, songBars, width).left <= x;
    });
    if (after == cells.begin()) {
        return std::nullopt;
    }
    const auto at = std::prev(after);
    // The cell found may end before x, with blank bars between. With 10 bars over 100 pixels and
    // cells for bars 2 and 5, x = 25 finds bar 2, which covers 10 to 20, and so gives none; x = 45
    // gives index 1.
    if (StripCellSpan(at->bar, songBars, width).right <= x) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - cells.begin());
}

std::vector<StripRun> StripRuns(std::span<const StripCell> cells, std::int64_t songBars,
                                int width) {
    std::vector<StripRun> runs;
    if (songBars <= 0 || width <= 0) {
        return runs;
    }
    // First each pixel column takes the darkest cell over it, then equal neighbours are joined
    // into runs. A column left at 0 has no cell.
    std::vector<double> columns(static_cast<std::size_t>(width), 0.0);
    for (const StripCell& cell : cells) {
        const StripSpan span = StripCellSpan(cell.bar, songBars, width);
        const double darkness = StripDarkness(cell);
        // Clamped to the strip, since a bar outside the song would otherwise write outside
        // columns.
        for (int x = std::max(span.left, 0); x < std::min(span.right, width); ++x) {
            double& column = columns[static_cast<std::size_t>(x)];
            column = std::max(column, darkness);
        }
    }
    for (int x = 0; x < width;) {
        const double darkness = columns[static_cast<std::size_t>(x)];
        int end = x + 1;
        // Comparing doubles exactly works here because columns under one cell hold the same stored
        // value. Columns of 0, 0.5, 0.5 and 1 give the runs 1 to 3 at 0.5 and 3 to 4 at 1.
        while (end < width && columns[static_cast<std::size_t>(end)] == darkness) {
            ++end;
        }
        if (darkness > 0) {
            runs.push_back({x, end, darkness});
        }
        x = end;
    }
    return runs;
}

std::size_t StripCellAfter(StripKey key, std::size_t focused, std::size_t count) {
    // The 0 returned for no cells is not a valid index, so the caller has to check it, as GoToRow
    // does.
    if (count == 0) {
        return 0;
    }
    switch (key) {
    case StripKey::Previous:
        // focused may lie past the end of a list that has become shorter: from 9 with 5 cells,
        // Previous goes to 4, the last one. At the first cell it stays there.
        return focused > 0 ? std::min(focused, count) - 1 : 0;
    case StripKey::Next:
        return std::min(focused + 1, count - 1);
    case StripKey::First:
        return 0;
    case StripKey::Last:
        return count - 1;
    case StripKey::Choose:
        break;
    }
    return std::min(focused, count - 1);
}

std::optional<std::int32_t> AcceptedResolution(std::optional<std::int64_t> typed) {
    // The range is checked before narrowing: 4294967297 cast to 32 bits would be 1 and pass as a
    // resolution.
    if (!typed || *typed < 1 || *typed > kLargestResolution) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*typed);
}

// Members are initialised in the order they are declared, so comparison_ must stay before onDisk_,
// which takes its path from the member because the parameter has been moved from. file_ refers to
// this object's own onDisk_, so in a copied presenter it would still point into the first one.
ComparisonPresenter::ComparisonPresenter(ComparisonView& view, GridComparison comparison)
    : view_(view), comparison_(std::move(comparison)), onDisk_(comparison_.path), file_(onDisk_) {}

// file is kept by reference and must outlive the presenter.
ComparisonPresenter::ComparisonPresenter(ComparisonView& view, GridComparison comparison,
                                         ComparedFile& file)
    : view_(view), comparison_(std::move(comparison)), onDisk_(comparison_.path), file_(file) {}

void ComparisonPresenter::Open() {
    // Where at the row chosen first only what holds the file back moves, a
    // save moves only that, so that a later change to the file moving more
    // is refused, not written.
    if (const auto holding = HoldingBackChoice(comparison_.kinds)) {
        const auto chosen = FirstChoice(comparison_);
        const auto row =
            std::find_if(comparison_.rows.begin(), comparison_.rows.end(),
                         [&](const GridRow& candidate) { return candidate.resolution == chosen; });
        if (row != comparison_.rows.end() && !row->Exact() &&
            MovesOnlyChosen(comparison_.tracks, *row, *holding)) {
            comparison_.only = holding;
        }
    }
    // Comes after only is set, since the table's move choice and the marks of its rows are read
    // from it.
    ShowTable(MakeComparisonTable(comparison_));
}

RescaleOptions ComparisonPresenter::SaveOptions(std::int32_t resolution) const {
    // Rounding is asked for once, by the presenter's own question; an exact
    // resolution writes the very same file either way. The save dialog has
    // asked before a file is replaced.
    RescaleOptions options(resolution, true, true);
    options.only = comparison_.only;
    options.keepDivision = comparison_.keepDivision;
    return options;
}

void ComparisonPresenter::MoveChoiceChosen(std::size_t index) {
    const auto holding = HoldingBackChoice(comparison_.kinds);
    // An index other than 1 moves everything, and so does 1 where nothing holds the file back.
    comparison_.only = index == 1 ? holding : std::nullopt;
    Remark();
}

void ComparisonPresenter::KeepDivisionChanged(bool checked) {
    const std::optional<std::size_t> row = view_.SelectedRow();
    const bool offered = row && *row < comparison_.rows.size() &&
                         comparison_.KeepsDivisionAt(comparison_.rows[*row].resolution);
    comparison_.keepDivision = checked && offered;
    // The result is sent back to the view, so a box checked on a row that does not offer it is
    // cleared again.
    view_.ShowKeepDivision(offered, comparison_.keepDivision);
}

void ComparisonPresenter::ShowTable(const ComparisonTable& table, List list) {
    // A face may report the rows it passes through as it fills the table:
    // only the row chosen in the end is listed.
    showingTable_ = true;
    view_.ShowTable(table);
    showingTable_ = false;
    if (list == List::AfterSave && table.chosenRow) {
        const std::int32_t resolution = comparison_.rows[*table.chosenRow].resolution;
        // Set before the view is told, so that a RowChosen for this row returns early and does not
        // read the file while the save is still asking. The old moves are dropped as well, because
        // the view asks for cells by index and would get those of the row listed before.
        listAfterSave_ = resolution;
        TakeMoves(std::nullopt);
        view_.ShowMoves(ListSaying(MovesAfterSaveText(resolution), false));
        return;
    }
    RowChosen();
}

MovesList ComparisonPresenter::ListSaying(std::string text, bool failed) {
    // Built from empty moves, so the headers and column kinds stay while the count and the strip
    // are empty.
    MovesList list = MakeMovesList(RowMoves{});
    list.summary = std::move(text);
    list.failed = failed;
    return list;
}

void ComparisonPresenter::RowChosen() {
    const std::optional<std::size_t> row = view_.SelectedRow();
    // SelectedRow comes from the view, so it is checked against the rows before it is used as an
    // index.
    if (showingTable_ || !row || *row >= comparison_.rows.size()) {
        return;
    }
    const std::int32_t resolution = comparison_.rows[*row].resolution;
    // A row whose resolution the division is no multiple of clears the
    // check: a box left checked and greyed would say it still holds.
    const bool offered = comparison_.KeepsDivisionAt(resolution);
    comparison_.keepDivision = comparison_.keepDivision && offered;
    view_.ShowKeepDivision(offered, comparison_.keepDivision);
    if (listAfterSave_ == resolution || (moves_ && moves_->resolution == resolution)) {
        return;
    }
    // Choosing another row ends the wait for the earlier one, and SaveFinished then has nothing
    // left to list.
    listAfterSave_.reset();
    // Found aside, and taken once the work is done: while it runs, the view
    // goes on drawing the list it shows, which reads moves_ on this thread.
    std::optional<RowMoves> found;
    const BusyEnd end = view_.RunBusy([&] { found = file_.Moves(comparison_, resolution); });
    TakeMoves(std::move(found));
    if (end != BusyEnd::Done) {
        // The row stays chosen, and the list says why it lists nothing.
        TakeMoves(std::nullopt);
        view_.ShowMoves(ListSaying(BusyFailureText(end), true));
        view_.Beep();
        return;
    }
    // moves_ is read without a test: Done has to mean that the work ran to its end and filled
    // found.
    view_.ShowMoves(MakeMovesList(*moves_));
}

void ComparisonPresenter::BarChosen(std::optional<std::int64_t> bar) {
    if (!moves_) {
        return;
    }
    // The search gives the first bar not below the wanted one, which may be a later bar: with
    // moves in bars 3 and 7, bar 5 finds 7, and the test below turns that into a beep.
    const auto at = std::lower_bound(
        moves_->bars.begin(), moves_->bars.end(), bar.value_or(0),
        [](const BarMoves& cell, std::int64_t wanted) { return cell.bar < wanted; });
    if (!bar || at == moves_->bars.end() || at->bar != *bar) {
        view_.Beep();
        return;
    }
    // firstMove counts in time order, which is the list's order only while unsorted. Once sorted,
    // barsFirst_ gives the place in the shown order, with one entry for each of moves_->bars.
    view_.ScrollMovesTo(order_.empty()
                            ? at->firstMove
                            : barsFirst_.at(static_cast<std::size_t>(at - moves_->bars.begin())));
}

void ComparisonPresenter::TakeMoves(std::optional<RowMoves> moves) {
    moves_ = std::move(moves);
    // These hold indices into the previous events. Kept with a shorter list, they would make Shown
    // point past its end.
    order_.clear();
    sortColumn_.reset();
    descending_ = false;
    barsFirst_.clear();
}

void ComparisonPresenter::MovesHeaderClicked(std::size_t column) {
    if (!moves_ || moves_->events.empty() || column >= MovesHeaders().size()) {
        return;
    }
    // Worked out before sortColumn_ changes, as it needs the earlier column. A first click on a
    // column sorts ascending, a second descending, a third ascending again.
    descending_ = sortColumn_ == column && !descending_;
    sortColumn_ = column;
    order_ = MovesOrder(*moves_, column, descending_);
    // Needs the new order_, and both must be in place before ShowMoves, since the view may ask for
    // cells and bars by the new places at once.
    barsFirst_ = FirstMovesOfBars(comparison_, *moves_, order_);
    MovesList list = MakeMovesList(*moves_);
    list.sortColumn = sortColumn_;
    list.descending = descending_;
    view_.ShowMoves(list);
}

std::vector<std::string> ComparisonPresenter::MoveCells(std::size_t index) const {
    if (!moves_ || index >= moves_->events.size()) {
        return {};
    }
    // Qualified because the member of the same name hides the free function.
    return window::MoveCells(comparison_, *moves_, Shown(index));
}

void ComparisonPresenter::AddRow(std::int32_t resolution, const RescaleReport& estimate) {
    std::vector<GridRow>& rows = comparison_.rows;
    // The rows must be in ascending order of resolution for this search, and inserting at the
    // place found keeps them so.
    const auto at = std::lower_bound(
        rows.begin(), rows.end(), resolution,
        [](const GridRow& row, std::int32_t wanted) { return row.resolution < wanted; });
    // A resolution that is already a row, as in a save of the selected row, keeps its row and its
    // list, and no listing is put off.
    if (at != rows.end() && at->resolution == resolution) {
        return;
    }
    // Taken before the insert, which may invalidate the iterator. Adding 120 to rows 48, 96 and
    // 192 gives index 2, and that row is chosen below in place of the opening choice.
    const auto index = static_cast<std::size_t>(at - rows.begin());
    rows.insert(at, RowOfCost(resolution, estimate.cost));
    ComparisonTable table = MakeComparisonTable(comparison_);
    table.chosenRow = index;
    ShowTable(table, List::AfterSave);
}

void ComparisonPresenter::ToleranceEdited(std::string_view text) {
    const std::optional<double> tolerance = ParseMilliseconds(text);
    // Text that is no valid tolerance leaves the old tolerance and the marks as they were.
    if (!tolerance) {
        view_.ShowSaveResult(kToleranceOutOfRange, true);
        return;
    }
    comparison_.toleranceMs = *tolerance;
    Remark();
    // Clears the message an earlier entry out of range may have left.
    view_.ShowSaveResult("", false);
}

void ComparisonPresenter::Remark() {
    const std::optional<std::size_t> selected = view_.SelectedRow();
    ComparisonTable table = MakeComparisonTable(comparison_);
    // The new table comes with the opening choice as its row. The rows themselves have not
    // changed, so the index selected before still names the same resolution and replaces it.
    if (selected && *selected < table.cells.size()) {
        table.chosenRow = selected;
    }
    ShowTable(table);
}

void ComparisonPresenter::SaveRowRequested() {
    const std::optional<std::size_t> row = view_.SelectedRow();
    if (!row || *row >= comparison_.rows.size()) {
        view_.Beep();
        return;
    }
    SaveAt(comparison_.rows[*row].resolution);
}

void ComparisonPresenter::SaveTypedRequested() {
    const std::optional<std::int32_t> resolution = AcceptedResolution(view_.TypedResolution());
    if (!resolution) {
        view_.ShowSaveResult(kTypedOutOfRange, true);
        view_.Beep();
        return;
    }
    SaveAt(*resolution);
}

void ComparisonPresenter::EnterPressed(EnterIn where) {
    switch (where) {
    case EnterIn::TypedField:
        SaveTypedRequested();
        return;
    case EnterIn::Table:
        SaveRowRequested();
        return;
    case EnterIn::ToleranceField:
        return;
    }
}

void ComparisonPresenter::TableKeyPressed(TableKey key) {
    const std::size_t rows = comparison_.rows.size();
    // With no row selected, the keys count from row 0.
    const std::size_t focused = view_.SelectedRow().value_or(0);
    switch (key) {
    case TableKey::Enter:
        SaveRowRequested();
        return;
    case TableKey::Escape:
        view_.Close();
        return;
    case TableKey::Up:
        return GoToRow(StripCellAfter(StripKey::Previous, focused, rows));
    case TableKey::Down:
        return GoToRow(StripCellAfter(StripKey::Next, focused, rows));
    case TableKey::Home:
        return GoToRow(StripCellAfter(StripKey::First, focused, rows));
    case TableKey::End:
        return GoToRow(StripCellAfter(StripKey::Last, focused, rows));
    case TableKey::Space:
        return GoToRow(StripCellAfter(StripKey::Choose, focused, rows));
    }
}

void ComparisonPresenter::GoToRow(std::size_t row) {
    if (row >= comparison_.rows.size()) {
        return;
    }
    // The view must select first, as RowChosen asks it for the selected row. Should the view
    // report the selection itself, the second call finds the row already listed and returns.
    view_.SelectRow(row);
    RowChosen();
}

void ComparisonPresenter::SaveAt(std::int32_t resolution) {
    if (asking_) {
        return;
    }
    std::optional<RescaleResult> estimate;
    if (const BusyEnd end =
            view_.RunBusy([&] { estimate = file_.Estimate(SaveOptions(resolution)); });
        end != BusyEnd::Done) {
        SaveFinished(BusyFailureText(end), true);
        return;
    }
    if (const auto* refusal = std::get_if<RescaleRefusal>(&*estimate)) {
        SaveFinished(RescaleRefusalMessage(*refusal), true);
        return;
    }
    const RescaleReport cost = std::get<RescaleReport>(*estimate);
    // Asked about, the resolution is a row with what it costs, chosen, even
    // where the user declines to write it.
    AddRow(resolution, cost);
    // An exact resolution moves nothing, so it goes to Write without a question.
    if (!cost.exact) {
        switch (view_.ConfirmRounding(RoundingQuestion(cost))) {
        case Reply::Yes:
            break;
        case Reply::No:
            SaveFinished("", false);
            return;
        case Reply::Later:
            // Only the resolution is kept. The save is not over, so SaveFinished is not called,
            // and a listing put off by AddRow goes on waiting until RoundingAnswered.
            asking_ = resolution;
            return;
        }
    }
    Write(resolution);
}

void ComparisonPresenter::RoundingAnswered(bool yes) {
    if (!asking_) {
        return;
    }
    const std::int32_t resolution = *asking_;
    // Cleared before going on, so that a second answer does nothing and a new save can start.
    asking_.reset();
    if (!yes) {
        SaveFinished("", false);
        return;
    }
    Write(resolution);
}

// Each way out of here goes through SaveFinished, which also lists the moves AddRow put off. A new
// early return has to do the same.
void ComparisonPresenter::Write(std::int32_t resolution) {
    const std::optional<std::string> output =
        view_.AskOutputPath(file_.SuggestedOutput(resolution));
    // An empty path counts as a cancel, like none.
    if (!output || output->empty()) {
        SaveFinished("", false);
        return;
    }
    std::optional<RescaleResult> written;
    if (const BusyEnd end =
            view_.RunBusy([&] { written = file_.Write(*output, SaveOptions(resolution)); });
        end != BusyEnd::Done) {
        SaveFinished(BusyFailureText(end), true);
        return;
    }
    if (const auto* refusal = std::get_if<RescaleRefusal>(&*written)) {
        SaveFinished(RescaleRefusalMessage(*refusal), true);
        return;
    }
    const std::string name = Utf8FromPath(PathFromUtf8(*output).filename());
    SaveFinished(RescaleDoneMessage(name, std::get<RescaleReport>(*written)), false);
}

std::string ComparisonPresenter::CopyMoves(std::span<const std::size_t> rows) {
    if (!moves_ || moves_->events.empty() || rows.empty()) {
        view_.Beep();
        return {};
    }
    std::vector<std::size_t> shown;
    for (const std::size_t row : rows) {
        if (row < moves_->events.size()) {
            // The face gives places in the list as shown, while the text needs indices into the
            // events: with an order of 2, 0, 1, place 0 is event 2. Places past the end are
            // skipped.
            shown.push_back(Shown(row));
        }
    }
    return MovesTsv(comparison_, *moves_, shown);
}

void ComparisonPresenter::SaveMovesRequested() {
    if (!moves_ || moves_->events.empty()) {
        SaveFinished(std::string(kMovesNothingToSave), true);
        return;
    }
    const std::optional<std::string> output =
        view_.AskListPath(file_.SuggestedList(moves_->resolution));
    if (!output || output->empty()) {
        SaveFinished("", false);
        return;
    }
    std::optional<RescaleRefusal> refused;
    // Made before the busy work starts, so that work handles finished text and does not touch
    // moves_. An empty order_ means the events are in time order.
    const std::string csv = MovesCsv(comparison_, *moves_, order_);
    if (const BusyEnd end = view_.RunBusy([&] { refused = file_.WriteList(*output, csv); });
        end != BusyEnd::Done) {
        SaveFinished(BusyFailureText(end), true);
        return;
    }
    if (refused) {
        SaveFinished(RescaleRefusalMessage(*refused), true);
        return;
    }
    SaveFinished(
        MovesSavedText(Utf8FromPath(PathFromUtf8(*output).filename()), moves_->events.size()),
        false);
}

void ComparisonPresenter::SaveFinished(const std::string& text, bool failed) {
    view_.ShowSaveResult(text, failed);
    if (failed) {
        view_.Beep();
    }
    if (listAfterSave_) {
        // Cleared before RowChosen, which returns early for the resolution still waiting and would
        // leave its moves unlisted.
        listAfterSave_.reset();
        RowChosen();
    }
}

} // namespace quorvel::window
