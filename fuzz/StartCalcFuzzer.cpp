// Arbitrary bytes as a file on disk, through the check's whole start: the
// existence test, the load and the header test.
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path WorkDirectory() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvel-fuzz-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = WorkDirectory();
    {
        std::ofstream file(dir / "input.mid", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    quorvel::fuzzing::CheckedImage checked;
    checked.window.directory = dir.string();
    checked.window.selectedName = "input.mid";
    checked.check.StartCalc();
    checked.ExpectSoundOutcome();
    return 0;
}
