/*
 * Lists the events that rounding a file to one resolution would move, and turns that list into
 * table cells, sort orders, CSV, TSV and summary texts. FindRowMoves gathers the events, sorts
 * them by time and then tallies them per track and bar; everything else reads the finished
 * RowMoves. Rows are named by their index in moves.events, so that vector must keep its order once
 * tallied: sorting the table yields a list of indices instead. A refused RowMoves holds no events,
 * and the summary gives the reason.
 */
#include "RowMoves.h"

#include "ComparisonTexts.h"
#include "FileLoading.h"
#include "NumberText.h"
#include "RescaleMessages.h"
#include "SmfLayout.h"
#include "TrackNames.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace quorvel::window {

namespace {

// The tick must be counted in the file's own division, as the meters are asked with it. No value
// means that the track has no bars to count there, and callers fall back to plain ticks or skip
// the move.
std::optional<BarBeat> PlaceOf(const GridComparison& comparison, std::int32_t track,
                               std::int64_t tick) {
    return comparison.meters.At(track, tick, comparison.division);
}

// Where a moved event lands, in bars and beats of the file's meters and in
// ticks of the new resolution: the beat it falls in, and how far into it.
std::string NewPlaceText(const GridComparison& comparison, std::int32_t resolution,
                         const MovedEvent& moved) {
    // A division of 0 would otherwise be divided by below.
    const std::int32_t division = std::max(comparison.division, 1);
    // newTick is in the file's ticks and may be fractional, while the meters take whole ones.
    // Rounding down keeps it from being looked up in the following beat.
    const auto atFile = static_cast<std::int64_t>(std::floor(moved.newTick));
    const std::optional<BarBeat> place = PlaceOf(comparison, moved.track, atFile);
    const auto newTick =
        static_cast<std::int64_t>(std::llround(moved.newTick * resolution / division));
    if (!place) {
        return "ティック " + std::to_string(newTick);
    }
    BarBeat atResolution = *place;
    // The fraction is kept until the last step. With division 480 and resolution 100, a newTick of
    // 964.8 is looked up at 964, 4 ticks into a beat starting at 960; (964.8 - 960) * 100 / 480
    // gives tick 1 of a beat 100 ticks long.
    const double beatStart = static_cast<double>(atFile) - place->beatTick;
    atResolution.beatTick = std::round((moved.newTick - beatStart) * resolution / division);
    atResolution.beatLength = place->beatLength * resolution / division;
    return PositionText(atResolution);
}

// Counts per track and per bar, once the events are listed.
void Tally(const GridComparison& comparison, RowMoves& moves) {
    // Ordered maps, so that bars and tracks come out ascending; FirstMovesOfBars searches the bars
    // by halves and relies on it.
    std::map<std::int64_t, BarMoves> bars;
    std::map<std::int32_t, std::size_t> tracks;
    for (std::size_t i = 0; i < moves.events.size(); ++i) {
        const MovedEvent& moved = moves.events[i];
        ++tracks[moved.track];
        // A move without a figure in milliseconds counts as 0, so it never raises the largest
        // error, though it is still counted for its track and bar.
        moves.maxErrorMs = std::max(moves.maxErrorMs, moved.errorMs.value_or(0));
        if (const std::optional<BarBeat> place =
                PlaceOf(comparison, moved.track, moved.event.tick)) {
            // The list goes in time: the bar's first move in the list is the
            // one met first.
            auto [at, added] = bars.try_emplace(place->bar, BarMoves{place->bar, 0, i});
            at->second.maxErrorMs = std::max(at->second.maxErrorMs, moved.errorMs.value_or(0));
        }
    }
    for (const auto& [bar, cell] : bars) {
        moves.bars.push_back(cell);
    }
    for (const auto& [track, events] : tracks) {
        moves.tracks.push_back({track, events});
    }
    // The song's length is read from track 1's meters. Where they give no place, songBars keeps
    // its 0.
    if (const std::optional<BarBeat> end = PlaceOf(comparison, 1, comparison.lastTick)) {
        moves.songBars = end->bar;
    }
}

// What a moved event is, in the window's words: "ノートオン C4 ch 10",
// "サステイン（CC64）ch 1", "テンポ".
std::string MoveWords(const MovedEvent& moved) {
    // The low four bits hold the channel from 0, shown from 1: status 0x93 is channel 4. The
    // suffix is built before the kind is known and goes unused for statuses from 0xF0 up.
    const StrictEvent& event = moved.event;
    const std::string channel = " ch " + std::to_string((event.status & 0x0F) + 1);
    switch (event.status & 0xF0) {
    case 0x80:
        return "ノートオフ " + NoteName(event.data1) + channel;
    case 0x90:
        // In MIDI a note on with velocity 0 ends the note.
        return (event.data2 != 0 ? "ノートオン " : "ノートオフ ") + NoteName(event.data1) + channel;
    case 0xA0:
        return "キープレッシャー " + NoteName(event.data1) + channel;
    case 0xB0:
        switch (event.data1) {
        case 64:
            return "サステイン（CC64）" + channel;
        case 66:
            return "ソステヌート（CC66）" + channel;
        case 67:
            return "ソフトペダル（CC67）" + channel;
        default:
            return "コントロールチェンジ " + std::to_string(event.data1) + channel;
        }
    case 0xC0:
        return "プログラムチェンジ " + std::to_string(event.data1) + channel;
    case 0xD0:
        return "チャンネルプレッシャー" + channel;
    case 0xE0:
        return "ピッチベンド" + channel;
    default:
        break;
    }
    // Statuses from 0xF0 up arrive here; metaType is looked at only once the status is known to be
    // a meta event's.
    if (event.status != smf::kMetaStatus) {
        return "システムエクスクルーシブ";
    }
    switch (moved.metaType) {
    case smf::kSetTempoType:
        return "テンポ";
    case smf::kTimeSignatureType:
        return "拍子";
    case smf::kEndOfTrackType:
        return "トラックの終わり";
    default:
        return "メタイベント";
    }
}

// A track as the list names it: its number, and its name where it reads.
std::string TrackCell(const GridComparison& comparison, std::int32_t track) {
    // Tracks count from 1, the vector from 0. Track 0 would wrap to a huge index here, which the
    // track >= 1 test below keeps from being used.
    const auto at = static_cast<std::size_t>(track - 1);
    if (track >= 1 && at < comparison.tracks.size()) {
        if (const auto name = ReadableTrackName(comparison.tracks[at].name)) {
            return std::to_string(track) + "（" + *name + "）";
        }
    }
    return std::to_string(track);
}

// A move marked both lengthened and keptShort is called lengthened; one marked neither gets an
// empty cell.
std::string Change(const MovedEvent& moved) {
    return std::string(moved.lengthened  ? kLengthenedChange
                       : moved.keptShort ? kKeptShortChange
                                         : std::string_view());
}

// A run of one bar is written as a single number, 4 rather than 4–4.
std::string BarRun(std::int64_t first, std::int64_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "–" + std::to_string(last);
}

} // namespace

RowMoves FindRowMoves(const GridComparison& comparison, std::int32_t resolution) {
    RowMoves moves;
    moves.resolution = resolution;
    const std::optional<FileImage> image =
        ReadWholeFile(PathFromUtf8(comparison.path), static_cast<std::uint64_t>(kMaxOffset));
    if (!image) {
        // Gone since it was checked: said as the check says it.
        RescaleRefusal refusal;
        // The refusal is shaped like a failed check, so that MovesSummary words it through the
        // same path as the rescale's own refusals.
        refusal.kind = RescaleRefusalKind::CheckFailed;
        refusal.check.path = comparison.path;
        refusal.check.failureKind = CheckFailureKind::NoFile;
        moves.refused = refusal;
        return moves;
    }
    return FindRowMoves(comparison, *image, resolution);
}

RowMoves FindRowMoves(const GridComparison& comparison, std::span<const std::uint8_t> image,
                      std::int32_t resolution) {
    RowMoves moves;
    moves.resolution = resolution;
    moves.refused = ForEachMovedEvent(
        image, resolution, [&](const MovedEvent& moved) { moves.events.push_back(moved); });
    // Whatever the callback had listed by then is dropped, and with no tally the bars and tracks
    // stay empty too.
    if (moves.refused) {
        moves.events.clear();
        return moves;
    }
    // In time, ties by track: the list's first move is the table's first.
    std::stable_sort(moves.events.begin(), moves.events.end(),
                     [](const MovedEvent& a, const MovedEvent& b) {
                         // Moves alike in tick and track keep the order in which ForEachMovedEvent
                         // gave them, thanks to the stable sort.
                         return std::tie(a.event.tick, a.track) < std::tie(b.event.tick, b.track);
                     });
    // Must follow the sort, since each bar's firstMove is an index into the sorted list.
    Tally(comparison, moves);
    return moves;
}

// The order here is that of MoveColumn, MovesWordColumns and MoveCells: a column added or moved in
// one must be changed in all four, or cells land under the wrong header.
std::vector<std::string> MovesHeaders() {
    return {std::string(kMoveTrackHeader),   std::string(kMovePositionHeader),
            std::string(kMoveEventHeader),   std::string(kMoveTickHeader),
            std::string(kMoveNewTickHeader), std::string(kMoveNewPositionHeader),
            std::string(kMoveErrorHeader),   std::string(kMoveChangeHeader)};
}

std::vector<bool> MovesWordColumns() {
    // True at kMoveEventColumn and kMoveChangeColumn.
    return {false, false, true, false, false, false, false, true};
}

std::vector<std::string> MoveCells(const GridComparison& comparison, const RowMoves& moves,
                                   std::size_t index) {
    // An index past the end throws, so callers with indices from outside test them first, as
    // MovesTsv does.
    const MovedEvent& moved = moves.events.at(index);
    // Where it goes, in whole ticks of the new resolution.
    const auto newTick = static_cast<std::int64_t>(
        std::llround(moved.newTick * moves.resolution / std::max(comparison.division, 1)));
    // The new tick counts from the start of the song, the new place from its beat: 964.8 file
    // ticks at division 480 are tick 201 at resolution 100, but tick 1 within the beat at 960.
    return {TrackCell(comparison, moved.track),
            PlaceText(moved.event.tick, PlaceOf(comparison, moved.track, moved.event.tick)),
            MoveWords(moved),
            std::to_string(moved.event.tick),
            std::to_string(newTick),
            NewPlaceText(comparison, moves.resolution, moved),
            moved.errorMs ? Fixed(*moved.errorMs, 2) : std::string(kTempoZero),
            Change(moved)};
}

namespace {

// A CSV field (RFC 4180): quoted where it holds a comma, a quote or a line
// end, its quotes doubled.
std::string CsvField(const std::string& text) {
    // Plain text passes unchanged, while a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// A TSV field: a tab or a line end in it would start a cell or a row.
std::string TsvCell(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// Only the cells go through field; the separators are added afterwards and so are never quoted or
// replaced. The caller adds the line end.
std::string Joined(const std::vector<std::string>& cells, char separator,
                   std::string (*field)(const std::string&)) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i != 0) {
            line += separator;
        }
        line += field(cells[i]);
    }
    return line;
}

// Joined takes a pointer to a function with a const reference parameter, which TsvCell, taking its
// text by value to edit it, does not match.
std::string TsvField(const std::string& text) { return TsvCell(text); }

} // namespace

// Sorts indices and leaves moves as it is, so each bar's firstMove stays valid under any sorting
// of the table.
std::vector<std::uint32_t> MovesOrder(const RowMoves& moves, std::size_t column, bool descending) {
    std::vector<std::uint32_t> order(moves.events.size());
    std::iota(order.begin(), order.end(), 0U);
    const auto sortBy = [&](const auto& key) {
        // Stable, from time order: moves alike in the column stay in time,
        // whichever way the column goes.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Descending swaps the operands instead of reversing the result, which would also
            // reverse ties. Keys 2, 5, 2 go descending as indices 1, 0, 2, with the two equal
            // moves still in time. Negating the comparison would not do either, as equal keys
            // would then each come before the other.
            return descending ? key(b) < key(a) : key(a) < key(b);
        });
    };
    const auto& events = moves.events;
    const auto words = [&](std::string (*text)(const MovedEvent&)) {
        // The texts are made once per move, not again at each comparison. cells outlives the sort,
        // so the key can hand out references and copy no strings.
        std::vector<std::string> cells;
        cells.reserve(events.size());
        for (const MovedEvent& moved : events) {
            cells.push_back(text(moved));
        }
        sortBy([&](std::uint32_t i) -> const std::string& { return cells[i]; });
    };
    switch (column) {
    case kMoveTrackColumn:
        sortBy([&](std::uint32_t i) { return events[i].track; });
        break;
    case kMovePlaceColumn:
    case kMoveTickColumn:
        // The place before and the tick before: the list's own time order,
        // which the stable sort keeps among moves of one tick.
        sortBy([&](std::uint32_t i) { return events[i].event.tick; });
        break;
    case kMoveEventColumn:
        words(MoveWords);
        break;
    case kMoveNewTickColumn:
    case kMoveNewPlaceColumn:
        // One key serves both columns, as both cells are scaled from newTick. It is compared
        // unrounded.
        sortBy([&](std::uint32_t i) { return events[i].newTick; });
        break;
    case kMoveErrorColumn:
        // No figure at a tempo of 0: after every figure.
        sortBy([&](std::uint32_t i) {
            // The flag is compared before the figure, and false sorts before true, so a move
            // without a figure is not mistaken for one with an error of 0.
            return std::pair(!events[i].errorMs.has_value(), events[i].errorMs.value_or(0));
        });
        break;
    case kMoveChangeColumn:
        words(Change);
        break;
    default:
        // A column not listed above leaves the moves in time.
        break;
    }
    return order;
}

std::vector<std::size_t> FirstMovesOfBars(const GridComparison& comparison, const RowMoves& moves,
                                          std::span<const std::uint32_t> order) {
    // Runs parallel to moves.bars. A bar that has no move in order keeps place 0.
    std::vector<std::size_t> first(moves.bars.size(), 0);
    std::vector<bool> found(moves.bars.size(), false);
    for (std::size_t place = 0; place < order.size(); ++place) {
        // place is the row as shown, order[place] the event behind it; the answer is the former,
        // since a face scrolls by shown rows.
        const MovedEvent& moved = moves.events.at(order[place]);
        const std::optional<BarBeat> at = PlaceOf(comparison, moved.track, moved.event.tick);
        if (!at) {
            continue;
        }
        const auto bar = std::lower_bound(
            moves.bars.begin(), moves.bars.end(), at->bar,
            [](const BarMoves& cell, std::int64_t wanted) { return cell.bar < wanted; });
        const auto index = static_cast<std::size_t>(bar - moves.bars.begin());
        // lower_bound may stop at a later bar or at the end, hence the test for the very bar.
        // found is kept apart because place 0 is itself a valid answer and cannot mark a bar as
        // not yet met.
        if (bar != moves.bars.end() && bar->bar == at->bar && !found[index]) {
            found[index] = true;
            first[index] = place;
        }
    }
    return first;
}

std::string MovesCsv(const GridComparison& comparison, const RowMoves& moves,
                     std::span<const std::uint32_t> order) {
    // A spreadsheet program reads a file with this mark as UTF-8, and one
    // without it in the system's code page.
    std::string csv = "\xEF\xBB\xBF" + Joined(MovesHeaders(), ',', CsvField) + "\r\n";
    for (std::size_t i = 0; i < moves.events.size(); ++i) {
        // An order counts only if it has one index per move; an empty or shorter one is ignored,
        // and the rows go out in time. A full one must hold valid indices, for MoveCells throws on
        // others.
        const std::size_t index = order.size() == moves.events.size() ? order[i] : i;
        csv += Joined(MoveCells(comparison, moves, index), ',', CsvField) + "\r\n";
    }
    return csv;
}

std::string MovesTsv(const GridComparison& comparison, const RowMoves& moves,
                     std::span<const std::size_t> rows) {
    std::string tsv = Joined(MovesHeaders(), '\t', TsvField) + "\n";
    for (const std::size_t i : rows) {
        // Rows past the end, such as those of a selection made on a longer list, are skipped.
        if (i < moves.events.size()) {
            tsv += Joined(MoveCells(comparison, moves, i), '\t', TsvField) + "\n";
        }
    }
    return tsv;
}

std::string MovesSummary(const RowMoves& moves) {
    // Asked first, because a refused list is empty as well and would otherwise be said to move
    // nothing.
    if (moves.refused) {
        return RescaleRefusalMessage(*moves.refused);
    }
    if (moves.events.empty()) {
        return MovesNoneText(moves.resolution);
    }
    std::vector<std::pair<std::int32_t, std::size_t>> tracks;
    for (const TrackMoves& track : moves.tracks) {
        tracks.emplace_back(track.track, track.events);
    }
    return MovesCountText(moves.resolution, moves.events.size(), tracks);
}

// Walks the ascending bars once, closing a run wherever the next bar is not the direct successor.
// Bars 3, 4, 5, 9 give the runs 3–5 and 9. Without bars the loop does not run and the text stays
// empty.
std::string StripText(const RowMoves& moves) {
    std::string text;
    std::size_t said = 0;
    std::size_t more = 0;
    double largestOfMore = 0;
    std::size_t start = 0;
    // Goes one step past the last bar so that the final run is closed too. The size test below
    // comes first, which keeps that step from reading bars[i].
    for (std::size_t i = 1; i <= moves.bars.size(); ++i) {
        if (i < moves.bars.size() && moves.bars[i].bar == moves.bars[i - 1].bar + 1) {
            continue;
        }
        double largest = 0;
        for (std::size_t j = start; j < i; ++j) {
            largest = std::max(largest, moves.bars[j].maxErrorMs);
        }
        // Later runs are only counted, with the largest error among them: of 12 runs, ten are
        // written out and 2 go into the closing remark.
        if (said < kStripRunsSaid) {
            if (!text.empty()) {
                text += kStripSeparator;
            }
            text += StripRunText(BarRun(moves.bars[start].bar, moves.bars[i - 1].bar), largest);
            ++said;
        } else {
            ++more;
            largestOfMore = std::max(largestOfMore, largest);
        }
        start = i;
    }
    if (more > 0) {
        // The separator needs no test here, as more rises only after kStripRunsSaid runs have been
        // written.
        text += std::string(kStripSeparator) + StripMoreText(more, largestOfMore);
    }
    return text;
}

} // namespace quorvel::window
