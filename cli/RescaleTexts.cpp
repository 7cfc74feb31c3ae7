#include "RescaleTexts.h"

#include "NumberText.h"
#include "RefusalTable.h"
#include "ReportFormats.h"
#include "WriteFailure.h"

#include <numeric>
#include <tuple>

namespace quorvel::cli {

namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 notes".
std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

bool IsOutputRefusal(const RescaleRefusal& refusal) {
    return CategoryOf(refusal.kind) == RefusalCategory::Output;
}

// The whole message goes through TextField, not just the names in it. JsonRefused takes
// EnglishText directly instead, since JsonString does the escaping there.
std::string RefusalText(const RescaleRefusal& refusal) { return TextField(EnglishText(refusal)); }

std::string ReportText(const RescaleReport& report) {
    const std::string resolution = "resolution " + std::to_string(report.resolution);
    if (report.Unchanged()) {
        return resolution + ", the file's own: copied unchanged";
    }
    const std::string was = " (was " + std::to_string(report.division);
    if (report.keptDivision) {
        // On the grid of the resolution, at the division still.
        const std::string kept = "on the grid of " + std::to_string(report.resolution) +
                                 ", division " + std::to_string(report.division) + " kept";
        if (report.exact) {
            return kept + ": no event moved";
        }
        return kept + ": " + std::to_string(report.cost.offGrid) + " of " +
               Plural(report.cost.events, "event", "events") + " moved (" +
               Plural(report.cost.offGridNotes, "note", "notes") + "); largest error " +
               (report.cost.tempoZero ? std::string("not in ms at a tempo of 0")
                                      : Fixed(report.cost.maxErrorMs, 2) + " ms");
    }
    if (report.exact) {
        const std::int32_t common = std::gcd(report.resolution, report.division);
        const std::int32_t times = report.resolution / common;
        const std::int32_t over = report.division / common;
        std::string scaled =
            over == 1    ? "multiplied by " + std::to_string(times)
            : times == 1 ? "divided by " + std::to_string(over)
                         : "multiplied by " + std::to_string(times) + "/" + std::to_string(over);
        return resolution + was + ", delta times " + scaled + ")";
    }
    const RoundingCost& cost = report.cost;
    std::string text =
        resolution + was + ", rounded): " + std::to_string(cost.offGrid) + " of " +
        Plural(cost.events, "event", "events") + " moved (" +
        Plural(cost.offGridNotes, "note", "notes") + "); largest error " +
        (cost.tempoZero ? std::string("not in ms at a tempo of 0")
                        : Fixed(cost.maxErrorMs, 2) + " ms") +
        " (" + Fixed(cost.maxError, 2) + " ticks of " + std::to_string(report.division) + "); " +
        Plural(cost.notesLengthened, "note", "notes") + " lengthened to keep one tick";
    if (cost.notesKeptShort != 0) {
        text += ", " + Plural(cost.notesKeptShort, "note", "notes") +
                " of a key played again within the tick kept short";
    }
    if (cost.eventsPushed != 0) {
        text += ", " + Plural(cost.eventsPushed, "End of Track", "End of Track events") +
                " moved after them";
    }
    return text;
}

namespace {

// A line written says "rescale"; one refused or failed, "refusal".
std::string JsonHead(const std::string& input, const std::optional<std::string>& output,
                     std::string_view record) {
    return "{\"record\":\"" + std::string(record) + "\",\"input\":" + JsonString(input) +
           ",\"output\":" + (output ? JsonString(*output) : std::string("null"));
}

} // namespace

std::string JsonWritten(const std::string& input, const std::optional<std::string>& output,
                        const RescaleReport& report) {
    const RoundingCost& cost = report.cost;
    const std::string first =
        cost.first ? JsonPlace(cost.first->track, cost.first->tick, report.firstPlace) : "null";
    return JsonHead(input, output, "rescale") +
           ",\"resolution\":" + std::to_string(report.resolution) +
           ",\"division\":" + std::to_string(report.division) +
           ",\"exact\":" + (report.exact ? "true" : "false") +
           ",\"unchanged\":" + (report.Unchanged() ? "true" : "false") +
           ",\"keptDivision\":" + (report.keptDivision ? "true" : "false") +
           ",\"events\":" + std::to_string(cost.events) + JsonCostMembers(cost, first) +
           ",\"error\":null}\n";
}

std::string JsonRefused(const std::string& input, const std::optional<std::string>& output,
                        const RescaleRefusal& refusal) {
    std::string error = "{\"kind\":\"" + std::string(RefusalRow(refusal.kind).name) + "\"";
    if (refusal.kind == RescaleRefusalKind::CheckFailed) {
        FileReport failed;
        failed.path = input;
        failed.outcome = refusal.check;
        error += ",\"check\":" + JsonError(failed);
    }
    const unsigned fields = RefusalRow(refusal.kind).fields;
    for (const auto& [name, field, value] :
         {std::tuple<const char*, unsigned, std::int64_t>{"resolution", kResolutionField,
                                                          refusal.resolution},
          {"division", kDivisionField, refusal.division},
          {"divisor", kDivisorField, refusal.divisor},
          {"track", kTrackField, refusal.track},
          {"offset", kOffsetField, refusal.offset},
          {"tick", kTickField, refusal.tick},
          {"value", kValueField, refusal.value},
          {"found", kFoundField, refusal.found}}) {
        const bool applies = (fields & field) != 0 && (field != kTrackField || value != 0);
        error += ",\"" + std::string(name) + "\":" + (applies ? std::to_string(value) : "null");
    }
    error +=
        ",\"path\":" + ((fields & kPathField) != 0 ? JsonString(refusal.path) : "null") +
        ",\"reason\":" +
        ((fields & kReasonField) != 0 && refusal.reason ? JsonString(SystemWords(refusal.reason))
                                                        : "null") +
        ",\"message\":" + JsonString(EnglishText(refusal)) + "}";
    return JsonHead(input, output, "refusal") + ",\"error\":" + error + "}\n";
}

std::string JsonFailed(const std::string& input, const std::optional<std::string>& output,
                       std::string_view kind, const std::string& reason) {
    return JsonHead(input, output, "refusal") + ",\"error\":{\"kind\":\"" + std::string(kind) +
           "\",\"reason\":" + JsonString(reason) + "}}\n";
}

} // namespace quorvel::cli
