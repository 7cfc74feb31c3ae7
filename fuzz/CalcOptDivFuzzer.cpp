// Arbitrary bytes as the loaded image, through the whole calculation.
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvel::fuzzing::CheckedImage checked;
    checked.check.CheckImage(quorvel::FileImage(data, data + size));
    checked.ExpectSoundOutcome();
    return 0;
}
