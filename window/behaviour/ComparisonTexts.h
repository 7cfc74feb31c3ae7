#pragma once

#include "EventKinds.h"
#include "MeterMap.h"
#include "RescalePlan.h"
#include "ResolutionGrid.h"
#include "TrackResolutions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every text the comparison of resolutions shows, in the Qt window, the
// Windows window and the browser page alike. A word changed here changes in
// all three. UTF-8; "&" marks a button's access key where a toolkit has them.
namespace quorvel::window {

inline constexpr std::string_view kComparisonTitle = "分解能の比較 ― ";
// The column headers; the error in ticks names the division they count in.
inline constexpr std::string_view kResolutionHeader = "分解能";
inline constexpr std::string_view kStateHeader = "状態";
inline constexpr std::string_view kEventsHeader = "ずれるイベント数";
inline constexpr std::string_view kNotesHeader = "ずれるノート数";
inline constexpr std::string_view kLengthenedHeader = "延ばすノート数";
inline constexpr std::string_view kErrorMsHeader = "最大のずれ（ms）";
std::string ErrorTicksHeader(std::int32_t division);
inline constexpr std::string_view kFirstTrackHeader = "最初のずれ（トラック）";
inline constexpr std::string_view kFirstHeader = "最初のずれ（小節:拍:ティック）";
inline constexpr std::string_view kMovingHeader = "動くもの";
// The comparison's tracks, a line each: "トラック 2（ピアノ）：ノート 120、
// ノートの分解能 12、クオンタイズ済み（グリッド 2）、分解能を決めているもの：
// ペダル 92"; at most kTracksShown, then how many more.
inline constexpr std::size_t kTracksShown = 200;
inline constexpr std::string_view kTracksLabel = "トラック";
// Why the recommended row is recommended, in one line: "推奨：ノートの開始は
// 動かない（ノートの終わり 16 個が動く）".
std::string RecommendationText(const GridRow& row);
std::vector<std::string> TrackLines(const std::vector<TrackResolution>& tracks,
                                    const FileKinds& kinds);
// The kinds of event a row moves, the most first: "ペダル 92、ノートの終わり
// 16"; empty where nothing moves.
std::string MovingKindsText(const std::array<std::int64_t, kEventKinds>& moved);
// The tracks a row moves, after its kinds: "（トラック 2、3）"; nothing where no
// track is known to move.
std::string MovingTracksText(std::span<const std::int32_t> tracks);
// The state cell: whether every event stays, and the row's marks.
inline constexpr std::string_view kExactState = "正確";
inline constexpr std::string_view kRoundedState = "丸め";
// A file the rescale would not write: its save says why.
inline constexpr std::string_view kUnwritableState = "保存できません";
inline constexpr std::string_view kOptimalMark = "・最適";
// A row at which a save would move more than the choice of what to move.
inline constexpr std::string_view kOthersMoveMark = "・ほかも動く";
std::string RecommendedMark(double toleranceMs);
// The first-position cell of a row whose events all stay.
inline constexpr std::string_view kNothingMoves = "―";
// Work on the file that failed by other means than memory running out.
inline constexpr std::string_view kBusyWorkFailed = "予期しない失敗のため、処理できませんでした";
// The milliseconds of a file that sets a tempo of 0, which has none.
inline constexpr std::string_view kTempoZero = "テンポ 0";
// Where the first event moved stands: bar:beat:tick where the meters tell
// it, else its tick.
std::string PlaceText(std::int64_t tick, const std::optional<BarBeat>& place);
// The tolerance's field: its label, and what it takes.
inline constexpr std::string_view kToleranceLabel = "許容するずれ（ms）(&T)";
inline constexpr std::string_view kToleranceOutOfRange =
    "許容するずれは 0 以上の数で指定してください";

// What a save may move: everything, or only what holds the file back
// ("分解能を決めているものだけ（トラック 3 のペダル）"); and the box that keeps
// the division.
inline constexpr std::string_view kMoveChoiceLabel = "動かすもの(&M)";
inline constexpr std::string_view kMoveEverything = "すべて";
std::string HoldingBackText(const MoveChoice& choice);
inline constexpr std::string_view kKeepDivisionBox = "分解能を変えずに直す(&K)";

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
inline constexpr std::string_view kSaveListDialogTitle = "一覧を保存";
// The page's picture of the files it was given, beside their rows.
inline constexpr std::string_view kSummaryTitle = "まとめ";
inline constexpr std::string_view kSummaryChart = "最適分解能ごとのファイル数";
inline constexpr std::string_view kSummaryResolution = "最適分解能";
inline constexpr std::string_view kSummaryFiles = "ファイル数";
inline constexpr std::string_view kCsvFilesFilter = "CSV ファイル";

// Where the input's folder is too deep for the system's save dialog to open:
// whether to save beside the input under the suggested name (replacing a file
// of that name), or to choose a place in a folder the dialog can open.
std::string SaveBesideQuestion(std::string_view name, bool replaces);
inline constexpr std::string_view kSaveBesideButton = "元のフォルダに保存";
inline constexpr std::string_view kSaveElsewhereButton = "別の場所を選ぶ…";

// The events the chosen row moves, listed under the table: its columns, the
// line above it and the strip across the song in words.
inline constexpr std::string_view kMoveTrackHeader = "トラック";
inline constexpr std::string_view kMovePositionHeader = "位置（小節:拍:ティック）";
inline constexpr std::string_view kMoveEventHeader = "イベント";
inline constexpr std::string_view kMoveTickHeader = "元のティック";
inline constexpr std::string_view kMoveNewTickHeader = "新しい分解能のティック";
inline constexpr std::string_view kMoveNewPositionHeader = "新しい位置（小節:拍:ティック）";
// Saving the list of a row's moves, and copying its rows.
inline constexpr std::string_view kSaveMovesButton = "一覧を保存(&L)…";
inline constexpr std::string_view kMovesNothingToSave = "保存する一覧がありません";
std::string MovesSavedText(std::string_view name, std::size_t rows);
inline constexpr std::string_view kMoveErrorHeader = "ずれ（ms）";
inline constexpr std::string_view kMoveChangeHeader = "ノートの長さ";
inline constexpr std::string_view kLengthenedChange = "延ばす";
inline constexpr std::string_view kKeptShortChange = "短いまま";
// "分解能 96 で動くイベント 2927（トラック 2：2900、トラック 5：27）"
std::string MovesCountText(std::int32_t resolution, std::size_t events,
                           const std::vector<std::pair<std::int32_t, std::size_t>>& tracks);
std::string MovesNoneText(std::int32_t resolution);
// The list of a resolution just added by a save, which is found once the
// save is over: listing every move of a large file first kept the question
// waiting for half a minute.
std::string MovesAfterSaveText(std::int32_t resolution);
// "小節 12–19：最大 3.40 ms", runs joined by the separator.
std::string StripRunText(std::string_view bars, double maxErrorMs);
inline constexpr std::string_view kStripSeparator = "、";
// After the runs a strip says in words: "ほか 37 か所（最大 4.20 ms）".
std::string StripMoreText(std::size_t runs, double maxErrorMs);
inline constexpr std::string_view kStripLabel = "小節ごとの最大のずれ";

// text without its access key, for a face that has none: "(&S)" goes, and a
// lone "&" before a letter.
std::string WithoutAccessKey(std::string_view text);

} // namespace quorvel::window
