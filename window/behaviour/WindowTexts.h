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
// Where some kinds of event of some tracks hold the file's resolution back,
// a last line names them, with the tracks' names, and what the file would
// need without them: mending those in a sequencer would make the whole file
// coarser.
std::string OptimalLineTip(const std::vector<DivisorStep>& steps, const MeterMap& meters,
                           std::int32_t division, const std::vector<TrackResolution>& tracks = {},
                           const FileKinds& kinds = {});

// A file's row on the browser page while its check waits or runs, and once
// it is checked.
inline constexpr std::string_view kReadingOnThePage = "読み込み中";
inline constexpr std::string_view kCheckedOnThePage = "OK";

// The browser page's own failures: a file over what its WebAssembly can hold
// (1.5 GB, the page's limit: its memory holds 2 GB in all, the file's bytes
// and what the check and the rescale make of them), and a Worker that ran
// out of memory.
inline constexpr std::int64_t kLargestFileForThePage = std::int64_t{3} << 29;
// A Worker's WebAssembly memory grows to the largest file it held and never
// shrinks: one that held a file over this is replaced once it is idle, and
// the memory given back.
inline constexpr std::int64_t kLargeFileForThePage = std::int64_t{64} << 20;
inline constexpr std::string_view kTooLargeForThePage =
    "ファイルが大きすぎて、このページでは読めません（1.5 GB まで）";
inline constexpr std::string_view kOutOfMemoryOnThePage =
    "メモリが足りず、このページでは最後まで処理できませんでした";

// The kinds of event of the tracks that hold the file's resolution back, and
// what it would need without them: "分解能を決めているもの：トラック 3
// （Piano left）のペダル 92 個（これがなければ 240）"; empty where nothing
// holds it back.
std::string HeldBackText(const std::vector<TrackResolution>& tracks, const FileKinds& kinds);

} // namespace quorvel::window
