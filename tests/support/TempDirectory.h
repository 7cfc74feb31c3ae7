/*
 * Gives tests real files on disk: the constructor makes the directory, Write and Read move whole
 * byte vectors by name, and the destructor clears up.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDirectory {
public:
    TempDirectory() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("quorvel-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDirectory() {
        // Taking the error code keeps a failed removal from throwing, since an exception leaving a
        // destructor ends the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and the first object to go would delete the other's files.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path Write(std::string_view name,
                                const std::vector<std::uint8_t>& bytes) const {
        return WriteFile(path_ / name, bytes);
    }

    static std::filesystem::path WriteFile(const std::filesystem::path& file,
                                           const std::vector<std::uint8_t>& bytes) {
        // Without binary mode Windows would write each 0x0A byte as 0x0D 0x0A.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    std::vector<std::uint8_t> Read(std::string_view name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        // A file that cannot be opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

} // namespace quorvel::testing
