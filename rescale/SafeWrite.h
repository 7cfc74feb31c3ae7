#pragma once

#include "AnalysisState.h"
#include "RescaleRefusal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace quorvel {

// Where writing to output goes: output itself, or, where it is a symbolic
// link, the file it leads to (through every link on the way), so that the
// link stays and what it points to is what is replaced, as cp replaces it.
std::filesystem::path OutputThroughLinks(const std::filesystem::path& output);

// Why output may not be written in place of what is there: there is no
// name, it is the input (by identity, not by name), a folder, a file that
// may not be replaced, or its folder does not exist. Nothing when it may.
std::optional<RescaleRefusal> RefusedOutput(const std::filesystem::path& input,
                                            const std::filesystem::path& output, bool replace);

// The size of a file from which its rescale hands work to a second core:
// starting and ending a thread costs about a tenth of a millisecond here,
// as long as the whole rescale of a file of some kilobytes, and a batch on
// every core already keeps them all busy with files (bench/run-ratios).
inline constexpr std::size_t kSecondCoreFrom = std::size_t{1} << 20;

// Checks the bytes to be written; the refusal, or nothing. It runs on a
// thread of its own, beside the write, when there are kSecondCoreFrom bytes
// or more, and may only read.
using WrittenCheck =
    std::function<std::optional<RescaleRefusal>(std::span<const std::uint8_t> written)>;

// A file read back against the bytes it should hold: whether it could be
// read, and the offset of its first byte that differs from them (where one
// ends before the other: the shorter's length), or nothing when it holds
// exactly them.
struct ReadBack {
    bool readable = false;
    std::optional<std::int64_t> differsAt;
};
ReadBack CompareWithFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes bytes to output so that nothing is ever lost: into a temporary file
// beside it, flushed to the disk, read back and compared with them, and only
// then renamed into place, keeping the permission bits of a file it
// replaces. check looks at the bytes meanwhile; what it refuses is not
// written. On any failure nothing is left behind and output is as it was.
std::optional<RescaleRefusal> WriteSafely(const std::filesystem::path& input,
                                          const std::filesystem::path& output, FileImage bytes,
                                          bool replace, const WrittenCheck& check);

} // namespace quorvel
