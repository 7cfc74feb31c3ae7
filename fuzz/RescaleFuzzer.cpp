// Arbitrary bytes as a file to rescale: whatever checks must be written at
// each chosen exact resolution with its events and every other byte kept.
#include "RescaleImage.h"
#include "RescalePlan.h"
#include "WalkedFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Aborts, so that the fuzzer keeps the input, unless the file rescales
// soundly to resolution or is refused for a delta time over a chunk's end.
void ExpectSoundRescale(const quorvel::testing::Bytes& file, const quorvel::CheckOutcome& outcome,
                        std::int32_t resolution) {
    const auto planned = quorvel::PlanRescale(outcome, resolution);
    const auto* plan = std::get_if<quorvel::RescalePlan>(&planned);
    if (plan == nullptr) {
        std::abort(); // every exact resolution has a plan
    }
    const quorvel::RescaleResult result =
        quorvel::RescaleImage(quorvel::testing::ImageOf(file), *plan);
    if (result.failure.find("runs over the end of its track chunk") != std::string::npos) {
        return;
    }
    const quorvel::testing::Bytes output(result.image.begin(), result.image.end());
    if (!result.failure.empty() || output.size() > file.size() ||
        !quorvel::VerifyRescaled(result.image, *plan, result.events).empty() ||
        !quorvel::testing::RescaleMismatch(file, output, plan->factor).empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quorvel::testing::Bytes file(data, data + size);
    const quorvel::CheckOutcome outcome = quorvel::testing::WalkFile(file).outcome;
    if (!std::holds_alternative<quorvel::RescalePlan>(
            quorvel::PlanRescale(outcome, std::nullopt))) {
        return 0;
    }
    // The optimal resolution, the division itself, and one between chosen by
    // the input's last byte.
    const std::vector<std::int32_t> exact =
        quorvel::ExactResolutions(*outcome.division, *outcome.divisor);
    ExpectSoundRescale(file, outcome, exact.front());
    ExpectSoundRescale(file, outcome, exact.back());
    ExpectSoundRescale(file, outcome, exact[data[size - 1] % exact.size()]);
    return 0;
}
