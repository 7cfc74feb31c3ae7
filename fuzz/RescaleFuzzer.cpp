// Arbitrary bytes as a file to rescale: whatever checks and reads strictly
// must be written at its optimal resolution, a finer one and a lossy one
// chosen by the input, with every event's bytes kept at its planned tick.
#include "RefusalTable.h"
#include "RescaleFile.h"
#include "RescaledMessages.h"
#include "WalkedFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using quorvel::RescaleRefusalKind;

// Aborts, so that the fuzzer keeps the input, unless the rescale either is
// refused for what the file is, or writes a file that the check's own walk
// finds complete at the resolution, and that holds what UnsoundRescale asks:
// the same messages, in each key's order, at their nearest ticks but for the
// moves reported, none more than 1.5 ticks off.
void ExpectSoundRescale(const quorvel::testing::Bytes& file, std::int32_t resolution) {
    auto result = quorvel::RescaleBytes(quorvel::testing::ImageOf(file), {resolution, true, false});
    if (const auto* refusal = std::get_if<quorvel::RescaleRefusal>(&result)) {
        const RescaleRefusalKind kind = refusal->kind;
        if (quorvel::CategoryOf(kind) != quorvel::RefusalCategory::StrictReading &&
            kind != RescaleRefusalKind::CheckFailed && kind != RescaleRefusalKind::SmpteDivision &&
            kind != RescaleRefusalKind::ZeroDivision && kind != RescaleRefusalKind::DeltaTooLarge &&
            kind != RescaleRefusalKind::TrackTooLong) {
            std::abort();
        }
        return;
    }
    const auto& rescaled = std::get<quorvel::RescaledBytes>(result);
    const quorvel::RoundingCost& cost = rescaled.report.cost;
    const quorvel::testing::Bytes output(rescaled.image.begin(), rescaled.image.end());
    const auto before = quorvel::testing::WalkFile(file);
    const auto after = quorvel::testing::WalkFile(output);
    if (!after.outcome.completed || *after.outcome.division != resolution) {
        std::abort();
    }
    // Where no note was lengthened, no event changed its place, and every
    // byte but the division, the lengths and the delta times is kept.
    if (cost.notesLengthened == 0 && before.kept != after.kept) {
        std::abort();
    }
    if (!quorvel::testing::UnsoundRescale(file, output, resolution,
                                          cost.notesLengthened + cost.eventsPushed)
             .empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quorvel::testing::Bytes file(data, data + size);
    const quorvel::CheckOutcome outcome = quorvel::testing::WalkFile(file).outcome;
    const auto optimal = outcome.Optimal();
    if (!optimal || *optimal <= 0 || *outcome.division > quorvel::kLargestResolution) {
        return 0;
    }
    ExpectSoundRescale(file, *optimal);
    if (*optimal * 3 <= quorvel::kLargestResolution) {
        ExpectSoundRescale(file, *optimal * 3);
    }
    // A resolution the input's last byte chooses, which is most often lossy.
    ExpectSoundRescale(file, 1 + data[size - 1] % 200);
    return 0;
}
