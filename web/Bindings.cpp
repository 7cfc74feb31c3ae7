// What the browser page asks of the C++: the check of a file's bytes with its
// grid, what a rescale would cost, and the rescaled bytes. Each answer is a
// plain object made from the records the command-line programs print and the
// texts the window shows; nothing of the check is done in JavaScript.
#include "ComparisonPresenter.h"
#include "ComparisonTexts.h"
#include "DisplayTexts.h"
#include "FileCheck.h"
#include "FileReport.h"
#include "GridComparison.h"
#include "NumberText.h"
#include "ReportFormats.h"
#include "RescaleFile.h"
#include "RescaleMessages.h"
#include "RescaleTexts.h"
#include "TrackResolutions.h"
#include "WindowTexts.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::web {

namespace {

using emscripten::val;

// The bytes of a JavaScript Uint8Array, copied once into an image.
FileImage ImageOf(const val& bytes) {
    FileImage image(bytes["length"].as<std::size_t>());
    val(emscripten::typed_memory_view(image.size(), image.data())).call<void>("set", bytes);
    return image;
}

// The progress of a check, track by track, as the window's status line says
// it, handed to a JavaScript function.
class ProgressToScript : public CheckProgress {
public:
    explicit ProgressToScript(val progress) : progress_(std::move(progress)) {}
    bool TrackWalked(std::int32_t track, std::int32_t count) override {
        if (progress_.typeOf().as<std::string>() == "function") {
            progress_(ProgressText(track, count));
        }
        return true;
    }

private:
    val progress_;
};

val StringArray(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) {
        array.call<void>("push", text);
    }
    return array;
}

// The comparison as the windows' presenter lays it out, for the page to draw.
val TableObject(const window::ComparisonTable& table) {
    val object = val::object();
    object.set("title", table.title);
    object.set("headers", StringArray(table.headers));
    val rows = val::array();
    for (std::size_t r = 0; r < table.cells.size(); ++r) {
        val row = val::object();
        row.set("resolution", table.resolutions[r]);
        row.set("cells", StringArray(table.cells[r]));
        rows.call<void>("push", row);
    }
    object.set("rows", rows);
    object.set("chosenRow",
               table.chosenRow ? val(static_cast<int>(*table.chosenRow)) : val::null());
    object.set("typedMin", table.typedMin);
    object.set("typedMax", table.typedMax);
    object.set("typedDefault", table.typedDefault);
    object.set("tolerance", table.tolerance);
    return object;
}

// quorvel-check --json --grid's record of the bytes, under name, with the
// window's result lines and its comparison beside it: its rows with targets
// (the resolutions the user typed) among them, its recommended row within
// tolerance (milliseconds as typed; the comparison's own when empty).
val CheckBytesInto(const std::string& name, const val& bytes, const std::string& tolerance,
                   const val& targets, const val& progress,
                   std::optional<window::GridComparison>& kept) {
    ProgressToScript toScript(progress);
    FileCheck check;
    ResolutionGrid grid;
    TrackResolutions tracks;
    check.AddObserver(grid);
    check.AddObserver(tracks);
    check.CheckBytes(ImageOf(bytes), toScript);
    const std::vector<std::int32_t> typed = targets.isArray()
                                                ? emscripten::vecFromJSArray<std::int32_t>(targets)
                                                : std::vector<std::int32_t>();
    window::GridComparison comparison = window::MakeGridComparison(check, grid, typed);
    comparison.path = comparison.fileName = name;
    val result = val::object();
    if (!tolerance.empty()) {
        const std::optional<double> ms = ParseMilliseconds(tolerance);
        if (!ms) {
            result.set("toleranceMessage", std::string(window::kToleranceOutOfRange));
            return result;
        }
        comparison.toleranceMs = *ms;
    }
    cli::FileReport report;
    report.path = name;
    report.outcome = check.Outcome();
    report.grid = comparison.rows;
    report.unwritable = comparison.unwritable;
    cli::TellPlaces(report, comparison.meters);
    cli::ReportDetails details;
    details.grid = true;
    const auto formats = cli::Formats();
    const auto json = std::find_if(formats.begin(), formats.end(),
                                   [](const cli::ReportFormat& f) { return f.flag == "--json"; });
    result.set("record", json->record(report, details));
    if (report.outcome.completed) {
        result.set("resolutionLine", ResolutionText(*report.outcome.division));
        result.set("optimalLine",
                   OptimalResolutionText(*report.outcome.division, *report.outcome.divisor));
        result.set("table", TableObject(window::MakeComparisonTable(comparison)));
        // What the windows' optimal line says in its tooltip: the tracks to
        // mend for a coarser file.
        result.set("holdingTracks", window::HoldingTracksText(tracks.Tracks()));
        kept = std::move(comparison);
    }
    return result;
}

val CheckBytes(const std::string& name, const val& bytes, const std::string& tolerance,
               const val& targets, const val& progress) {
    std::optional<window::GridComparison> unkept;
    return CheckBytesInto(name, bytes, tolerance, targets, progress, unkept);
}

// The comparisons of the files a Worker checked, so that a new tolerance marks
// the rows a check already has: the rows are not made again, the bytes not
// read again. The most recent few are kept; one no longer here is asked for
// with a check.
class ComparisonStore {
public:
    // checkBytes, and the comparison kept under the number the answer's
    // "comparison" gives.
    val Check(const std::string& name, const val& bytes, const std::string& tolerance,
              const val& targets, const val& progress) {
        std::optional<window::GridComparison> kept;
        val result = CheckBytesInto(name, bytes, tolerance, targets, progress, kept);
        if (kept) {
            if (kept_.size() == kKept) {
                kept_.erase(kept_.begin());
            }
            kept_.emplace_back(++last_, std::move(*kept));
            result.set("comparison", last_);
        }
        return result;
    }

    // The table of a kept comparison with tolerance (milliseconds as typed):
    // {table}, {toleranceMessage}, or {missing: true} when it is no longer
    // kept.
    val Remark(int comparison, const std::string& tolerance) {
        val result = val::object();
        window::GridComparison* found = Kept(comparison);
        if (found == nullptr) {
            result.set("missing", true);
            return result;
        }
        const std::optional<double> ms = ParseMilliseconds(tolerance);
        if (!ms) {
            result.set("toleranceMessage", std::string(window::kToleranceOutOfRange));
            return result;
        }
        found->toleranceMs = *ms;
        result.set("table", TableObject(window::MakeComparisonTable(*found)));
        return result;
    }

    void Forget(int comparison) {
        std::erase_if(kept_, [&](const auto& kept) { return kept.first == comparison; });
        if (moves_ && movesOf_ == comparison) {
            moves_.reset();
        }
    }

    // The events the kept comparison's row of resolution moves, found in
    // bytes (the file again): the list's line, columns, count and strip, as
    // the windows' presenter lays them out, {missing: true} when the
    // comparison is no longer kept. The moves are kept for MoveRows, those
    // of one row at a time.
    val Moves(int comparison, const val& bytes, int resolution) {
        val result = val::object();
        const window::GridComparison* found = Kept(comparison);
        if (found == nullptr) {
            result.set("missing", true);
            return result;
        }
        moves_ = window::FindRowMoves(*found, ImageOf(bytes), resolution);
        movesOf_ = comparison;
        const window::MovesList list = window::MakeMovesList(*moves_);
        result.set("summary", list.summary);
        result.set("failed", list.failed);
        result.set("headers", StringArray(list.headers));
        val words = val::array();
        for (const bool word : list.wordColumns) {
            words.call<void>("push", word);
        }
        result.set("wordColumns", words);
        result.set("count", static_cast<double>(list.count));
        result.set("songBars", static_cast<double>(list.songBars));
        // Where each of the strip's keys leads from each cell, as the
        // windows' strips go: the page looks its keys up here.
        constexpr std::pair<const char*, window::StripKey> kStripKeys[] = {
            {"previous", window::StripKey::Previous}, {"next", window::StripKey::Next},
            {"first", window::StripKey::First},       {"last", window::StripKey::Last},
            {"choose", window::StripKey::Choose},
        };
        const std::size_t cells = list.strip.size();
        val strip = val::array();
        for (std::size_t i = 0; i < cells; ++i) {
            const window::StripCell& cell = list.strip[i];
            val object = val::object();
            object.set("bar", static_cast<double>(cell.bar));
            object.set("shade", cell.shade);
            object.set("darkness", window::StripDarkness(cell));
            object.set("tip", cell.tip);
            val after = val::object();
            for (const auto& [name, key] : kStripKeys) {
                after.set(name, static_cast<double>(window::StripCellAfter(key, i, cells)));
            }
            object.set("after", after);
            strip.call<void>("push", object);
        }
        result.set("strip", strip);
        result.set("stripText", list.stripText);
        // Where each bar's moves start in the list, for a click on it.
        val firsts = val::array();
        for (const window::BarMoves& bar : moves_->bars) {
            firsts.call<void>("push", static_cast<double>(bar.firstMove));
        }
        result.set("firstMoves", firsts);
        return result;
    }

    // The cells of count rows of the list from first, those a page draws.
    val MoveRows(int comparison, double first, double count) {
        val rows = val::array();
        const window::GridComparison* found = Kept(comparison);
        if (!moves_ || movesOf_ != comparison || found == nullptr || !(first >= 0) ||
            !(count >= 0)) {
            return rows;
        }
        const auto from = static_cast<std::size_t>(first);
        const std::size_t to =
            std::min(moves_->events.size(), from + static_cast<std::size_t>(count));
        for (std::size_t i = from; i < to; ++i) {
            rows.call<void>("push", StringArray(window::MoveCells(*found, *moves_, i)));
        }
        return rows;
    }

private:
    window::GridComparison* Kept(int comparison) {
        const auto found = std::find_if(kept_.begin(), kept_.end(),
                                        [&](const auto& kept) { return kept.first == comparison; });
        return found == kept_.end() ? nullptr : &found->second;
    }

    static constexpr std::size_t kKept = 64;
    std::vector<std::pair<int, window::GridComparison>> kept_;
    int last_ = 0;
    std::optional<window::RowMoves> moves_;
    int movesOf_ = 0;
};

val ReportObject(const RescaleReport& report) {
    val object = val::object();
    object.set("division", report.division);
    object.set("resolution", report.resolution);
    object.set("exact", report.exact);
    object.set("unchanged", report.Unchanged());
    object.set("events", static_cast<double>(report.cost.events));
    object.set("offGrid", static_cast<double>(report.cost.offGrid));
    object.set("offGridNotes", static_cast<double>(report.cost.offGridNotes));
    object.set("notesLengthened", static_cast<double>(report.cost.notesLengthened));
    object.set("eventsPushed", static_cast<double>(report.cost.eventsPushed));
    object.set("notesKeptShort", static_cast<double>(report.cost.notesKeptShort));
    object.set("maxError", report.cost.maxError);
    object.set("maxErrorMs", report.cost.maxErrorMs);
    object.set("line", cli::ReportText(report));
    return object;
}

val RefusalObject(const RescaleRefusal& refusal) {
    val object = val::object();
    object.set("refused", true);
    object.set("message", RescaleRefusalMessage(refusal));
    object.set("line", cli::RefusalText(refusal));
    return object;
}

// The comparison's texts that stand in the page itself, as the windows show
// them, without access keys.
val ComparisonTexts() {
    val texts = val::object();
    texts.set("saveRow", window::WithoutAccessKey(window::kSaveRowButton));
    texts.set("typedLabel", window::WithoutAccessKey(window::kTypedLabel));
    texts.set("saveTyped", window::WithoutAccessKey(window::kSaveTypedButton));
    texts.set("toleranceLabel", window::WithoutAccessKey(window::kToleranceLabel));
    // The window's words for a file that cannot be read, for the page's rows.
    texts.set("noFile", std::string(kNoFileText));
    texts.set("abnormalFile", std::string(kAbnormalFileText));
    // The page's own failures, beside the others.
    texts.set("tooLarge", std::string(window::kTooLargeForThePage));
    texts.set("outOfMemory", std::string(window::kOutOfMemoryOnThePage));
    return texts;
}

// name as a browser saves a download under it: each character no file name
// may hold on some system (< > : " / \ | ? * and the controls) as "_", so
// that the message names the file that was saved.
std::string DownloadName(std::string name) {
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return name;
}

// The resolution a user typed, when the comparison takes it; a row's own
// resolution goes to the rescale as it is, which refuses what it must
// (an SMPTE division before anything else), as it does in the windows.
std::optional<std::int32_t> Accepted(double typed, bool fromRow) {
    if (!(typed == static_cast<double>(static_cast<std::int64_t>(typed)))) {
        return std::nullopt; // NaN, a fraction, or far out of range
    }
    const auto whole = static_cast<std::int64_t>(typed);
    if (fromRow && whole > 0 && whole <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(whole);
    }
    return window::AcceptedResolution(whole);
}

val OutOfRange() {
    val object = val::object();
    object.set("refused", true);
    object.set("message", std::string(window::kTypedOutOfRange));
    return object;
}

// What saving at resolution would cost, asked before anything is written,
// as the windows ask: the refusal, or whether events move and the question
// that says what it costs.
val EstimateBytes(const val& bytes, double typed, bool fromRow) {
    const std::optional<std::int32_t> resolution = Accepted(typed, fromRow);
    if (!resolution) {
        return OutOfRange();
    }
    auto result = EstimateRescaleBytes(ImageOf(bytes), {*resolution, true, false});
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        return RefusalObject(*refusal);
    }
    const RescaleReport& report = std::get<RescaleReport>(result);
    val object = ReportObject(report);
    object.set("refused", false);
    object.set("question", RoundingQuestion(report));
    return object;
}

// The bytes rescaled to resolution, with what moved; or the refusal. The
// rescale's own check of what it wrote holds here as for a file.
val RescaleBytesTo(const std::string& name, const val& bytes, double typed, bool round,
                   bool fromRow) {
    const std::optional<std::int32_t> accepted = Accepted(typed, fromRow);
    if (!accepted) {
        return OutOfRange();
    }
    const std::int32_t resolution = *accepted;
    auto result = RescaleBytes(ImageOf(bytes), {resolution, round, false});
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        return RefusalObject(*refusal);
    }
    const RescaledBytes& rescaled = std::get<RescaledBytes>(result);
    val object = ReportObject(rescaled.report);
    object.set("refused", false);
    const std::string saved = DownloadName(SuggestedRescaleName(name, resolution));
    object.set("name", saved);
    object.set("message", RescaleDoneMessage(saved, rescaled.report));
    object.set("question", RoundingQuestion(rescaled.report));
    // A copy that belongs to JavaScript, for the download.
    object.set("bytes",
               val(emscripten::typed_memory_view(rescaled.image.size(), rescaled.image.data()))
                   .call<val>("slice"));
    return object;
}

} // namespace

} // namespace quorvel::web

EMSCRIPTEN_BINDINGS(quorvel) {
    emscripten::function("checkBytes", &quorvel::web::CheckBytes);
    emscripten::class_<quorvel::web::ComparisonStore>("ComparisonStore")
        .constructor<>()
        .function("check", &quorvel::web::ComparisonStore::Check)
        .function("remark", &quorvel::web::ComparisonStore::Remark)
        .function("forget", &quorvel::web::ComparisonStore::Forget)
        .function("moves", &quorvel::web::ComparisonStore::Moves)
        .function("moveRows", &quorvel::web::ComparisonStore::MoveRows);
    emscripten::function("rescaleBytes", &quorvel::web::RescaleBytesTo);
    emscripten::function("estimateBytes", &quorvel::web::EstimateBytes);
    emscripten::function("comparisonTexts", &quorvel::web::ComparisonTexts);
}
