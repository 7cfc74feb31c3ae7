#pragma once

#include "AnalysisState.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The check's only contact with the file system.
namespace quorvel {

// The directory and the file name joined by the platform's separator, which
// is added only when the directory does not already end in one (a root such
// as "/" or "C:\"). Both are UTF-8.
std::string ComposePath(std::string_view directory, std::string_view fileName);

// The one pair of conversions between the program's UTF-8 text and the
// platform's paths (UTF-16 on Windows, bytes elsewhere).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The form of path that the system's calls take at any length: on Windows an
// absolute path long enough to reach MAX_PATH gets the prefix \\?\ (or
// \\?\UNC\ for a share), which lifts that limit; elsewhere, and for a short
// path, the path itself. For calls only: users see the path they gave.
std::filesystem::path SystemPath(const std::filesystem::path& path);

// A name starting with "." elsewhere; the hidden or system attribute on
// Windows.
bool IsHidden(const std::filesystem::path& path);

// True only for an ordinary file that is not hidden. Directories, pipes,
// devices and dangling links count as "no such file", so the check never
// opens something that could block or is not a file at all.
bool IsVisibleRegularFile(const std::filesystem::path& path);

// The whole file in one buffer of exactly its size, read without clearing it first, or nothing when
// it cannot be opened or read in full, or holds more than maxBytes (refused before any memory is
// allocated). The file is closed on every path.
std::optional<FileImage> ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

} // namespace quorvel
