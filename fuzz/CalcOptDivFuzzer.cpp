// Arbitrary bytes as the loaded image, through the whole calculation.
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvel::testing::FakeWindow window;
    // A fresh check for every input: running status carries over between
    // files, and an input must reproduce on its own.
    quorvel::ResolutionCheck check(window);
    check.LoadImage(std::vector<std::uint8_t>(data, data + size));
    check.CalcOptDiv();
    quorvel::fuzzing::ExpectSoundOutcome(window, check);
    return 0;
}
