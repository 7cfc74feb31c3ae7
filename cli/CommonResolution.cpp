/*
 * Finds one resolution that suits a whole set of files, and writes the answer as text or as a JSON
 * record. Reports are added one at a time: each is either noted as left out or joins a running
 * least common multiple and, when a tolerance is given, totals kept per resolution. The result is
 * worked out from that state without changing it, by weighing the resolutions every counted file
 * lists against the exact one. Both writers print from that result alone.
 */
#include "CommonResolution.h"

#include "GridCosts.h"
#include "NumberText.h"
#include "RefusalTable.h"
#include "ReportFormats.h"
#include "Timing.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>

namespace quorvel::cli {

namespace {

// This is 32767, which CommonText also spells out in its message; the two have to change together.
constexpr std::int32_t kLargestResolution = 0x7FFF;

// Milliseconds are sums and quotients of whole numbers: a row at the
// tolerance itself may come out a hair above it, as RecommendedResolution
// allows too.
bool Within(const GridRow& row, double toleranceMs) {
    // An exact row passes whatever the tolerance. One that is not exact and has a tempo of 0 never
    // does, as its error has no milliseconds to compare.
    return row.Exact() || (!row.tempoZero && row.maxErrorMs <= toleranceMs + 1e-9);
}

// Why a report is left out of the set, as a stable kind; nothing when it
// is in.
std::optional<std::string> WhyLeftOut(const FileReport& report) {
    // The order of the tests decides which kind a file gets when several apply. Past the first
    // test the optimal resolution is known to be there and above 0, which Add relies on when it
    // divides by it.
    const std::optional<std::int32_t> optimal = report.outcome.Optimal();
    if (!Checked(report) || !optimal || *optimal <= 0) {
        return report.outOfMemory ? "out-of-memory" : "check-failed";
    }
    const std::int32_t division = report.outcome.division.value_or(0);
    if (division == 0) {
        return "zero-division";
    }
    if (!CountsQuarterNotes(division)) {
        return "smpte-division";
    }
    if (report.writability.file) {
        return std::string(RefusalRow(report.writability.file->kind).name);
    }
    return std::nullopt;
}

} // namespace

// Adds one to the count of a kind, or appends it with a count of 1, so the kinds stay in the order
// they were first met.
void CountKind(KindCounts& counts, const std::string& kind) {
    const auto seen = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto& counted) { return counted.first == kind; });
    if (seen == counts.end()) {
        counts.emplace_back(kind, 1);
    } else {
        ++seen->second;
    }
}

// Takes one file into the set. A file left out touches nothing but its own list, so it neither
// raises the common multiple nor counts towards files_.
void CommonResolutionFinder::Add(const FileReport& report) {
    if (const auto why = WhyLeftOut(report)) {
        leftOut_.push_back({report.path, *why});
        return;
    }
    const std::optional<std::int32_t> optimal = report.outcome.Optimal();
    if (!tooLarge_) {
        const std::int64_t g = std::gcd(multiple_, std::int64_t{*optimal});
        // Dividing by the common divisor first keeps the product small: 96 and 120 share 24, so 96
        // / 24 * 120 = 480. The test is made by division because the product itself could
        // overflow. Once tooLarge_ is set it stays set, and later files leave the multiple alone.
        if (multiple_ / g > std::numeric_limits<std::int64_t>::max() / *optimal) {
            tooLarge_ = true;
        } else {
            multiple_ = multiple_ / g * *optimal;
        }
    }
    // One such row marks the whole file: it is named in the result and none of its rows count
    // against the tolerance, though its moved events are still summed below.
    const bool tempoZero = std::any_of(report.grid.begin(), report.grid.end(),
                                       [](const GridRow& row) { return row.tempoZero; });
    if (tempoZero) {
        tempoZero_.push_back(report.path);
    }
    ++files_;
    if (!withinMs_) {
        return;
    }
    for (const GridRow& row : report.grid) {
        Resolution& at = resolutions_[row.resolution];
        // Compared with files_ later to tell whether every file lists this resolution, so it goes
        // up for each row, within the tolerance or not.
        ++at.listedBy;
        if (!tempoZero && !Within(row, *withinMs_)) {
            ++at.notWithin;
            // On equal errors the file added first stays the worst.
            if (!at.worst || row.maxErrorMs > at.worst->maxErrorMs) {
                at.worst = CommonResolution::Limit{report.path, row.resolution, row.maxErrorMs};
            }
        }
        at.summed.offGrid += row.offGrid;
        at.summed.offGridNotes += row.offGridNotes;
        for (std::size_t kind = 0; kind < row.offGridByKind.size(); ++kind) {
            at.summed.offGridByKind[kind] += row.offGridByKind[kind];
        }
        if (!row.tempoZero) {
            at.summed.maxErrorMs = std::max(at.summed.maxErrorMs, row.maxErrorMs);
        }
        at.filesExact += row.Exact() ? 1 : 0;
        // A refusal does not rule the resolution out; it is only counted by kind and shown in the
        // cost.
        if (const RescaleRefusal* refusal = report.writability.Row(row.resolution)) {
            CountKind(at.refused, std::string(RefusalRow(refusal->kind).name));
        }
    }
}

// Without files only the lists and the tolerance are filled in, and without a tolerance only the
// common multiple and the exact resolution are added. The recommendation and the coarsest
// resolution need the rows that Add keeps when there is a tolerance.
CommonResolution CommonResolutionFinder::Result() const {
    CommonResolution common;
    common.files = files_;
    common.leftOut = leftOut_;
    common.tempoZero = tempoZero_;
    common.withinMs = withinMs_;
    if (files_ == 0) {
        return common;
    }
    if (!tooLarge_) {
        common.leastCommonMultiple = multiple_;
        if (multiple_ <= kLargestResolution) {
            common.exact = static_cast<std::int32_t>(multiple_);
        }
    }
    if (!withinMs_) {
        return common;
    }
    // The resolutions every file lists, coarsest first, below the exact one.
    std::vector<std::pair<std::int32_t, const Resolution*>> candidates;
    for (const auto& [resolution, at] : resolutions_) {
        // Resolutions at or above the exact one are passed over, as nothing moves at the exact one
        // and a finer one gains nothing.
        if (at.listedBy == files_ && !(common.exact && resolution >= *common.exact)) {
            candidates.emplace_back(resolution, &at);
        }
    }
    const Resolution* previous = nullptr; // the next coarser candidate
    for (const auto& [resolution, at] : candidates) {
        // The first candidate that no file fails is the coarsest, and the one before it is what
        // stopped a coarser choice. If 96 and 120 fail and 192 passes, the answer is 192 and the
        // limit is the worst file at 120.
        if (at->notWithin == 0) {
            common.coarsestWithin = resolution;
            break;
        }
        previous = at;
    }
    if (!common.coarsestWithin) {
        // Nothing listed below it is within: the exact one, error 0, is.
        common.coarsestWithin = common.exact;
    }
    // A candidate is kept as previous only after some file failed it, so its worst file is set.
    if (common.coarsestWithin && previous != nullptr) {
        common.limitedBy = previous->worst;
    }
    // Fewest moved note starts win, then fewest note ends, then fewest other events, and last the
    // smaller resolution. With 5 events moved, 2 of them note ends and none note starts, the key
    // begins 0, 2, 3 and beats one that begins 1, 0, 0.
    const auto key = [](std::int32_t resolution, const GridRow& row) {
        const std::int64_t starts = row.offGridByKind[IndexOf(EventKind::NoteStart)];
        const std::int64_t ends = row.offGridByKind[IndexOf(EventKind::NoteEnd)];
        return std::tuple(starts, ends, row.offGrid - starts - ends, resolution);
    };
    std::optional<std::int32_t> best;
    for (const auto& [resolution, at] : candidates) {
        if (at->notWithin == 0 &&
            (!best || key(resolution, at->summed) < key(*best, resolutions_.at(*best).summed))) {
            best = resolution;
        }
    }
    // The exact resolution was kept out of the candidates, so it is taken only when none of them
    // is within the tolerance for every file.
    if (!best && common.exact && resolutions_.contains(*common.exact)) {
        best = common.exact;
    }
    if (best) {
        const Resolution& at = resolutions_.at(*best);
        common.recommended = *best;
        common.recommendedBecause = RecommendedBecause(at.summed);
        common.cost =
            CommonResolution::Cost{at.filesExact, at.summed.offGrid, at.summed.offGridNotes,
                                   at.summed.maxErrorMs, at.refused};
    } else if (common.exact) {
        // Exact for every file, though not every file lists it: nothing
        // moves there.
        common.recommended = common.exact;
        common.recommendedBecause = RecommendedBecause(GridRow{});
        common.cost = CommonResolution::Cost{files_, 0, 0, 0, {}};
    }
    return common;
}

// Writes a headline, then the lines that need a tolerance, then each file left out with its kind.
std::string CommonText(const CommonResolution& common) {
    std::string out = "common resolution of " + std::to_string(common.files) + " file" +
                      (common.files == 1 ? "" : "s");
    if (!common.leftOut.empty()) {
        // By kind, in the order each kind first comes.
        KindCounts kinds;
        for (const CommonResolution::LeftOut& file : common.leftOut) {
            CountKind(kinds, file.kind);
        }
        // Three files left out may read " (3 left out: 2 check-failed, 1 smpte-division)".
        out += " (" + std::to_string(common.leftOut.size()) + " left out:";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            out += (i == 0 ? " " : ", ") + std::to_string(kinds[i].second) + " " + kinds[i].first;
        }
        out += ")";
    }
    out += ": ";
    if (common.exact) {
        out += "every file exact at " + std::to_string(*common.exact);
    } else if (common.files == 0) {
        out += "none";
    } else {
        out += "none up to 32767 is exact for every file";
        // The multiple is missing when it grew past 64 bits, and the line then ends without it.
        if (common.leastCommonMultiple) {
            out += " (the least common multiple is " + std::to_string(*common.leastCommonMultiple) +
                   ")";
        }
    }
    out += '\n';
    if (common.withinMs) {
        out += "coarsest within " + Fixed(*common.withinMs, 2) + " ms for every file: " +
               (common.coarsestWithin ? std::to_string(*common.coarsestWithin) : "none");
        if (common.limitedBy) {
            out += " (at " + std::to_string(common.limitedBy->resolution) + ", " +
                   TextField(common.limitedBy->path) + " moves " +
                   Fixed(common.limitedBy->maxErrorMs, 2) + " ms)";
        }
        out += '\n';
        if (common.recommended) {
            out += "recommended " + std::to_string(*common.recommended) + ": " +
                   common.recommendedBecause + '\n';
        }
        if (!common.tempoZero.empty()) {
            out += "not held to the tolerance, as a tempo of 0 gives their errors no "
                   "milliseconds: " +
                   std::to_string(common.tempoZero.size()) + " file" +
                   (common.tempoZero.size() == 1 ? "" : "s") + "\n";
            for (const std::string& path : common.tempoZero) {
                out += "  tempo 0: " + TextField(path) + '\n';
            }
        }
    }
    for (const CommonResolution::LeftOut& file : common.leftOut) {
        out += "  left out: " + TextField(file.path) + " (" + file.kind + ")\n";
    }
    return out;
}

// Writes the whole answer as one line. The fields that depend on a tolerance are absent without
// one, while a value that was looked for and not found is null.
std::string CommonJson(const CommonResolution& common) {
    const auto number = [](const auto& value) {
        return value ? std::to_string(*value) : std::string("null");
    };
    std::string leftOut;
    for (const CommonResolution::LeftOut& file : common.leftOut) {
        if (!leftOut.empty()) {
            leftOut += ',';
        }
        leftOut += "{\"path\":";
        leftOut += JsonString(file.path);
        leftOut += ",\"kind\":\"";
        // The kind goes in unescaped, unlike the path, so kind names must stay free of quotes and
        // backslashes.
        leftOut += file.kind;
        leftOut += "\"}";
    }
    std::string tempoZero;
    for (const std::string& path : common.tempoZero) {
        if (!tempoZero.empty()) {
            tempoZero += ',';
        }
        tempoZero += JsonString(path);
    }
    std::string out = "{\"record\":\"common\",\"files\":" + std::to_string(common.files) +
                      ",\"leftOut\":" + std::to_string(common.leftOut.size()) +
                      ",\"leftOutFiles\":[" + leftOut + "]" +
                      ",\"leastCommonMultiple\":" + number(common.leastCommonMultiple) +
                      ",\"exact\":" + number(common.exact);
    if (common.withinMs) {
        out += ",\"withinMs\":" + JsonNumber(*common.withinMs) +
               ",\"recommended\":" + number(common.recommended) + ",\"recommendedBecause\":" +
               (common.recommended ? JsonString(common.recommendedBecause) : std::string("null")) +
               ",\"coarsestWithin\":" + number(common.coarsestWithin) + ",\"limitedBy\":" +
               (common.limitedBy
                    ? "{\"path\":" + JsonString(common.limitedBy->path) +
                          ",\"resolution\":" + std::to_string(common.limitedBy->resolution) +
                          ",\"maxErrorMs\":" + Fixed(common.limitedBy->maxErrorMs, 3) + "}"
                    : std::string("null")) +
               ",\"tempoZero\":[" + tempoZero + "]";
    }
    return out + "}\n";
}

} // namespace quorvel::cli
