#pragma once

#include <array>
#include <string>
#include <string_view>

// Every text the comparison of resolutions shows, in the Qt window, the
// Windows window and the browser page alike. A word changed here changes in
// all three. UTF-8; "&" marks a button's access key where a toolkit has them.
namespace quorvel::window {

inline constexpr std::string_view kComparisonTitle = "分解能の比較 ― ";
inline constexpr std::array<std::string_view, 6> kComparisonHeaders{
    "分解能",           "ずれるイベント数",
    "ずれるノート数",   "最大のずれ (ティック)",
    "最大のずれ（ms）", "最初のずれ (トラック/ティック)"};
// The first-position cell of a row whose events all stay.
inline constexpr std::string_view kNothingMoves = "―";

inline constexpr std::string_view kSaveRowButton = "この分解能で保存(&S)…";
inline constexpr std::string_view kTypedLabel = "分解能を指定(&R)";
inline constexpr std::string_view kSaveTypedButton = "保存";
inline constexpr std::string_view kCloseButton = "閉じる";
inline constexpr std::string_view kTypedOutOfRange = "分解能は 1～32767 で指定してください";

// The question before a save that moves events, and the save dialog.
inline constexpr std::string_view kRoundingTitle = "丸めて保存";
inline constexpr std::string_view kRoundingConfirm = "丸めて保存";
inline constexpr std::string_view kRoundingCancel = "キャンセル";
inline constexpr std::string_view kSaveDialogTitle = "この分解能で保存";
inline constexpr std::string_view kMidiFilesFilter = "MIDI ファイル";

// text without its access key, for a face that has none: "(&S)" goes, and a
// lone "&" before a letter.
std::string WithoutAccessKey(std::string_view text);

} // namespace quorvel::window
