#include "SummaryReport.h"

#include "NumberText.h"
#include "ReportFormats.h"
#include "TrackMusic.h"

#include <algorithm>

namespace quorvel::cli {

namespace {

std::string HistogramText(const std::map<std::int32_t, std::size_t>& histogram) {
    if (histogram.empty()) {
        return "none";
    }
    std::string text;
    for (const auto& [value, files] : histogram) {
        text += (text.empty() ? "" : ", ") + std::to_string(value) + " ×" + std::to_string(files);
    }
    return text;
}

std::string HistogramJson(const std::map<std::int32_t, std::size_t>& histogram) {
    std::string json = "[";
    for (const auto& [value, files] : histogram) {
        json += (json.size() > 1 ? ",{\"value\":" : "{\"value\":") + std::to_string(value) +
                ",\"files\":" + std::to_string(files) + "}";
    }
    return json + "]";
}

std::string CountsText(const std::vector<std::pair<std::string, std::size_t>>& counts) {
    std::string text;
    for (const auto& [kind, files] : counts) {
        text += (text.empty() ? "" : ", ") + std::to_string(files) + " " + kind;
    }
    return text;
}

std::string CountsJson(const std::vector<std::pair<std::string, std::size_t>>& counts) {
    std::string json = "{";
    for (const auto& [kind, files] : counts) {
        json += (json.size() > 1 ? ",\"" : "\"") + kind + "\":" + std::to_string(files);
    }
    return json + "}";
}

constexpr std::array<const char*, 3> kVerdictNames{"quantised", "nearly-quantised", "played-in"};

} // namespace

ReportDetails SummaryDetails(std::optional<double> withinMs) {
    ReportDetails details;
    details.tracks = true;
    details.withinMs = withinMs.value_or(kDefaultToleranceMs);
    details.writable = true;
    return details;
}

SetSummary::SetSummary(std::optional<double> withinMs)
    : common_(withinMs.value_or(kDefaultToleranceMs)) {
    summary_.withinMs = withinMs.value_or(kDefaultToleranceMs);
}

void SetSummary::Add(const FileReport& report) {
    ++summary_.files;
    common_.Add(report);
    if (!Checked(report)) {
        const std::string kind = FailureKindName(report);
        CountKind(summary_.failed, kind.empty() ? "check-failed" : kind);
        return;
    }
    ++summary_.checked;
    const CheckOutcome& outcome = report.outcome;
    ++summary_.divisions[outcome.division.value_or(0)];
    if (const auto optimal = outcome.Optimal()) {
        ++summary_.optimal[*optimal];
    }
    if (report.kinds.notes.count > 0) {
        ++summary_.notesOptimal[report.kinds.notes.optimal];
    }
    if (report.recommended) {
        ++summary_.recommended[*report.recommended];
    }
    for (const TrackResolution& track : report.tracks) {
        if (track.music) {
            ++summary_.tracksByVerdict[static_cast<std::size_t>(track.music->verdict)];
        }
    }
}

Summary SetSummary::Result() const {
    Summary summary = summary_;
    summary.common = common_.Result();
    return summary;
}

std::string SummaryText(const Summary& summary) {
    std::string out = "summary of " + std::to_string(summary.files) + " file" +
                      (summary.files == 1 ? "" : "s") + ": " + std::to_string(summary.checked) +
                      " checked";
    std::size_t failed = 0;
    for (const auto& kind : summary.failed) {
        failed += kind.second;
    }
    if (failed != 0) {
        out += ", " + std::to_string(failed) + " failed (" + CountsText(summary.failed) + ")";
    }
    out += "\n  division:        " + HistogramText(summary.divisions) +
           "\n  optimal:         " + HistogramText(summary.optimal) +
           "\n  notes' own:      " + HistogramText(summary.notesOptimal) +
           "\n  recommended:     " + HistogramText(summary.recommended) + " (within " +
           Fixed(summary.withinMs, 2) + " ms)" +
           "\n  tracks:          " + std::to_string(summary.tracksByVerdict[0]) + " quantised, " +
           std::to_string(summary.tracksByVerdict[1]) + " nearly quantised, " +
           std::to_string(summary.tracksByVerdict[2]) + " played in\n";
    const CommonResolution& common = summary.common;
    out += "  common:          ";
    if (common.recommended && common.cost) {
        const CommonResolution::Cost& cost = *common.cost;
        out += std::to_string(*common.recommended) + ": " + common.recommendedBecause + "; " +
               std::to_string(cost.filesExact) + " of " + std::to_string(common.files) +
               " exact, " + std::to_string(cost.eventsMoved) + " events moved (" +
               std::to_string(cost.notesMoved) + " notes), largest shift " +
               Fixed(cost.maxErrorMs, 2) + " ms";
        if (!cost.refused.empty()) {
            out += ", refused: " + CountsText(cost.refused);
        }
    } else {
        out += "none";
    }
    if (!common.leftOut.empty()) {
        std::vector<std::pair<std::string, std::size_t>> kinds;
        for (const CommonResolution::LeftOut& file : common.leftOut) {
            CountKind(kinds, file.kind);
        }
        out += "; left out: " + CountsText(kinds);
    }
    return out + "\n";
}

std::vector<std::string> SummaryLinesJapanese(const Summary& summary) {
    std::vector<std::string> lines;
    std::size_t failed = 0;
    for (const auto& kind : summary.failed) {
        failed += kind.second;
    }
    lines.push_back(std::to_string(summary.files) + " 個のファイルのうち " +
                    std::to_string(summary.checked) + " 個を調べました" +
                    (failed != 0 ? "（" + std::to_string(failed) + " 個は読めません）" : ""));
    const auto histogram = [](const std::map<std::int32_t, std::size_t>& counts) {
        std::string text;
        for (const auto& [value, files] : counts) {
            text += (text.empty() ? "" : "、") + std::to_string(value) + "：" +
                    std::to_string(files) + " 個";
        }
        return text.empty() ? std::string("なし") : text;
    };
    lines.push_back("分解能：" + histogram(summary.divisions));
    lines.push_back("最適分解能：" + histogram(summary.optimal));
    lines.push_back("トラック：クオンタイズ済み " + std::to_string(summary.tracksByVerdict[0]) +
                    "、ほぼクオンタイズ済み " + std::to_string(summary.tracksByVerdict[1]) +
                    "、手弾き " + std::to_string(summary.tracksByVerdict[2]));
    const CommonResolution& common = summary.common;
    if (common.recommended && common.cost) {
        lines.push_back(
            "共通の分解能 " + std::to_string(*common.recommended) + "（" +
            Fixed(summary.withinMs, 2) + " ms 以内）：" + std::to_string(common.cost->filesExact) +
            " 個はそのまま正確、動くイベント " + std::to_string(common.cost->eventsMoved) +
            "（ノート " + std::to_string(common.cost->notesMoved) + "）、最大のずれ " +
            Fixed(common.cost->maxErrorMs, 2) + " ms");
    }
    return lines;
}

std::string SummaryJson(const Summary& summary) {
    const CommonResolution& common = summary.common;
    std::string tracks = "{";
    for (std::size_t i = 0; i < kVerdictNames.size(); ++i) {
        tracks += std::string(i == 0 ? "\"" : ",\"") + kVerdictNames[i] +
                  "\":" + std::to_string(summary.tracksByVerdict[i]);
    }
    tracks += "}";
    std::vector<std::pair<std::string, std::size_t>> leftOut;
    for (const CommonResolution::LeftOut& file : common.leftOut) {
        CountKind(leftOut, file.kind);
    }
    std::string commonJson = "null";
    if (common.recommended && common.cost) {
        const CommonResolution::Cost& cost = *common.cost;
        commonJson = "{\"resolution\":" + std::to_string(*common.recommended) +
                     ",\"because\":" + JsonString(common.recommendedBecause) +
                     ",\"filesExact\":" + std::to_string(cost.filesExact) +
                     ",\"eventsMoved\":" + std::to_string(cost.eventsMoved) +
                     ",\"notesMoved\":" + std::to_string(cost.notesMoved) +
                     ",\"maxErrorMs\":" + Fixed(cost.maxErrorMs, 3) +
                     ",\"refused\":" + CountsJson(cost.refused) + "}";
    }
    return "{\"record\":\"summary\",\"files\":" + std::to_string(summary.files) +
           ",\"checked\":" + std::to_string(summary.checked) +
           ",\"failed\":" + CountsJson(summary.failed) +
           ",\"divisions\":" + HistogramJson(summary.divisions) +
           ",\"optimal\":" + HistogramJson(summary.optimal) +
           ",\"notesOptimal\":" + HistogramJson(summary.notesOptimal) +
           ",\"recommended\":" + HistogramJson(summary.recommended) +
           ",\"withinMs\":" + JsonNumber(summary.withinMs) + ",\"tracks\":" + tracks +
           ",\"common\":" + commonJson + ",\"leftOut\":" + CountsJson(leftOut) + "}\n";
}

} // namespace quorvel::cli
