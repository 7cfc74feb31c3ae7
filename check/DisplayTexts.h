#pragma once

#include "CheckOutcome.h"

#include <cstdint>
#include <string>
#include <string_view>

// The texts a check writes on the display lines, byte for byte as users see
// them (UTF-8).
namespace quorvel {

// The label words the lines start with, before a check and after one.
inline constexpr std::string_view kFileNameLabel = "ファイル名－";
inline constexpr std::string_view kResolutionLabel = "分解能－";
inline constexpr std::string_view kOptimalResolutionLabel = "最適分解能－";

inline constexpr std::string_view kNoFileText = "ファイルがありません";
inline constexpr std::string_view kAbnormalFileText = "ファイルが異常です";

std::string FileNameText(std::string_view fileName);
std::string TrackRefusedText(std::int32_t track, std::int32_t offset);
std::string ProgressText(std::int32_t track, std::int32_t trackCount);
std::string ResolutionText(std::int32_t resolution);
std::string OptimalResolutionText(std::int32_t resolution, std::int32_t commonDiv);

// What the status line says of a check's failure; empty when there was none
// or the check was stopped.
std::string FailureText(const CheckOutcome& outcome);

} // namespace quorvel
