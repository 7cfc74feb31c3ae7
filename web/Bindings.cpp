// What the browser page asks of the C++: the check of a file's bytes with its
// grid, and the comparison on the windows' own presenter, whose view here
// sends what it is told to draw to the page. Each answer is a plain object
// made from the records the command-line programs print and the texts the
// window shows; nothing of the check or the comparison is decided in
// JavaScript.
#include "CommandLine.h"
#include "ComparisonPresenter.h"
#include "ComparisonTexts.h"
#include "DisplayTexts.h"
#include "FileCheck.h"
#include "FileReport.h"
#include "GridComparison.h"
#include "NumberText.h"
#include "ReportFormats.h"
#include "SummaryReport.h"
#include "TrackResolutions.h"
#include "WindowTexts.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>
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
    object.set("tracks", StringArray(table.tracks));
    object.set("recommendation", table.recommendation);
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
    object.set("moveChoices", StringArray(table.moveChoices));
    object.set("moveChoice", static_cast<double>(table.moveChoice));
    return object;
}

// What the picture of a set needs of a file's report, as an object the page
// keeps with the file's row, and the report again from it.
val SummaryPart(const cli::FileReport& report) {
    const CheckOutcome& outcome = report.outcome;
    val part = val::object();
    part.set("path", report.path);
    part.set("completed", outcome.completed);
    part.set("failure", static_cast<int>(outcome.failureKind));
    part.set("outOfMemory", report.outOfMemory);
    part.set("division", outcome.division ? val(*outcome.division) : val::null());
    part.set("divisor", outcome.divisor ? val(*outcome.divisor) : val::null());
    part.set("notes", static_cast<double>(report.kinds.notes.count));
    part.set("notesOptimal", report.kinds.notes.optimal);
    part.set("recommended", report.recommended ? val(*report.recommended) : val::null());
    val verdicts = val::array();
    for (const TrackResolution& track : report.tracks) {
        if (track.music) {
            verdicts.call<void>("push", static_cast<int>(track.music->verdict));
        }
    }
    part.set("verdicts", verdicts);
    part.set("fileRefusal", report.writability.file
                                ? val(static_cast<int>(report.writability.file->kind))
                                : val::null());
    val rows = val::array();
    for (const GridRow& row : report.grid) {
        val cells = val::array();
        for (const double figure :
             {static_cast<double>(row.resolution), static_cast<double>(row.offGrid),
              static_cast<double>(row.offGridNotes), row.maxErrorMs, row.tempoZero ? 1.0 : 0.0}) {
            cells.call<void>("push", figure);
        }
        for (const std::int64_t moved : row.offGridByKind) {
            cells.call<void>("push", static_cast<double>(moved));
        }
        const RescaleRefusal* refused =
            report.writability.file ? nullptr : report.writability.Row(row.resolution);
        cells.call<void>("push", refused ? static_cast<double>(refused->kind) : -1.0);
        rows.call<void>("push", cells);
    }
    part.set("rows", rows);
    return part;
}

cli::FileReport ReportOfPart(const val& part) {
    cli::FileReport report;
    report.path = part["path"].as<std::string>();
    report.outcome.completed = part["completed"].as<bool>();
    report.outcome.found = true;
    report.outcome.failureKind = static_cast<CheckFailureKind>(part["failure"].as<int>());
    report.outOfMemory = part["outOfMemory"].as<bool>();
    if (!part["division"].isNull()) {
        report.outcome.division = part["division"].as<std::int32_t>();
    }
    if (!part["divisor"].isNull()) {
        report.outcome.divisor = part["divisor"].as<std::int32_t>();
    }
    report.kinds.notes.count = static_cast<std::int64_t>(part["notes"].as<double>());
    report.kinds.notes.optimal = part["notesOptimal"].as<std::int32_t>();
    if (!part["recommended"].isNull()) {
        report.recommended = part["recommended"].as<std::int32_t>();
    }
    for (const int verdict : emscripten::vecFromJSArray<int>(part["verdicts"])) {
        TrackResolution track;
        track.music = TrackMusic{};
        track.music->verdict = static_cast<MusicVerdict>(verdict);
        report.tracks.push_back(track);
    }
    if (!part["fileRefusal"].isNull()) {
        report.writability.file = RescaleRefusal{};
        report.writability.file->kind =
            static_cast<RescaleRefusalKind>(part["fileRefusal"].as<int>());
    }
    const val rows = part["rows"];
    const int count = rows["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        const std::vector<double> cells = emscripten::vecFromJSArray<double>(rows[i]);
        GridRow row;
        row.resolution = static_cast<std::int32_t>(cells.at(0));
        row.offGrid = static_cast<std::int64_t>(cells.at(1));
        row.offGridNotes = static_cast<std::int64_t>(cells.at(2));
        row.maxErrorMs = cells.at(3);
        row.tempoZero = cells.at(4) != 0;
        for (std::size_t kind = 0; kind < row.offGridByKind.size(); ++kind) {
            row.offGridByKind[kind] = static_cast<std::int64_t>(cells.at(5 + kind));
        }
        if (const double refused = cells.at(5 + row.offGridByKind.size()); refused >= 0) {
            RescaleRefusal refusal;
            refusal.kind = static_cast<RescaleRefusalKind>(static_cast<int>(refused));
            refusal.resolution = row.resolution;
            report.writability.rows.push_back(refusal);
        }
        report.grid.push_back(row);
    }
    return report;
}

// The picture of the files whose parts the page kept, as quorvel-check
// --summary --json gives it, and its lines in the window's words; shown
// only for a set, more than one file.
val SummaryOf(const val& parts) {
    cli::SetSummary summary(std::nullopt);
    const int count = parts["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        summary.Add(ReportOfPart(parts[i]));
    }
    const cli::Summary picture = summary.Result();
    val result = val::object();
    result.set("shown", count > 1);
    result.set("record", cli::SummaryJson(picture));
    result.set("lines", StringArray(cli::SummaryLinesJapanese(picture)));
    return result;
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
    TrackResolutions tracks(kDefaultToleranceMs);
    check.AddObserver(grid);
    check.AddObserver(tracks);
    check.CheckBytes(ImageOf(bytes), toScript);
    const std::vector<std::int32_t> typed = targets.isArray()
                                                ? emscripten::vecFromJSArray<std::int32_t>(targets)
                                                : std::vector<std::int32_t>();
    window::GridComparison comparison = window::MakeGridComparison(check, grid, typed);
    comparison.path = comparison.fileName = name;
    comparison.tracks = tracks.Tracks();
    comparison.kinds = tracks.File();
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
    report.writability = comparison.writability;
    cli::TellPlaces(report, comparison.meters);
    cli::ReportDetails details;
    details.grid = true;
    const auto formats = cli::Formats();
    const auto json = std::find_if(formats.begin(), formats.end(),
                                   [](const cli::ReportFormat& f) { return f.flag == "--json"; });
    result.set("record", json->record(report, details));
    {
        // The file's share of the picture of the set, which the page keeps
        // with its row: a Worker may be replaced between two files.
        cli::FileReport summarised = report;
        if (report.outcome.completed) {
            summarised.tracks = tracks.Tracks();
            summarised.kinds = tracks.File();
            if (!report.writability.file) {
                summarised.recommended =
                    RecommendedWritable(report.grid, kDefaultToleranceMs, report.writability);
            }
        }
        result.set("summaryPart", SummaryPart(summarised));
    }
    if (report.outcome.completed) {
        result.set("resolutionLine", ResolutionText(*report.outcome.division));
        result.set("optimalLine",
                   OptimalResolutionText(*report.outcome.division, *report.outcome.divisor));
        result.set("table", TableObject(window::MakeComparisonTable(comparison)));
        // What the windows' optimal line says in its tooltip: the tracks to
        // mend for a coarser file.
        result.set("holdingTracks", window::HeldBackText(tracks.Tracks(), tracks.File()));
        kept = std::move(comparison);
    }
    return result;
}

val CheckBytes(const std::string& name, const val& bytes, const std::string& tolerance,
               const val& targets, const val& progress) {
    std::optional<window::GridComparison> unkept;
    return CheckBytesInto(name, bytes, tolerance, targets, progress, unkept);
}

// The browser's names of the keys the page's tables take, and what each is
// to the presenter; the comparison's table takes them all, its Escape from
// anywhere in the comparison.
constexpr std::pair<const char*, window::TableKey> kTableKeys[] = {
    {"ArrowUp", window::TableKey::Up},   {"ArrowDown", window::TableKey::Down},
    {"Home", window::TableKey::Home},    {"End", window::TableKey::End},
    {" ", window::TableKey::Space},      {"Enter", window::TableKey::Enter},
    {"Escape", window::TableKey::Escape}};

// What each key does in the page's list of checked files: a row above or
// below, the first or the last, and Enter, which opens the file's comparison
// as a click does; nothing for the others. The page moves the focus where
// each says.
const char* FileListAction(window::TableKey key) {
    switch (key) {
    case window::TableKey::Up:
        return "previous";
    case window::TableKey::Down:
        return "next";
    case window::TableKey::Home:
        return "first";
    case window::TableKey::End:
        return "last";
    case window::TableKey::Enter:
        return "open";
    case window::TableKey::Space:
    case window::TableKey::Escape:
        break;
    }
    return nullptr;
}

// Those keys by the browser's names of them.
val FileListKeys() {
    val keys = val::object();
    for (const auto& [name, key] : kTableKeys) {
        if (const char* action = FileListAction(key)) {
            keys.set(name, std::string(action));
        }
    }
    return keys;
}

// The list of a row's moves, as the windows' presenter lays it out, with
// where each of the strip's keys leads from each cell, as the windows'
// strips go: the page looks its keys up here.
val MovesObject(const window::MovesList& list) {
    val result = val::object();
    result.set("summary", list.summary);
    result.set("failed", list.failed);
    result.set("headers", StringArray(list.headers));
    val words = val::array();
    for (const bool word : list.wordColumns) {
        words.call<void>("push", word);
    }
    result.set("wordColumns", words);
    result.set("count", static_cast<double>(list.count));
    result.set("sortColumn",
               list.sortColumn ? val(static_cast<double>(*list.sortColumn)) : val::null());
    result.set("descending", list.descending);
    result.set("songBars", static_cast<double>(list.songBars));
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
    return result;
}

// The comparison the page has open, on the windows' presenter: what the
// presenter has its view do goes to the page at once, as one message each
// ({view, ...}), in order, through the post the page's question gave; the
// page draws it and passes on what the user does (Act).
class PageComparison final : public window::ComparisonView {
public:
    PageComparison(window::GridComparison comparison, const std::string& name)
        : file_(name,
                [this](const std::string& saved, const FileImage& bytes) {
                    val message = Message("download");
                    message.set("name", saved);
                    // A copy that belongs to JavaScript, for the download.
                    message.set("bytes",
                                val(emscripten::typed_memory_view(bytes.size(), bytes.data()))
                                    .call<val>("slice"));
                    post_(message);
                }),
          presenter_(*this, std::move(comparison), file_) {}

    // What the user did: action, with its argument, and the file's bytes
    // where what follows may read them (null otherwise); post takes each
    // message for the page.
    void Act(const std::string& action, const val& argument, const val& bytes, const val& post) {
        post_ = post;
        file_.Hand(bytes.isNull() || bytes.isUndefined() ? std::nullopt
                                                         : std::optional(ImageOf(bytes)));
        if (action == "open") {
            presenter_.Open();
        } else if (action == "choose") {
            const double row = argument.as<double>();
            selected_ = row >= 0 && row < 1e15 ? std::optional(static_cast<std::size_t>(row))
                                               : std::nullopt;
            presenter_.RowChosen();
        } else if (action == "key") {
            const std::string key = argument.as<std::string>();
            for (const auto& [name, tableKey] : kTableKeys) {
                if (key == name) {
                    presenter_.TableKeyPressed(tableKey);
                }
            }
        } else if (action == "saveRow") {
            presenter_.SaveRowRequested();
        } else if (action == "saveMoves") {
            presenter_.SaveMovesRequested();
        } else if (action == "saveTyped" || action == "enterTyped") {
            // A field that holds no resolution holds none the presenter
            // takes, and it says so.
            typed_ = cli::ResolutionArgument(argument.as<std::string>());
            if (action == "saveTyped") {
                presenter_.SaveTypedRequested();
            } else {
                presenter_.EnterPressed(window::EnterIn::TypedField);
            }
        } else if (action == "tolerance") {
            presenter_.ToleranceEdited(argument.as<std::string>());
        } else if (action == "moveChoice") {
            const double index = argument.isNumber() ? argument.as<double>() : -1;
            if (index >= 0 && index < 1e6) {
                presenter_.MoveChoiceChosen(static_cast<std::size_t>(index));
            }
        } else if (action == "keepDivision") {
            presenter_.KeepDivisionChanged(argument.isTrue());
        } else if (action == "rounding") {
            presenter_.RoundingAnswered(argument.as<bool>());
        } else if (action == "sortMoves") {
            const double column = argument.isNumber() ? argument.as<double>() : -1;
            if (column >= 0 && column < 1e6) {
                presenter_.MovesHeaderClicked(static_cast<std::size_t>(column));
            }
        } else if (action == "bar") {
            // A bar, or none where the page's strip is blank.
            const double bar = argument.isNumber() ? argument.as<double>() : 0;
            presenter_.BarChosen(bar >= 1 && bar <= 1e15
                                     ? std::optional(static_cast<std::int64_t>(bar))
                                     : std::nullopt);
        }
        file_.Hand(std::nullopt);
        post_ = val::undefined();
    }

    // Whether what Act does for action may read the file, so that the
    // Worker reads it only then: a tolerance or a choice of what moves marks
    // the rows it has, a bar scrolls the list it has, and Escape closes.
    static bool Reads(const std::string& action, const val& argument) {
        if (action == "tolerance" || action == "bar" || action == "sortMoves" ||
            action == "moveChoice" || action == "keepDivision") {
            return false;
        }
        return action != "key" || argument.as<std::string>() != "Escape";
    }

    // The cells of count rows of the list from first, those a page draws.
    val MoveRows(double first, double count) const {
        val rows = val::array();
        if (!(first >= 0) || !(count >= 0) || first > 1e15 || count > 1e15) {
            return rows;
        }
        const auto from = static_cast<std::size_t>(first);
        for (std::size_t i = from; i < from + static_cast<std::size_t>(count); ++i) {
            std::vector<std::string> cells = presenter_.MoveCells(i);
            if (cells.empty()) {
                break;
            }
            rows.call<void>("push", StringArray(cells));
        }
        return rows;
    }

    // The strip of the list shown, as the windows paint theirs at width
    // pixels: its runs ([left, right, darkness] each), each cell's span
    // ([left, right] each) for the focus frame, and which cell each pixel
    // column chooses (-1 for none), so that the page neither lays out nor
    // finds a bar itself.
    val StripPicture(double width) const {
        val picture = val::object();
        const int pixels = width >= 1 && width <= 1e5 ? static_cast<int>(width) : 0;
        std::vector<double> runs;
        for (const window::StripRun& run : window::StripRuns(strip_, songBars_, pixels)) {
            runs.insert(runs.end(), {static_cast<double>(run.left), static_cast<double>(run.right),
                                     run.darkness});
        }
        std::vector<std::int32_t> spans;
        for (const window::StripCell& cell : strip_) {
            const window::StripSpan span = window::StripCellSpan(cell.bar, songBars_, pixels);
            spans.insert(spans.end(), {span.left, span.right});
        }
        std::vector<std::int32_t> cellAt(static_cast<std::size_t>(pixels), -1);
        for (int x = 0; x < pixels; ++x) {
            if (const auto at = window::StripCellAt(x, strip_, songBars_, pixels)) {
                cellAt[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(*at);
            }
        }
        // Copies that belong to JavaScript.
        const auto copy = [](const auto& values) {
            return val(emscripten::typed_memory_view(values.size(), values.data()))
                .template call<val>("slice");
        };
        picture.set("width", pixels);
        picture.set("runs", copy(runs));
        picture.set("spans", copy(spans));
        picture.set("cellAt", copy(cellAt));
        return picture;
    }

private:
    static val Message(const char* view) {
        val message = val::object();
        message.set("view", std::string(view));
        return message;
    }
    void Post(const val& message) const {
        if (post_.typeOf().as<std::string>() == "function") {
            post_(message);
        }
    }

    void ShowTable(const window::ComparisonTable& table) override {
        selected_ = table.chosenRow;
        val message = Message("table");
        message.set("table", TableObject(table));
        Post(message);
    }
    std::optional<std::size_t> SelectedRow() const override { return selected_; }
    std::optional<std::int64_t> TypedResolution() const override { return typed_; }
    void ShowSaveResult(std::string_view text, bool failed) override {
        val message = Message("saveResult");
        message.set("text", std::string(text));
        message.set("failed", failed);
        Post(message);
    }
    void Beep() override { Post(Message("beep")); }
    void ShowMoves(const window::MovesList& list) override {
        strip_ = list.strip;
        songBars_ = list.songBars;
        val message = Message("moves");
        message.set("moves", MovesObject(list));
        Post(message);
    }
    void ScrollMovesTo(std::size_t index) override {
        val message = Message("scrollMoves");
        message.set("index", static_cast<double>(index));
        Post(message);
    }
    void SelectRow(std::size_t row) override {
        selected_ = row;
        val message = Message("select");
        message.set("row", static_cast<double>(row));
        Post(message);
    }
    void ShowKeepDivision(bool offered, bool checked) override {
        val message = Message("keepDivision");
        message.set("offered", offered);
        message.set("checked", checked);
        Post(message);
    }
    void Close() override { Post(Message("close")); }
    // The page asks with its own dialog, and the answer comes back later.
    window::Reply ConfirmRounding(std::string_view question) override {
        val message = Message("askRounding");
        message.set("question", std::string(question));
        Post(message);
        return window::Reply::Later;
    }
    // A download: the browser says where, by its own settings.
    std::optional<std::string> AskOutputPath(std::string_view suggested) override {
        return std::string(suggested);
    }
    void SetBusy(bool busy) override {
        val message = Message("busy");
        message.set("on", busy);
        Post(message);
    }

    window::HandedBytes file_;
    window::ComparisonPresenter presenter_;
    std::optional<std::size_t> selected_;
    std::optional<std::int64_t> typed_;
    // The strip of the list last shown, which the page asks to see drawn.
    std::vector<window::StripCell> strip_;
    std::int64_t songBars_ = 0;
    val post_ = val::undefined();
};

// The comparisons of the files a Worker checked, so that opening one needs no
// second check; the most recent few are kept, and one no longer here is
// missing (its file is checked again). The one the page has open is kept
// apart, on its presenter.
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

    void Forget(int comparison) {
        std::erase_if(kept_, [&](const auto& kept) { return kept.first == comparison; });
        if (openOf_ == comparison) {
            open_.reset();
        }
    }

    // What the user did in the open comparison of the kept one comparison
    // (see PageComparison::Act); "open" opens it anew. {missing: true} when
    // it is not kept, or not open.
    val Act(int comparison, const std::string& action, const val& argument, const val& bytes,
            const val& post) {
        val result = val::object();
        if (action == "open") {
            const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) {
                return kept.first == comparison;
            });
            open_.reset();
            if (found == kept_.end()) {
                result.set("missing", true);
                return result;
            }
            open_ = std::make_unique<PageComparison>(found->second, found->second.fileName);
            openOf_ = comparison;
        }
        if (!open_ || openOf_ != comparison) {
            result.set("missing", true);
            return result;
        }
        open_->Act(action, argument, bytes, post);
        return result;
    }

    static bool Reads(const std::string& action, const val& argument) {
        return PageComparison::Reads(action, argument);
    }

    val MoveRows(int comparison, double first, double count) const {
        if (!open_ || openOf_ != comparison) {
            return val::array();
        }
        return open_->MoveRows(first, count);
    }

    val StripPicture(int comparison, double width) const {
        if (!open_ || openOf_ != comparison) {
            return val::null();
        }
        return open_->StripPicture(width);
    }

private:
    static constexpr std::size_t kKept = 64;
    std::vector<std::pair<int, window::GridComparison>> kept_;
    int last_ = 0;
    std::unique_ptr<PageComparison> open_;
    int openOf_ = 0;
};

// The comparison's texts that stand in the page itself, as the windows show
// them, without access keys.
val ComparisonTexts() {
    val texts = val::object();
    texts.set("saveRow", window::WithoutAccessKey(window::kSaveRowButton));
    texts.set("saveMoves", window::WithoutAccessKey(window::kSaveMovesButton));
    texts.set("typedLabel", window::WithoutAccessKey(window::kTypedLabel));
    texts.set("saveTyped", window::WithoutAccessKey(window::kSaveTypedButton));
    texts.set("toleranceLabel", window::WithoutAccessKey(window::kToleranceLabel));
    texts.set("moveChoiceLabel", window::WithoutAccessKey(window::kMoveChoiceLabel));
    texts.set("keepDivision", window::WithoutAccessKey(window::kKeepDivisionBox));
    // The window's words for a file that cannot be read, for the page's rows.
    texts.set("noFile", std::string(kNoFileText));
    texts.set("abnormalFile", std::string(kAbnormalFileText));
    // The page's own words for a file's row, and its own failures.
    texts.set("reading", std::string(window::kReadingOnThePage));
    texts.set("checked", std::string(window::kCheckedOnThePage));
    texts.set("tooLarge", std::string(window::kTooLargeForThePage));
    texts.set("outOfMemory", std::string(window::kOutOfMemoryOnThePage));
    texts.set("summaryTitle", std::string(window::kSummaryTitle));
    texts.set("summaryChart", std::string(window::kSummaryChart));
    texts.set("summaryResolution", std::string(window::kSummaryResolution));
    texts.set("summaryFiles", std::string(window::kSummaryFiles));
    // What the page refuses before it reads a file: what the check calls
    // abnormal unread, and what the page cannot hold; the limits are the
    // C++'s, not a copy in the page.
    texts.set("largestCheckedFile", static_cast<double>(kMaxOffset));
    texts.set("largestFile", static_cast<double>(window::kLargestFileForThePage));
    texts.set("largeFile", static_cast<double>(window::kLargeFileForThePage));
    // The keys each table of the page takes, decided here with the
    // presenter's.
    val tableKeys = val::array();
    for (const auto& [name, key] : kTableKeys) {
        if (key != window::TableKey::Escape) {
            tableKeys.call<void>("push", std::string(name));
        }
    }
    texts.set("tableKeys", tableKeys);
    texts.set("fileListKeys", FileListKeys());
    return texts;
}

} // namespace

} // namespace quorvel::web

EMSCRIPTEN_BINDINGS(quorvel) {
    emscripten::function("checkBytes", &quorvel::web::CheckBytes);
    emscripten::class_<quorvel::web::ComparisonStore>("ComparisonStore")
        .constructor<>()
        .function("check", &quorvel::web::ComparisonStore::Check)
        .function("forget", &quorvel::web::ComparisonStore::Forget)
        .function("act", &quorvel::web::ComparisonStore::Act)
        .class_function("reads", &quorvel::web::ComparisonStore::Reads)
        .function("moveRows", &quorvel::web::ComparisonStore::MoveRows)
        .function("stripPicture", &quorvel::web::ComparisonStore::StripPicture);
    emscripten::function("summaryOf", &quorvel::web::SummaryOf);
    emscripten::function("comparisonTexts", &quorvel::web::ComparisonTexts);
}
