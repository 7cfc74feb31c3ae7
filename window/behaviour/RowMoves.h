#pragma once

#include "GridComparison.h"
#include "MovedEvents.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where a row of the comparison moves the file: its moved events, counted per
// track, and the bars of the song they fall in, for the list and the strip
// under the table. UTF-8.
namespace quorvel::window {

// One track's share of a row's moved events.
struct TrackMoves {
    std::int32_t track = 0;
    std::size_t events = 0;

    bool operator==(const TrackMoves&) const = default;
};

// A bar of the song in which the row moves events: the largest error
// there, and the first of them in the list, for a face to scroll to.
struct BarMoves {
    std::int64_t bar = 1;
    double maxErrorMs = 0;
    std::size_t firstMove = 0;

    bool operator==(const BarMoves&) const = default;
};

struct RowMoves {
    std::int32_t resolution = 0;
    // In time, ties by track (within a track, in file order).
    std::vector<MovedEvent> events;
    std::vector<TrackMoves> tracks; // ascending, tracks that move only
    std::vector<BarMoves> bars;     // ascending, bars that move only
    // Bars of the song from its start to its last event; 0 where the file
    // counts no bars (SMPTE time).
    std::int64_t songBars = 0;
    double maxErrorMs = 0;
    // Why the rescale would not write the file at this resolution; then
    // nothing is listed.
    std::optional<RescaleRefusal> refused;
};

// The events rounding the compared file to resolution moves, as
// quorvel-rescale --round --to resolution moves them: the file is read
// again, from its path.
RowMoves FindRowMoves(const GridComparison& comparison, std::int32_t resolution);
// The same from the file's bytes, where the face holds them (the page).
RowMoves FindRowMoves(const GridComparison& comparison, std::span<const std::uint8_t> image,
                      std::int32_t resolution);

// The list's column headers, and the cells of the move at index: track,
// position, event, tick before and after, error in ms, what became of a
// note's length.
std::vector<std::string> MovesHeaders();
// Those columns by place.
enum MoveColumn : std::size_t {
    kMoveTrackColumn,
    kMovePlaceColumn,
    kMoveEventColumn,
    kMoveTickColumn,
    kMoveNewTickColumn,
    kMoveNewPlaceColumn,
    kMoveErrorColumn,
    kMoveChangeColumn,
};
// Which of those columns hold words (the event, the note's length).
std::vector<bool> MovesWordColumns();
std::vector<std::string> MoveCells(const GridComparison& comparison, const RowMoves& moves,
                                   std::size_t index);

// The list sorted by column (of MovesHeaders()), ascending or descending:
// the indices into moves.events in the order they are shown. Figures sort as
// figures (a move at a tempo of 0 last), words as their text; moves alike in
// that column stay in time.
std::vector<std::uint32_t> MovesOrder(const RowMoves& moves, std::size_t column, bool descending);

// Where each of moves.bars has its first move in the list shown in order
// (as MovesOrder gives it): a place in that order, for a face to scroll to.
std::vector<std::size_t> FirstMovesOfBars(const GridComparison& comparison, const RowMoves& moves,
                                          std::span<const std::uint32_t> order);

// The whole list as CSV, the header first, for a spreadsheet: UTF-8 with a
// byte order mark, lines ended CR LF; its rows in order (indices into
// moves.events), in time where none is given.
std::string MovesCsv(const GridComparison& comparison, const RowMoves& moves,
                     std::span<const std::uint32_t> order = {});
// The list's rows (indices into moves.events) as TSV under the header, as a
// table pasted into a spreadsheet takes it.
std::string MovesTsv(const GridComparison& comparison, const RowMoves& moves,
                     std::span<const std::size_t> rows);

// The line above the list: how many events move and in which tracks, or why
// nothing is listed.
std::string MovesSummary(const RowMoves& moves);

// The strip in words, for a screen reader and a tooltip: each run of bars
// that move, with its largest error; past kStripRunsSaid runs, how many more
// and their largest error, so that a row moving all over a long song is
// said in a breath rather than in hundreds of ranges.
inline constexpr std::size_t kStripRunsSaid = 10;
std::string StripText(const RowMoves& moves);

} // namespace quorvel::window
