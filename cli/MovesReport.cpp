/*
 * Lists the events that move when a file is written at another resolution, and puts the list out
 * as JSON, TSV or plain text. ListMoves checks the file with a grid observer for its meters, walks
 * the moved events into the report, and then holds them against the user's choice, if there is
 * one. A failure is kept in the report, either as an outcome not completed or as a refusal, and
 * EmitMoves asks Failed before it reads anything else. Both record functions share EmitMoves and
 * differ only in where its lines go.
 */
#include "MovesReport.h"

#include "DisplayTexts.h"
#include "EventKinds.h"
#include "FileCheck.h"
#include "NumberText.h"
#include "RefusalTable.h"
#include "ReportFormats.h"
#include "RescaleTexts.h"
#include "SmfLayout.h"
#include "Utf8Text.h"

#include <functional>
#include <new>
#include <ostream>
#include <utility>

namespace quorvel::cli {

namespace {

// Lengthened wins where both flags are set; the JSON record gives the two separately.
std::string Change(const MovedEvent& moved) {
    return moved.lengthened ? "lengthened" : moved.keptShort ? "kept short" : "";
}

// Falls back to the bare tick, such as "tick 480", where the meters gave no place.
std::string Position(const MovesReport::Move& move) {
    return move.place ? PositionText(*move.place) : "tick " + std::to_string(move.moved.event.tick);
}

// The refusal comes first: running out of memory is told by it alone, whatever the outcome held by
// then.
std::string Failure(const MovesReport& report) {
    return report.refused ? RefusalText(*report.refused) : FailureText(report.outcome);
}

bool Failed(const MovesReport& report) { return !report.outcome.completed || report.refused; }

// Aligns to the right and never cuts: "12" at width 5 gets three spaces in front, while "tempo 0"
// at width 6 comes back whole.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

void ListMoves(MovesReport& report, const std::optional<MoveChoice>& only, FileImage* bytes);

} // namespace

MovesReport CheckMoves(const std::string& path, std::int32_t resolution,
                       const std::optional<MoveChoice>& only) {
    return CheckMovesOfBytes(path, nullptr, resolution, only);
}

MovesReport CheckMovesOfBytes(const std::string& name, FileImage* bytes, std::int32_t resolution,
                              const std::optional<MoveChoice>& only) {
    const std::string& path = name;
    MovesReport report;
    report.path = path;
    report.resolution = resolution;
    try {
        // Fills the report in place and returns nothing, so that path, resolution and any outcome
        // reached survive an exception.
        ListMoves(report, only, bytes);
    } catch (const std::bad_alloc&) {
        // The file fails alone, and what was listed of it is let go.
        report.moves = {};
        // A fresh refusal, so nothing of an earlier one stays beside the new kind; it also makes
        // Failed true.
        report.refused = RescaleRefusal{};
        report.refused->kind = RescaleRefusalKind::OutOfMemory;
    }
    return report;
}

namespace {

void ListMoves(MovesReport& report, const std::optional<MoveChoice>& only, FileImage* bytes) {
    const std::string& path = report.path;
    const std::int32_t resolution = report.resolution;
    FileCheck check;
    ResolutionGrid grid;
    // Must be added before the check runs, or there are no meters to place the moves by.
    check.AddObserver(grid);
    report.outcome = bytes != nullptr ? check.CheckBytes(std::move(*bytes))
                                      : check.CheckPath(PathFromUtf8(path));
    if (!report.outcome.completed) {
        return;
    }
    const std::int32_t division = report.outcome.division.value_or(0);
    // The callback adds moves during the walk, but the refusal is known only when the walk
    // returns. Readers must therefore ask Failed and not judge by whether moves is empty.
    report.refused =
        ForEachMovedEvent(check.State().FileData, resolution, [&](const MovedEvent& moved) {
            report.moves.push_back({moved,
                                    grid.Meters().At(moved.track, moved.event.tick, division),
                                    EventWords(moved)});
        });
    // The choice is judged only once the whole list is there, and not at all when the rescale has
    // refused already.
    if (only && !report.refused) {
        UnchosenMoves unchosen(*only, resolution);
        for (const MovesReport::Move& move : report.moves) {
            unchosen.Add(move.moved);
        }
        // Assigns and tests in one: a refusal is kept in the report and empties the list, while
        // none leaves refused empty and the moves as they are.
        if ((report.refused = unchosen.Refusal())) {
            report.moves = {};
        }
    }
}

} // namespace

namespace {

// The event as fields, beside its words, for a script: its status byte, its
// kind, and for a channel message its channel (from 1), its key or
// controller and its value; for a meta event its type.
std::string JsonEventFields(const MovedEvent& moved) {
    // The text begins with a comma and has no braces, as EmitMoves splices it into a record right
    // after the event's words.
    const StrictEvent& event = moved.event;
    const EventKind kind = KindOf(event.status, moved.metaType, event.data1, event.data2);
    std::string fields = ",\"status\":" + std::to_string(event.status) + ",\"kind\":\"" +
                         std::string(KindName(kind)) + "\"";
    // From 0xF0 up the low four bits are part of the message's kind and not a channel, so these
    // return before a channel is read.
    if (event.status >= 0xF0) {
        return event.status == smf::kMetaStatus
                   ? fields + ",\"metaType\":" + std::to_string(moved.metaType)
                   : fields;
    }
    // The low four bits count channels from 0: status 0x93 gives channel 4.
    fields += ",\"channel\":" + std::to_string((event.status & 0x0F) + 1);
    switch (event.status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
        return fields + ",\"key\":" + std::to_string(event.data1) +
               ",\"value\":" + std::to_string(event.data2);
    case 0xB0:
        return fields + ",\"controller\":" + std::to_string(event.data1) +
               ",\"value\":" + std::to_string(event.data2);
    // data1 holds the low seven bits and data2 the high seven: 0 and 64 give 64 * 128 = 8192, and
    // 127 and 127 give the largest, 16383.
    case 0xE0:
        // The bend as the 14 bits carry it, 8192 at the centre.
        return fields + ",\"value\":" + std::to_string(event.data1 | (event.data2 << 7));
    // Leaves 0xC0 and 0xD0, program change and channel pressure, which carry a single data byte.
    default:
        return fields + ",\"value\":" + std::to_string(event.data1);
    }
}

} // namespace

// The eight columns must keep the order and number of the TSV rows in EmitMoves. The other formats
// get no header.
std::string MovesHeader(std::string_view flag) {
    return flag == "--tsv" ? "path\ttrack\tposition\tevent\ttick\tnewTick\terrorMs\tchange\n" : "";
}

namespace {

// Hands the record's lines to emit, a move at a time: a file of millions of
// moves is written as it is said, not first held whole as one text.
void EmitMoves(std::string_view flag, const MovesReport& report,
               const std::function<void(const std::string&)>& emit) {
    if (flag == "--json") {
        if (Failed(report)) {
            // A stable kind beside the words: the rescale's refusal, or the
            // check's failure, as the records name them.
            FileReport failed;
            // FailureKindName takes a FileReport, so the outcome is lent one. The kind goes into
            // the JSON unquoted by JsonString, so the names must need no escaping.
            failed.outcome = report.outcome;
            const std::string kind = report.refused
                                         ? std::string(RefusalRow(report.refused->kind).name)
                                         : FailureKindName(failed);
            emit("{\"record\":\"refusal\",\"path\":" + JsonString(report.path) +
                 ",\"resolution\":" + std::to_string(report.resolution) + ",\"kind\":\"" + kind +
                 "\",\"message\":" + JsonString(Failure(report)) + "}\n");
            return;
        }
        // A file without moves gives no line here, nor in the TSV; only the text form says that
        // nothing moves.
        for (const MovesReport::Move& move : report.moves) {
            const MovedEvent& moved = move.moved;
            // bar, beat and beatTick are left out together where there is no place, but errorMs is
            // always there, null when the error has no milliseconds.
            emit("{\"record\":\"move\",\"path\":" + JsonString(report.path) + ",\"resolution\":" +
                 std::to_string(report.resolution) + ",\"track\":" + std::to_string(moved.track) +
                 ",\"tick\":" + std::to_string(moved.event.tick) +
                 ",\"newTick\":" + JsonNumber(moved.newTick) +
                 (move.place ? ",\"bar\":" + std::to_string(move.place->bar) +
                                   ",\"beat\":" + std::to_string(move.place->beat) +
                                   ",\"beatTick\":" + TickText(move.place->beatTick)
                             : "") +
                 ",\"event\":" + JsonString(move.words) + JsonEventFields(moved) +
                 ",\"errorMs\":" + (moved.errorMs ? Fixed(*moved.errorMs, 3) : "null") +
                 ",\"lengthened\":" + (moved.lengthened ? "true" : "false") +
                 ",\"keptShort\":" + (moved.keptShort ? "true" : "false") + "}\n");
        }
        return;
    }
    if (flag == "--tsv") {
        if (Failed(report)) {
            // Seven tabs keep the row at eight columns: the path in the first, six empty, and the
            // failure's words in the last, under "change".
            emit(TsvField(report.path) + "\t\t\t\t\t\t\t" + TsvField(Failure(report)) + "\n");
            return;
        }
        for (const MovesReport::Move& move : report.moves) {
            const MovedEvent& moved = move.moved;
            emit(TsvField(report.path) + "\t" + std::to_string(moved.track) + "\t" +
                 Position(move) + "\t" + move.words + "\t" + std::to_string(moved.event.tick) +
                 "\t" + TickText(moved.newTick) + "\t" +
                 (moved.errorMs ? Fixed(*moved.errorMs, 3) : "") + "\t" + Change(moved) + "\n");
        }
        return;
    }
    std::string head = TextField(report.path) + "  ";
    if (Failed(report)) {
        emit(head + Failure(report) + "\n");
        return;
    }
    // Relies on Failed having returned: a completed check is taken to have both a division and a
    // divisor, which are read here without a test.
    head += ResolutionText(*report.outcome.division) + "  " +
            OptimalResolutionText(*report.outcome.division, *report.outcome.divisor) + "\n" +
            "    at " + std::to_string(report.resolution) + ": " +
            std::to_string(report.moves.size()) +
            (report.moves.size() == 1 ? " event moves\n" : " events move\n");
    // With nothing to list, the record ends at the count, without the table's heading.
    if (report.moves.empty()) {
        emit(head);
        return;
    }
    head += "    track  position (bar:beat:tick)  event                      tick   new tick  "
            "   ms\n";
    emit(head);
    for (const MovesReport::Move& move : report.moves) {
        const MovedEvent& moved = move.moved;
        std::string words = move.words;
        // Pads on the right to 25, and the position below to 24. The max keeps longer text whole,
        // where a plain resize would cut it.
        words.resize(std::max<std::size_t>(words.size(), 25), ' ');
        std::string position = Position(move);
        position.resize(std::max<std::size_t>(position.size(), 24), ' ');
        const std::string change = Change(moved);
        emit("    " + Padded(std::to_string(moved.track), 5) + "  " + position + "  " + words +
             "  " + Padded(std::to_string(moved.event.tick), 5) + "  " +
             Padded(TickText(moved.newTick), 9) + "  " +
             Padded(moved.errorMs ? Fixed(*moved.errorMs, 2) : "tempo 0", 6) +
             (change.empty() ? "" : "  " + change) + "\n");
    }
}

} // namespace

// Holds the whole record as one string; for a file with very many moves WriteMovesRecord avoids
// that by writing each line as it is made.
std::string MovesRecord(std::string_view flag, const MovesReport& report) {
    std::string out;
    EmitMoves(flag, report, [&](const std::string& line) { out += line; });
    return out;
}

void WriteMovesRecord(std::ostream& out, std::string_view flag, const MovesReport& report) {
    EmitMoves(flag, report, [&](const std::string& line) { out << line; });
}

} // namespace quorvel::cli
