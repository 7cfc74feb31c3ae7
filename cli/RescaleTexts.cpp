#include "RescaleTexts.h"

#include "NumberText.h"
#include "RefusalTable.h"

#include <numeric>

namespace quorvel::cli {

namespace {

std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

bool IsOutputRefusal(const RescaleRefusal& refusal) {
    return CategoryOf(refusal.kind) == RefusalCategory::Output;
}

std::string RefusalText(const RescaleRefusal& refusal) { return EnglishText(refusal); }

std::string ReportText(const RescaleReport& report) {
    const std::string resolution = "resolution " + std::to_string(report.resolution);
    if (report.Unchanged()) {
        return resolution + ", the file's own: copied unchanged";
    }
    const std::string was = " (was " + std::to_string(report.division);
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
        resolution + was + ", rounded): " + std::to_string(cost.eventsMoved) + " of " +
        Plural(cost.events, "event", "events") + " moved (" +
        Plural(cost.notesMoved, "note", "notes") + "); largest error " + Fixed(cost.maxErrorMs, 2) +
        " ms (" + Fixed(cost.maxError, 2) + " ticks of " + std::to_string(report.division) + "); " +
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

} // namespace quorvel::cli
