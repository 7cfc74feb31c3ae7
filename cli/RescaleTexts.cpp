#include "RescaleTexts.h"

#include "DisplayTexts.h"
#include "NumberText.h"

#include <numeric>

namespace quorvel::cli {

namespace {

std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string TrackAt(const RescaleRefusal& r) {
    return "track " + std::to_string(r.track) + ", offset " + Hex(r.offset) + ": ";
}

std::string ExactResolutionsText(const RescaleRefusal& r) {
    const std::int32_t optimal = r.division / r.divisor;
    std::string listed;
    for (const std::int32_t resolution : ExactResolutions(r.division, r.divisor)) {
        listed += (listed.empty() ? "" : ", ") + std::to_string(resolution);
    }
    if (optimal == r.division) {
        return "exact: only multiples of " + std::to_string(optimal);
    }
    return "exact: any multiple of " + std::to_string(optimal) + " (" + listed + ", ...)";
}

} // namespace

bool IsOutputRefusal(const RescaleRefusal& refusal) {
    return refusal.kind >= RescaleRefusalKind::NoOutput;
}

std::string RefusalText(const RescaleRefusal& r) {
    using Kind = RescaleRefusalKind;
    switch (r.kind) {
    case Kind::CheckFailed:
        return FailureText(r.check);
    case Kind::SmpteDivision:
        return "the division counts SMPTE frames, not ticks per quarter note";
    case Kind::ZeroDivision:
        return "the division is 0: there is no resolution to divide";
    case Kind::ResolutionOutOfRange:
        return "no resolution " + std::to_string(r.resolution) +
               ": a division counts 1 to 32767 ticks per quarter note";
    case Kind::NotExact:
        return std::to_string(r.resolution) + " would move events (division " +
               std::to_string(r.division) + ", common divisor " + std::to_string(r.divisor) +
               "); " + ExactResolutionsText(r) +
               "; --round writes it with events at the nearest ticks, and quorvel-check --grid "
               "shows what that costs";
    case Kind::DeltaTooLarge:
        return "at resolution " + std::to_string(r.resolution) +
               ", the delta time before the event at tick " + std::to_string(r.tick) +
               " of track " + std::to_string(r.track) +
               " would exceed 0x0FFFFFFF, the largest a file can hold";
    case Kind::TrackTooLong:
        return "track " + std::to_string(r.track) + " reaches tick " + std::to_string(r.tick) +
               ", too far to be counted at resolution " + std::to_string(r.resolution);
    case Kind::HeaderLength:
        return "the header's length field says " + std::to_string(r.value) +
               ", not 6: where the tracks start would be a guess";
    case Kind::BrokenTrackChunk:
        return TrackAt(r) + "not a whole track chunk";
    case Kind::TrackCountMismatch:
        return "the header declares " + Plural(r.value, "track", "tracks") + ", the file holds " +
               Plural(r.found, "track chunk", "track chunks");
    case Kind::EventCutShort:
        return TrackAt(r) + "an event runs past the end of its track chunk";
    case Kind::QuantityTooLong:
        return TrackAt(r) + "a variable-length quantity longer than four bytes";
    case Kind::DataAfterMetaOrSysex:
        return TrackAt(r) +
               "a data byte follows a meta or system exclusive event, which end running status";
    case Kind::DataWithoutStatus:
        return TrackAt(r) + "the track opens with a data byte, with no status byte before it";
    case Kind::UndefinedStatus:
        return TrackAt(r) + "the status byte " + Hex(r.value) + " has no place in a file";
    case Kind::StatusInData:
        return TrackAt(r) + "a channel message's data byte is 0x80 or more";
    case Kind::NoOutput:
        return "no output file named";
    case Kind::OutputIsInput:
        return "the output is the input file";
    case Kind::OutputIsFolder:
        return "the output is a directory";
    case Kind::OutputExists:
        return "the output exists (--force replaces it)";
    case Kind::OutputFolderMissing:
        return "the folder " + r.path + " does not exist";
    case Kind::CannotWrite:
        return "cannot write the output: " + r.reason;
    case Kind::WrittenFileDiffers:
        return "the written file did not read back as planned (at offset " + Hex(r.offset) +
               "); it was removed";
    }
    return {};
}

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
    std::string text = resolution + was + ", rounded): " + std::to_string(cost.eventsMoved) +
                       " of " + Plural(cost.events, "event", "events") + " moved (" +
                       Plural(cost.notesMoved, "note", "notes") + "); largest error " +
                       Fixed(cost.maxErrorTicks, 2) + " ticks (" + Fixed(cost.maxErrorMs, 2) +
                       " ms); " + Plural(cost.notesLengthened, "note", "notes") +
                       " lengthened to keep one tick";
    if (cost.eventsPushed != 0) {
        text += ", " + Plural(cost.eventsPushed, "event", "events") + " moved after them";
    }
    return text;
}

} // namespace quorvel::cli
