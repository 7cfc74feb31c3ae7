#pragma once

#include "AnalysisState.h"
#include "RescaleRefusal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace quorvel {

// Why output may not be written in place of what is there: there is no
// name, it is the input (by identity, not by name), a folder, a file that
// may not be replaced, or its folder does not exist. Nothing when it may.
std::optional<RescaleRefusal> RefusedOutput(const std::filesystem::path& input,
                                            const std::filesystem::path& output, bool replace);

// Checks the bytes as they reached the disk; the refusal, or nothing.
using WrittenCheck =
    std::function<std::optional<RescaleRefusal>(std::span<const std::uint8_t> written)>;

// Writes bytes to output so that nothing is ever lost: into a temporary file
// beside it, flushed to the disk, read back and checked, and only then
// renamed into place, keeping the permission bits of a file it replaces. On
// any failure nothing is left behind and output is as it was. The bytes are
// read back over themselves, so that they and the bytes read back are never
// held at once.
std::optional<RescaleRefusal> WriteSafely(const std::filesystem::path& input,
                                          const std::filesystem::path& output, FileImage bytes,
                                          bool replace, const WrittenCheck& check);

} // namespace quorvel
