#pragma once

#include "DivisorSteps.h"
#include "MeterMap.h"
#include "TrackResolutions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts the window makes beyond the check's own lines. UTF-8.
namespace quorvel::window {

inline constexpr std::string_view kVersionBoxTitle = "Quorvel バージョン情報";

// Two lines: the program's name, then its version pushed to the right.
std::string VersionBoxText();

// The optimal line's tooltip after a completed check: how to open the
// comparison, then one line per delta time that brought the divisor down,
// which is where the events stand that keep the resolution from being
// coarser.
// Each step says where it stands in bars and beats, from meters, where the
// division counts quarter notes.
// Where some tracks of several hold the file's resolution back, a last line
// names them, with their names: mending those in a sequencer would make the
// whole file coarser.
std::string OptimalLineTip(const std::vector<DivisorStep>& steps, const MeterMap& meters,
                           std::int32_t division, const std::vector<TrackResolution>& tracks = {});

// A file's row on the browser page while its check waits or runs, and once
// it is checked.
inline constexpr std::string_view kReadingOnThePage = "読み込み中";
inline constexpr std::string_view kCheckedOnThePage = "OK";

// The browser page's own failures: a file over what its WebAssembly can hold
// (1.5 GB, the page's limit: its memory holds 2 GB in all, the file's bytes
// and what the check and the rescale make of them), and a Worker that ran
// out of memory.
inline constexpr std::int64_t kLargestFileForThePage = std::int64_t{3} << 29;
inline constexpr std::string_view kTooLargeForThePage =
    "ファイルが大きすぎて、このページでは読めません（1.5 GB まで）";
inline constexpr std::string_view kOutOfMemoryOnThePage =
    "メモリが足りず、このページでは最後まで処理できませんでした";

// The tracks that hold the file's resolution back, where some of several do:
// "分解能を決めているトラック：11（Hi-hat）"; empty otherwise.
std::string HoldingTracksText(const std::vector<TrackResolution>& tracks);

} // namespace quorvel::window
