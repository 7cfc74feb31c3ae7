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

// The folder the inputs are written to, for as long as the process runs: it
// goes with the process's ordinary end, as the fuzzer's and the replay's are.
class WorkDirectory {
public:
    WorkDirectory()
        : path_(std::filesystem::temp_directory_path() /
                ("quorvel-fuzz-" + std::to_string(static_cast<long>(getpid())))) {
        std::filesystem::create_directories(path_);
    }
    ~WorkDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkDirectory work;
    const std::filesystem::path& dir = work.Path();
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
