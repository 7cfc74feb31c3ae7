/*
 * Builds the window's texts about a rescale from its report alone: the question before a rounding
 * save and the line after a save, with refusals passed on to JapaneseText. Both report texts
 * branch on keptDivision, because the grid's resolution and the division written then differ and
 * both must be named. Count and ErrorText serve both, so a figure reads the same before and after
 * the save.
 */
#include "RescaleMessages.h"

#include "ComparisonTexts.h"
#include "NumberText.h"
#include "RefusalTable.h"

namespace quorvel {

namespace {

std::string Count(std::int64_t count) { return std::to_string(count) + " 個"; }

// The ticks named by the division they are counted in, which is the file's
// own, as in the comparison's rows.
std::string ErrorText(const RescaleReport& report) {
    // At a tempo of 0 the milliseconds give way to kTempoZero, but the ticks are still told: 1.25
    // ticks in a file of division 480 are given against 480, not against the new resolution.
    return (report.cost.tempoZero ? std::string(window::kTempoZero)
                                  : Fixed(report.cost.maxErrorMs, 2) + " ms") +
           "（元の分解能 " + std::to_string(report.division) + " で " +
           Fixed(report.cost.maxError, 2) + " ティック）";
}

// Said only where it happened: a rare case that the user should hear of.
std::string KeptShortText(const RoundingCost& cost) {
    // The text brings its own line end, so an empty one leaves no extra blank line in the
    // question.
    if (cost.notesKeptShort == 0) {
        return "";
    }
    return "同じ鍵盤で 1 ティックに重なり、長さを持てなかったノート: " +
           Count(cost.notesKeptShort) + "\n";
}

} // namespace

std::string RescaleRefusalMessage(const RescaleRefusal& refusal) { return JapaneseText(refusal); }

std::string RoundingQuestion(const RescaleReport& report) {
    const RoundingCost& cost = report.cost;
    const std::string moves =
        report.keptDivision
            ? "分解能 " + std::to_string(report.resolution) +
                  " のグリッドに合わせると、イベントが動きます（分解能 " +
                  std::to_string(report.division) + " のまま保存します）。\n\n"
            : "分解能 " + std::to_string(report.resolution) + " ではイベントが動きます。\n\n";
    return moves + "動くイベント: " + Count(cost.offGrid) + "（全 " + Count(cost.events) + "）\n" +
           "動くノート: " + Count(cost.offGridNotes) + "\n" + "最大のずれ: " + ErrorText(report) +
           "\n" + "長さを保つために延ばすノート: " + Count(cost.notesLengthened) + "\n" +
           KeptShortText(cost) + "\n" + "最も近いティックに丸めて保存しますか？";
}

std::string RescaleDoneMessage(const std::string& writtenName, const RescaleReport& report) {
    const std::string saved =
        report.keptDivision
            ? writtenName + " を分解能 " + std::to_string(report.division) + " のまま、分解能 " +
                  std::to_string(report.resolution) + " のグリッドに合わせて保存しました"
            : writtenName + " を分解能 " + std::to_string(report.resolution) + " で保存しました";
    // Asked before exact, so that a report for which both hold is called a plain copy.
    if (report.Unchanged()) {
        return saved + "（元のままの複製）";
    }
    // From here down events moved, and their cost is worth telling.
    if (report.exact) {
        return saved + "（動いたイベントはありません）";
    }
    const RoundingCost& cost = report.cost;
    return saved + "（動いたイベント " + Count(cost.offGrid) + "、ノート " +
           Count(cost.offGridNotes) + "、最大のずれ " + ErrorText(report) + "、延ばしたノート " +
           Count(cost.notesLengthened) + "）";
}

} // namespace quorvel
