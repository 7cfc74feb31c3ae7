/*
 * Turns one file's check report into a record of plain text, tab-separated values or JSON. A table
 * pairs a flag with a header writer and a record writer, and both take the same ReportDetails,
 * since those details decide which columns or members appear. The record writers join strings from
 * small helpers for kinds, notes, music and grid rows, and write a dash, an empty field or null
 * where a figure is missing. Paths and track names pass through TextField, TsvField or JsonString,
 * so that a tab or line break in them cannot split a record. Nothing here keeps state between
 * calls.
 */
#include "ReportFormats.h"

#include "DisplayTexts.h"
#include "NumberText.h"
#include "RefusalTable.h"
#include "Timing.h"
#include "TrackNames.h"
#include "Utf8Text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace quorvel::cli {

namespace {

// none is the format's own word for a missing figure: the JSON writers pass "null", the
// tab-separated ones an empty string, so that a missing value never reads as 0.
std::string Number(const std::optional<std::int32_t>& value, const char* none) {
    return value ? std::to_string(*value) : none;
}

// Calls escape for every ASCII byte and every byte that is not part of a
// well-formed UTF-8 sequence, and appends the sequences as they are.
template <class Escape> std::string EscapeText(std::string_view text, Escape escape) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        // A length of 0 marks a byte that starts no well-formed sequence. Stepping over that one
        // byte alone lets the scan pick up again at the next character, so a stray byte costs
        // nothing after it.
        if (length <= 1) {
            // ASCII, which the format may need to escape too, or a stray byte.
            escape(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

void AppendFormatted(std::string& out, const char* format, unsigned value) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    out += buffer.data();
}

// Right-aligns by bytes, which equal columns only for ASCII, so it is meant for figures and short
// words: "480" at width 5 becomes two spaces and "480". Text already wider is returned whole and
// pushes the rest of its row to the right.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

// Where tick of track stands, as the text output says it: bar:beat:tick
// where the division counts quarter notes, else the tick.
std::string PlaceText(const FileReport& report, std::int32_t track, std::int64_t tick) {
    // PlaceIn gives no place where bars and beats cannot be told, and the raw tick then stands in,
    // with the word "tick" so that it is not taken for a bar.
    const auto place = PlaceIn(report, track, tick);
    return place ? PositionText(*place) : "tick " + std::to_string(tick);
}

} // namespace

namespace {

// "tick" and, where told, "bar", "beat" and "beatTick", as JSON members.
std::string JsonTickMembers(std::int64_t tick, const std::optional<BarBeat>& place) {
    // Gives members without braces, so that a caller can set others beside them, as JsonPlace does
    // with the track. The three bar members are left out together, not written as null, where
    // there is no place.
    return "\"tick\":" + std::to_string(tick) +
           (place ? ",\"bar\":" + std::to_string(place->bar) + ",\"beat\":" +
                        std::to_string(place->beat) + ",\"beatTick\":" + TickText(place->beatTick)
                  : "");
}

} // namespace

std::string JsonPlace(std::int32_t track, std::int64_t tick, const std::optional<BarBeat>& place) {
    return "{\"track\":" + std::to_string(track) + "," + JsonTickMembers(tick, place) + "}";
}

namespace {

// The row of the grid at resolution, where there is one.
const GridRow* RowAt(const FileReport& report, std::optional<std::int32_t> resolution) {
    // Null has two causes: no resolution was given, or the grid has no row for it. Callers must
    // test for null even when they hold a resolution.
    if (!resolution) {
        return nullptr;
    }
    for (const GridRow& row : report.grid) {
        if (row.resolution == *resolution) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view VerdictName(MusicVerdict verdict) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a verdict is added. PlayedIn leaves the switch for the final return, which also
    // gives the function a result for a value outside the enum.
    switch (verdict) {
    case MusicVerdict::Quantised:
        return "quantised";
    case MusicVerdict::NearlyQuantised:
        return "nearly-quantised";
    case MusicVerdict::PlayedIn:
        break;
    }
    return "played-in";
}

// The kinds a track or file holds, as "pedal 92 at 480, note-start 16 at 4".
std::string KindsText(const std::array<KindResolution, kEventKinds>& kinds) {
    std::string text;
    // The order comes from kAllEventKinds, not from the counts, so two files list their kinds in
    // the same order. A kind with no events is skipped, and the text is empty if none has any.
    for (const EventKind kind : kAllEventKinds) {
        const KindResolution& of = kinds[IndexOf(kind)];
        if (of.events != 0) {
            text += std::string(text.empty() ? "" : ", ") + std::string(KindName(kind)) + " " +
                    std::to_string(of.events) + " at " + std::to_string(of.optimal);
        }
    }
    return text;
}

std::string JsonKinds(const std::array<KindResolution, kEventKinds>& kinds) {
    std::string json = "[";
    for (const EventKind kind : kAllEventKinds) {
        const KindResolution& of = kinds[IndexOf(kind)];
        if (of.events != 0) {
            // A size of 1 means that only the opening bracket is there, so this is the first
            // element and takes no comma. A test on the loop position would fail here, because
            // kinds without events are skipped.
            json += std::string(json.size() == 1 ? "" : ",") + "{\"kind\":\"" +
                    std::string(KindName(kind)) + "\",\"events\":" + std::to_string(of.events) +
                    ",\"optimal\":" + std::to_string(of.optimal) + "}";
        }
    }
    return json + "]";
}

// A figure the check leaves at 0 where it has none (no notes): none then.
std::optional<std::int32_t> ZeroAsNone(std::int32_t value) {
    return value == 0 ? std::nullopt : std::optional(value);
}

// A share of a track's note starts, to four places.
std::string ShareText(double share) { return JsonNumber(std::round(share * 10000) / 10000); }

std::string JsonNotes(const NoteResolution& notes) {
    // An optimal of 0 stands for "no notes" and becomes null, while the count stays a number. A
    // track without notes therefore reads as count 0 with both resolutions null.
    return "{\"count\":" + std::to_string(notes.count) +
           ",\"optimal\":" + Number(ZeroAsNone(notes.optimal), "null") +
           ",\"startsOptimal\":" + Number(ZeroAsNone(notes.startsOptimal), "null") + "}";
}

std::string JsonMusic(const std::optional<TrackMusic>& music) {
    if (!music) {
        return "null";
    }
    std::string strays = "[";
    for (const StrayStart& stray : music->strays) {
        // As in JsonKinds, a size of 1 means that only the bracket has been written. The "stray"
        // member below comes from its own field and is not counted from this list.
        strays += std::string(strays.size() == 1 ? "" : ",") + "{" +
                  JsonTickMembers(stray.tick, stray.place) + "}";
    }
    return "{\"verdict\":\"" + std::string(VerdictName(music->verdict)) +
           "\",\"grid\":" + std::to_string(music->grid) + ",\"share\":" + ShareText(music->share) +
           ",\"stray\":" + std::to_string(music->stray) + ",\"strays\":" + strays + "]" +
           ",\"medianMetricLevel\":" + std::to_string(music->medianMetricLevel) + "}";
}

// The file's kinds that hold it back, as words: "track 3 pedal (92 events)".
std::string HeldBackText(const FileKinds& kinds) {
    std::string text;
    for (const TrackKind& held : kinds.heldBackBy) {
        // The comma goes before an item once the text is no longer empty, so none trails. Two
        // kinds give "track 3 pedal (92 events), track 4 pedal (1 event)".
        text += std::string(text.empty() ? "" : ", ") + "track " + std::to_string(held.track) +
                " " + std::string(KindName(held.kind)) + " (" + std::to_string(held.events) +
                (held.events == 1 ? " event)" : " events)");
    }
    return text;
}

std::string MusicText(const std::optional<TrackMusic>& music) {
    if (!music) {
        return "-";
    }
    std::string text =
        std::string(VerdictName(music->verdict)) + " on " + std::to_string(music->grid);
    // Only this verdict shows its share and stray count. The share is a fraction, so 0.987 is
    // shown as 98.7 %.
    if (music->verdict == MusicVerdict::NearlyQuantised) {
        text +=
            " (" + Fixed(music->share * 100, 1) + " %, " + std::to_string(music->stray) + " stray)";
    }
    return text;
}

// One row per resolution under the file's line; the optimal one and the
// recommended one are marked.
std::string GridTable(const FileReport& report, const ReportDetails& details) {
    const std::optional<std::int32_t> optimal = report.outcome.Optimal();
    // The widths in these headings are repeated as the Padded widths below and must change with
    // them. The error column is 28 wide because "largest error (ticks of 480)" is 28 characters
    // long, with a division of three digits.
    std::string out = "    resolution  exact  events off  notes off  lengthened  largest error "
                      "(ticks of " +
                      std::to_string(report.outcome.division.value_or(0)) +
                      ")     in ms  track  first off-grid event (bar:beat:tick)\n";
    // This line stands above the rows and does not replace them: the costs are still listed for a
    // file that cannot be rescaled.
    if (report.writability.file) {
        out += "    quorvel-rescale writes no row of this file: " +
               TextField(EnglishText(*report.writability.file)) + '\n';
    }
    for (const GridRow& row : report.grid) {
        std::string marks;
        // An empty optional equals no number, so a missing optimal or recommended resolution marks
        // no row. One row can carry both marks, the optimal one first.
        if (optimal == row.resolution) {
            marks += "  <- optimal";
        }
        if (report.recommended == row.resolution) {
            // withinMs is read without a test, so a report may carry a recommended resolution only
            // when the details carry the tolerance it was chosen with.
            marks += "  <- recommended (within " + Fixed(*details.withinMs, 2) + " ms)";
        }
        // A row where nothing moves has no first event and shows "-" for track and place. With
        // tempoZero set, the words "tempo 0" replace the milliseconds; they are 7 characters and
        // fit the column of 8. The marks come last, where their length shifts no column.
        out +=
            "    " + Padded(std::to_string(row.resolution), 10) + "  " +
            Padded(row.Exact() ? "yes" : "no", 5) + "  " + Padded(std::to_string(row.offGrid), 10) +
            "  " + Padded(std::to_string(row.offGridNotes), 9) + "  " +
            Padded(std::to_string(row.notesLengthened), 10) + "  " +
            Padded(Fixed(row.maxError, 2), 28) + "  " +
            Padded(row.tempoZero ? "tempo 0" : Fixed(row.maxErrorMs, 2), 8) + "  " +
            Padded(row.first ? std::to_string(row.first->track) : "-", 5) + "  " +
            (row.first ? PlaceText(report, row.first->track, row.first->tick) : "-") + marks + '\n';
    }
    return out;
}

} // namespace

namespace {

// A row's moved events by kind, for the kinds it moves.
std::string JsonMovedKinds(const std::array<std::int64_t, kEventKinds>& moved) {
    std::string json = "[";
    for (const EventKind kind : kAllEventKinds) {
        // Only kinds with a count other than 0 are written, so a row that moves nothing gives an
        // empty array.
        if (moved[IndexOf(kind)] != 0) {
            json += std::string(json.size() == 1 ? "" : ",") + "{\"kind\":\"" +
                    std::string(KindName(kind)) +
                    "\",\"events\":" + std::to_string(moved[IndexOf(kind)]) + "}";
        }
    }
    return json + "]";
}

} // namespace

// Starts with a comma, so it must follow at least one member of an open object. first is put in as
// it is and must already be JSON: an object from JsonPlace, or null. The milliseconds are null
// with tempoZero set, so that they are not read as an error of 0.
std::string JsonCostMembers(const GridRow& cost, const std::string& first) {
    return ",\"offGrid\":" + std::to_string(cost.offGrid) +
           ",\"offGridNotes\":" + std::to_string(cost.offGridNotes) +
           ",\"notesLengthened\":" + std::to_string(cost.notesLengthened) +
           ",\"notesKeptShort\":" + std::to_string(cost.notesKeptShort) +
           ",\"eventsPushed\":" + std::to_string(cost.eventsPushed) +
           ",\"maxError\":" + JsonNumber(cost.maxError) +
           ",\"maxErrorMs\":" + (cost.tempoZero ? "null" : Fixed(cost.maxErrorMs, 3)) +
           ",\"first\":" + first + ",\"kinds\":" + JsonMovedKinds(cost.offGridByKind);
}

namespace {

std::string JsonGrid(const FileReport& report) {
    std::string out = "[";
    for (std::size_t i = 0; i < report.grid.size(); ++i) {
        const GridRow& row = report.grid[i];
        // The place is looked up for the event's own track and tick. A row without a moved event
        // writes null here, so the "first" member is there in both cases.
        const std::string first =
            row.first ? JsonPlace(row.first->track, row.first->tick,
                                  PlaceIn(report, row.first->track, row.first->tick))
                      : "null";
        const RescaleRefusal* refused = report.writability.Row(row.resolution);
        out += std::string(i == 0 ? "" : ",") +
               "{\"resolution\":" + std::to_string(row.resolution) +
               ",\"exact\":" + (row.Exact() ? "true" : "false") + JsonCostMembers(row, first) +
               ",\"writable\":" + (refused ? "false" : "true") +
               (refused ? ",\"refusal\":" + JsonString(std::string(RefusalRow(refused->kind).name))
                        : "") +
               "}";
    }
    return out + "]";
}

// What a tick is: a division with its top bit set counts frames of SMPTE
// time code (its high byte the negative frame rate) and ticks per frame.
std::string JsonTiming(const CheckOutcome& outcome) {
    // The member takes one of three shapes, which a reader must tell apart: null without a
    // division, the string "ticks", or an object. For 25 frames a second and 40 ticks a frame the
    // object is {"smpte":{"framesPerSecond":25,"ticksPerFrame":40}}.
    if (!outcome.division) {
        return "null";
    }
    const Timing timing{*outcome.division};
    if (!timing.IsSmpte()) {
        return "\"ticks\"";
    }
    return "{\"smpte\":{\"framesPerSecond\":" + std::to_string(timing.FramesPerSecond()) +
           ",\"ticksPerFrame\":" + std::to_string(timing.TicksPerFrame()) + "}}";
}

std::string TextRecord(const FileReport& report, const ReportDetails& details) {
    const CheckOutcome& outcome = report.outcome;
    std::string out = TextField(report.path) + "  ";
    // Checked must come before the two dereferences: only a checked file is taken to have both a
    // division and a divisor. Other files get the failure message in their place.
    if (Checked(report)) {
        out += ResolutionText(*outcome.division) + "  " +
               OptimalResolutionText(*outcome.division, *outcome.divisor);
    } else {
        out += FailureMessage(report);
    }
    out += '\n';
    // The steps do not depend on Checked, so whatever steps the report holds are listed, also
    // under a failure message. The table of tracks below does ask for a checked file.
    if (details.steps) {
        for (const DivisorStep& step : report.steps) {
            out += "    track " + std::to_string(step.track) + "  " +
                   PlaceText(report, step.track, step.tick) + "  offset " + Hex(step.offset) +
                   "  tick " + std::to_string(step.tick) + "  delta " + std::to_string(step.delta) +
                   "  divisor " + std::to_string(step.before) + " -> " +
                   std::to_string(step.after) + '\n';
        }
    }
    if (details.tracks && Checked(report)) {
        out += "    track  events  optimal  notes  notes at  level  music                "
               "          name\n";
        for (const TrackResolution& track : report.tracks) {
            std::string music = MusicText(track.music);
            // Pads the music column to 33 characters but keeps at least one space before the name.
            // "played-in on 4" has 14 characters and gets 19 spaces; "nearly-quantised on 16 (98.7
            // %, 3 stray)" has 40 and grows to 41, moving the name to the right.
            music.resize(std::max<std::size_t>(music.size() + 1, 33), ' ');
            out += "    " + Padded(std::to_string(track.track), 5) + "  " +
                   Padded(std::to_string(track.events), 6) + "  " +
                   Padded(std::to_string(track.optimal), 7) + "  " +
                   Padded(std::to_string(track.notes.count), 5) + "  " +
                   Padded(track.notes.optimal == 0 ? "-" : std::to_string(track.notes.optimal), 8) +
                   "  " +
                   Padded(track.music ? std::to_string(track.music->medianMetricLevel) : "-", 5) +
                   "  " + music + TextField(DecodeTrackName(track.name).text) +
                   (track.holdsBack ? "  <- holds the file back" : "") + '\n';
            out += "           " + KindsText(track.kinds) + '\n';
        }
        if (!report.kinds.heldBackBy.empty()) {
            // optimalWithout is read without a test, so the report must hold it whenever
            // heldBackBy is not empty.
            out += "    held back by " + HeldBackText(report.kinds) + "; without them " +
                   std::to_string(*report.kinds.optimalWithout) + '\n';
        }
    }
    // With a grid, the recommended row is marked in the table and needs no line of its own. The
    // line below serves a checked file with a tolerance but no grid to show. It says "none"
    // without a recommendation, and leaves out the reason where RowAt finds no row to take it
    // from.
    if (details.grid && !report.grid.empty()) {
        out += GridTable(report, details);
    } else if (details.withinMs && Checked(report)) {
        const GridRow* row = RowAt(report, report.recommended);
        out += "    recommended resolution " +
               (report.recommended ? std::to_string(*report.recommended) : "none") +
               (row != nullptr ? ": " + RecommendedBecause(*row) : "") + " (within " +
               Fixed(*details.withinMs, 2) + " ms)\n";
    }
    return out;
}

// Formats without a header still need a function here, since the table holds one for each of them.
// The empty string lets a caller write the header without asking which format it has.
std::string NoHeader(const ReportDetails& /*details*/) { return {}; }

// With --tracks, a row per track of each file, where the file's row would
// stand; a failed file keeps one row, its track fields empty. With --grid, a
// row per file and resolution, a flat table for a data frame.
std::string TsvHeader(const ReportDetails& details) {
    // grid is tested before tracks, and TsvRecord tests them in the same order. If the two
    // differed, rows would stand under another table's header when both details are set. A column
    // added here needs its field at the same position in the row.
    if (details.grid) {
        return "path\tdivision\toptimal\tresolution\texact\toffGrid\toffGridNotes\t"
               "notesLengthened\tnotesKeptShort\teventsPushed\tmaxError\tmaxErrorMs\t"
               "firstTrack\tfirstTick\tkinds\twritable\tstatus\tmessage\n";
    }
    return details.tracks ? "path\ttrack\tname\tnameEncoding\tevents\toptimal\tholdsBack\tnotes\t"
                            "notesOptimal\tstartsOptimal\tverdict\tgrid\tshare\tstray\t"
                            "medianMetricLevel\theldBack\tkinds\tstatus\tmessage\n"
                          : "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n";
}

std::string TsvTracks(const FileReport& report) {
    if (!Checked(report)) {
        return TsvField(report.path) + std::string(16, '\t') + "error\t" +
               TsvField(FailureMessage(report)) + '\n';
    }
    std::string out;
    for (const TrackResolution& track : report.tracks) {
        const TrackName name = DecodeTrackName(track.name);
        const std::optional<TrackMusic>& music = track.music;
        std::string held;
        // heldBackBy covers the whole file, so it is filtered by track number here. A track that
        // is not in it gets an empty field.
        for (const TrackKind& kind : report.kinds.heldBackBy) {
            if (kind.track == track.track) {
                held += std::string(held.empty() ? "" : ",") + std::string(KindName(kind.kind));
            }
        }
        std::string kinds;
        for (const EventKind kind : kAllEventKinds) {
            const KindResolution& of = track.kinds[IndexOf(kind)];
            if (of.events != 0) {
                // One field holds the whole list: kind, events and optimal resolution joined by
                // colons, and kinds by commas, as in "pedal:92:480". No tab is used inside it, so
                // the columns stay in place.
                kinds += std::string(kinds.empty() ? "" : ",") + std::string(KindName(kind)) + ":" +
                         std::to_string(of.events) + ":" + std::to_string(of.optimal);
            }
        }
        // The fields follow the order of the header for tracks. Without music, the five fields
        // from verdict to medianMetricLevel are empty but keep their tabs, and a note resolution
        // of 0 is empty too. The row ends in "ok", a tab and an empty message.
        out += TsvField(report.path) + '\t' + std::to_string(track.track) + '\t' +
               TsvField(name.text) + '\t' + std::string(EncodingName(name.encoding)) + '\t' +
               std::to_string(track.events) + '\t' + std::to_string(track.optimal) + '\t' +
               (track.holdsBack ? "true" : "false") + '\t' + std::to_string(track.notes.count) +
               '\t' + Number(ZeroAsNone(track.notes.optimal), "") + '\t' +
               Number(ZeroAsNone(track.notes.startsOptimal), "") + '\t' +
               (music ? std::string(VerdictName(music->verdict)) : "") + '\t' +
               (music ? std::to_string(music->grid) : "") + '\t' +
               (music ? ShareText(music->share) : "") + '\t' +
               (music ? std::to_string(music->stray) : "") + '\t' +
               (music ? std::to_string(music->medianMetricLevel) : "") + '\t' + held + '\t' +
               kinds + "\tok\t\n";
    }
    return out;
}

std::string TsvGrid(const FileReport& report) {
    const CheckOutcome& outcome = report.outcome;
    // A file without grid rows still gets one line, so it does not vanish from the table. optimal
    // is column 3 and status column 17: the 14 tabs between them leave the 13 columns from
    // resolution to writable empty. The status is "ok" if the check itself succeeded.
    if (!Checked(report) || report.grid.empty()) {
        return TsvField(report.path) + '\t' + Number(outcome.division, "") + '\t' +
               Number(outcome.Optimal(), "") + std::string(14, '\t') +
               (Checked(report) ? "ok" : "error") + '\t' + TsvField(FailureMessage(report)) + '\n';
    }
    std::string out;
    for (const GridRow& row : report.grid) {
        std::string kinds;
        for (const EventKind kind : kAllEventKinds) {
            // Kinds that this row does not move are left out; the others are written as kind and
            // count, such as "pedal:12". Unlike in the table of tracks, there is no third figure.
            if (const std::int64_t moved = row.offGridByKind[IndexOf(kind)]; moved != 0) {
                kinds += std::string(kinds.empty() ? "" : ",") + std::string(KindName(kind)) + ":" +
                         std::to_string(moved);
            }
        }
        // division and optimal are repeated on each row, so that a row can be read without its
        // neighbours. maxErrorMs is empty with tempoZero set, and writable is "true" only if
        // neither this resolution nor the file as a whole is refused.
        out += TsvField(report.path) + '\t' + Number(outcome.division, "") + '\t' +
               Number(outcome.Optimal(), "") + '\t' + std::to_string(row.resolution) + '\t' +
               (row.Exact() ? "true" : "false") + '\t' + std::to_string(row.offGrid) + '\t' +
               std::to_string(row.offGridNotes) + '\t' + std::to_string(row.notesLengthened) +
               '\t' + std::to_string(row.notesKeptShort) + '\t' + std::to_string(row.eventsPushed) +
               '\t' + JsonNumber(row.maxError) + '\t' +
               (row.tempoZero ? "" : Fixed(row.maxErrorMs, 3)) + '\t' +
               (row.first ? std::to_string(row.first->track) : "") + '\t' +
               (row.first ? std::to_string(row.first->tick) : "") + '\t' + kinds + '\t' +
               (report.writability.Row(row.resolution) == nullptr && !report.writability.file
                    ? "true"
                    : "false") +
               "\tok\t\n";
    }
    return out;
}

std::string TsvRecord(const FileReport& report, const ReportDetails& details) {
    if (details.grid) {
        return TsvGrid(report);
    }
    if (details.tracks) {
        return TsvTracks(report);
    }
    // Reached only with neither grid nor tracks set, which is also when TsvHeader gives the seven
    // columns written here. Missing figures leave empty fields, so a failed file has as many
    // columns as a checked one.
    const CheckOutcome& outcome = report.outcome;
    return TsvField(report.path) + '\t' + Number(outcome.division, "") + '\t' +
           Number(outcome.divisor, "") + '\t' + Number(outcome.Optimal(), "") + '\t' +
           Number(outcome.tracks, "") + '\t' + (Checked(report) ? "ok" : "error") + '\t' +
           TsvField(FailureMessage(report)) + '\n';
}

namespace {

// A track's name as "name", always valid text: a name that no decoding
// reads has each byte that is not UTF-8 as U+FFFD there, and its bytes in
// "nameBytes", in hexadecimal, for whoever needs them.
std::string JsonTrackName(const TrackName& name) {
    // Apart from Bytes, the name is already decoded text and is written as it is. nameBytes
    // appears only for Bytes, so its presence tells a reader that "name" may have lost something.
    if (name.encoding != NameEncoding::Bytes) {
        return ",\"name\":" + JsonString(name.text);
    }
    std::string readable;
    std::string hex;
    for (std::size_t i = 0; i < name.text.size();) {
        const std::size_t length = Utf8SequenceLength(name.text, i);
        // The replacement is made before JsonString sees the name. Left in, a stray byte would be
        // written there as a lone surrogate escape, which is not valid text.
        if (length == 0) {
            AppendUtf8(readable, U'\uFFFD');
            ++i;
        } else {
            readable.append(name.text, i, length);
            i += length;
        }
    }
    // All the bytes are written, not just the unreadable ones, so the name can be rebuilt from
    // this member alone. The bytes 41 FF give the name "A" followed by U+FFFD, and "41ff" here.
    for (const unsigned char byte : name.text) {
        AppendFormatted(hex, "%02x", byte);
    }
    return ",\"name\":" + JsonString(readable) + ",\"nameBytes\":\"" + hex + "\"";
}

} // namespace

std::string JsonRecord(const FileReport& report, const ReportDetails& details) {
    const CheckOutcome& outcome = report.outcome;
    // These members are written for failed files too, with null for a missing figure, so a reader
    // can rely on the keys. JsonString escapes line breaks, which keeps the record on one line.
    std::string out = "{\"record\":\"file\",\"path\":" + JsonString(report.path) +
                      ",\"division\":" + Number(outcome.division, "null") +
                      ",\"divisor\":" + Number(outcome.divisor, "null") +
                      ",\"optimal\":" + Number(outcome.Optimal(), "null") +
                      ",\"tracks\":" + Number(outcome.tracks, "null") +
                      ",\"status\":" + (Checked(report) ? "\"ok\"" : "\"error\"") +
                      ",\"message\":" + JsonString(FailureMessage(report)) +
                      ",\"error\":" + JsonError(report) + ",\"timing\":" + JsonTiming(outcome);
    if (details.steps) {
        out += ",\"steps\":[";
        for (std::size_t i = 0; i < report.steps.size(); ++i) {
            const DivisorStep& step = report.steps[i];
            // The place is worked out per step and its three members are left out together where
            // there is none; tick and offset are there in both cases.
            const auto place = PlaceIn(report, step.track, step.tick);
            out += std::string(i == 0 ? "" : ",") + "{\"track\":" + std::to_string(step.track) +
                   ",\"offset\":" + std::to_string(step.offset) +
                   ",\"tick\":" + std::to_string(step.tick) +
                   ",\"delta\":" + std::to_string(step.delta) +
                   ",\"before\":" + std::to_string(step.before) +
                   ",\"after\":" + std::to_string(step.after) +
                   (place ? ",\"bar\":" + std::to_string(place->bar) +
                                ",\"beat\":" + std::to_string(place->beat) +
                                ",\"beatTick\":" + TickText(place->beatTick)
                          : "") +
                   "}";
        }
        out += "]";
    }
    if (details.tracks) {
        std::string tracks = "[";
        for (const TrackResolution& track : report.tracks) {
            const TrackName name = DecodeTrackName(track.name);
            // tracks holds only its opening bracket until the first track is added, hence the test
            // for 1. The closing bracket is added further down, where the list is used.
            tracks += std::string(tracks.size() == 1 ? "" : ",") +
                      "{\"track\":" + std::to_string(track.track) + JsonTrackName(name) +
                      ",\"nameEncoding\":\"" + std::string(EncodingName(name.encoding)) +
                      "\",\"events\":" + std::to_string(track.events) +
                      ",\"optimal\":" + std::to_string(track.optimal) +
                      ",\"holdsBack\":" + (track.holdsBack ? "true" : "false") +
                      ",\"notes\":" + JsonNotes(track.notes) +
                      ",\"kinds\":" + JsonKinds(track.kinds) +
                      ",\"music\":" + JsonMusic(track.music) + "}";
        }
        // A failed file writes null, not an empty list, so that "not checked" differs from "no
        // tracks". The members below follow the same rule and keep their keys in both branches.
        out += ",\"trackResolutions\":" + (Checked(report) ? tracks + "]" : "null");
        if (Checked(report)) {
            std::string held = "[";
            for (const TrackKind& kind : report.kinds.heldBackBy) {
                held += std::string(held.size() == 1 ? "" : ",") +
                        "{\"track\":" + std::to_string(kind.track) + ",\"kind\":\"" +
                        std::string(KindName(kind.kind)) +
                        "\",\"events\":" + std::to_string(kind.events) + "}";
            }
            out += ",\"notes\":" + JsonNotes(report.kinds.notes) +
                   ",\"kinds\":" + JsonKinds(report.kinds.kinds) + ",\"heldBackBy\":" + held +
                   "],\"optimalWithout\":" + Number(report.kinds.optimalWithout, "null");
        } else {
            out += ",\"notes\":null,\"kinds\":null,\"heldBackBy\":null,\"optimalWithout\":null";
        }
    }
    if (details.grid) {
        // For a checked file without rows this is an empty array; null is kept for a file that
        // failed.
        out += ",\"grid\":" + (Checked(report) ? JsonGrid(report) : "null");
    }
    if (details.withinMs) {
        // The three members go together and appear only if a tolerance was given.
        // recommendedBecause is null both without a recommendation and where the grid has no row
        // for it.
        out += ",\"recommended\":" + Number(report.recommended, "null");
        const GridRow* row = RowAt(report, report.recommended);
        out += ",\"recommendedBecause\":" +
               (row != nullptr ? JsonString(RecommendedBecause(*row)) : std::string("null")) +
               ",\"coarsestWithin\":" + Number(report.coarsestWithin, "null");
    }
    return out + "}\n";
}

// The entry with the empty flag is the plain text format. The writers are stored as function
// pointers, so all headers share one signature and all records another; a new format needs one
// entry here and its two functions.
constexpr std::array kFormats{
    ReportFormat{"", "", true, NoHeader, TextRecord},
    ReportFormat{"--tsv", "tab-separated rows under a header row", false, TsvHeader, TsvRecord},
    ReportFormat{"--json", "one JSON object per line", true, NoHeader, JsonRecord},
};

} // namespace

// The span points at an array of static lifetime, so a caller may keep it as long as the program
// runs.
std::span<const ReportFormat> Formats() { return kFormats; }

// A number as JSON writes it, as short as it reads back the same.
std::string JsonNumber(double value) {
    // JSON has no way to write infinity or NaN, so they become null.
    if (!std::isfinite(value)) {
        return "null";
    }
    // The fewest digits that read back as the same number, as to_chars would
    // give them; the page's standard library has no to_chars for a double.
    // The programs never set a locale, so the point is a point.
    std::array<char, 32> buffer{};
    // A whole number as one, not in an exponent's form.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Without this branch 480 would come out as "5e+02" or "4.8e+02" on the way to enough
        // digits: the loop below would accept "4.8e+02", which is the same number. The limit of
        // 1e15 keeps the result well within the buffer.
        std::snprintf(buffer.data(), buffer.size(), "%.0f", value);
        return buffer.data();
    }
    // Tries one more digit until the text reads back as the same double. 0.25 fails with one
    // digit, as "0.2", and ends with two. 17 significant digits are enough for any finite double,
    // so the buffer holds an exact answer even if the loop runs to its end.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, value);
        if (std::strtod(buffer.data(), nullptr) == value) {
            break;
        }
    }
    return buffer.data();
}

// What went wrong, for a script: a stable English kind, and the refused
// track and the offset where the check stopped in it.
std::string FailureKindName(const FileReport& report) {
    // The two flags are tested before failureKind and win over it, whatever it holds. JsonError
    // tests the same flags again, so a new flag of this sort belongs in both. An empty result
    // means that there was no failure.
    if (report.unlistedFolder) {
        return "unlisted-folder";
    }
    if (report.outOfMemory) {
        return "out-of-memory";
    }
    switch (report.outcome.failureKind) {
    case CheckFailureKind::None:
        break;
    case CheckFailureKind::NoFile:
        return "no-file";
    case CheckFailureKind::AbnormalFile:
        return "abnormal-file";
    case CheckFailureKind::RefusedTrack:
        return "refused-track";
    case CheckFailureKind::Stopped:
        return "stopped";
    }
    return "";
}

std::string JsonError(const FileReport& report) {
    const std::string kind = FailureKindName(report);
    if (kind.empty()) {
        return "null";
    }
    // Track and offset mean something only for a refused track. The flags are excluded because
    // FailureKindName lets them hide that kind, and the numbers would then stand beside another
    // kind's name.
    const bool refused = !report.unlistedFolder && !report.outOfMemory &&
                         report.outcome.failureKind == CheckFailureKind::RefusedTrack;
    return "{\"kind\":\"" + kind + "\",\"track\":" +
           (refused ? std::to_string(report.outcome.refusedTrack) : std::string("null")) +
           ",\"offset\":" +
           (refused ? std::to_string(report.outcome.refusedOffset) : std::string("null")) + "}";
}

std::string JsonString(std::string_view text) {
    return '"' +
           EscapeText(text,
                      [](std::string& out, unsigned char c) {
                          if (c >= 0x80) {
                              AppendFormatted(out, "\\uDC%02X", c);
                          } else if (c == '"' || c == '\\') {
                              out += '\\';
                              out += static_cast<char>(c);
                          } else if (c == '\n') {
                              out += "\\n";
                          } else if (c == '\t') {
                              out += "\\t";
                          } else if (c == '\r') {
                              out += "\\r";
                          } else if (c < 0x20 || c == 0x7F) {
                              AppendFormatted(out, "\\u%04X", c);
                          } else {
                              out += static_cast<char>(c);
                          }
                      }) +
           '"';
}

// Makes text fit to show on one line of a terminal. A backslash is not doubled, so a name that
// holds a backslash and an "n" looks the same as one with a line break: the result is for reading,
// not for decoding. TsvField is the one that can be read back.
std::string TextField(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // C1 controls are well-formed UTF-8, yet a terminal may act on them: U+009B can open a
        // control sequence. They are therefore kept from this branch and escaped byte by byte
        // below.
        if (length > 1 && !c1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // Covers both bytes of a C1 control, or else a single byte, and moves i past them. U+009B
        // comes out as \xC2\x9B. The end is fixed before the loop starts, so advancing i does not
        // move it.
        for (std::size_t end = i + (c1 ? 2 : 1); i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c >= 0x7F) {
                AppendFormatted(out, "\\x%02X", c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Tabs and line breaks would split the row, so they are escaped, and the backslash is doubled so
// that a reader can undo the escapes without doubt. Well-formed UTF-8 stays as it is, and a stray
// byte such as FF becomes \xFF.
std::string TsvField(std::string_view text) {
    return EscapeText(text, [](std::string& out, unsigned char c) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c >= 0x80) {
                AppendFormatted(out, "\\x%02X", c);
            } else {
                out += static_cast<char>(c);
            }
        }
    });
}

} // namespace quorvel::cli
