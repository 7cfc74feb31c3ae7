#pragma once

#include "AnalysisState.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The check's only contact with the file system: its paths are made from
// the program's UTF-8 by Utf8Text.h.
namespace quorvel {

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

// A stream's bytes to its end, for a pipe, a FIFO or standard input, whose
// size is not known before: nothing when a read fails or it holds more than
// maxBytes (read no further than that).
std::optional<FileImage> ReadStreamToEnd(std::istream& in, std::uint64_t maxBytes);

// Whether path names a FIFO (a named pipe, or a shell's <(...)): read as a
// stream where it is named, never found in a folder.
bool IsFifo(const std::filesystem::path& path);

// Why the file at path cannot be opened for reading, as the system says it
// ("Permission denied"); none when it can.
std::error_code WhyUnreadable(const std::filesystem::path& path);

} // namespace quorvel
