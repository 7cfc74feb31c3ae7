#include "RescaleMessages.h"

#include "DisplayTexts.h"
#include "NumberText.h"

namespace quorvel {

namespace {

// The track and offset as the check's own track message gives them.
std::string InTrack(const RescaleRefusal& r, std::string_view what) {
    return "トラック番号 " + std::to_string(r.track) + std::string(what) + " (オフセット－" +
           Hex(r.offset) + ")";
}

std::string Count(std::int64_t count) { return std::to_string(count) + " 個"; }

std::string ErrorText(const RoundingCost& cost) {
    return Fixed(cost.maxErrorTicks, 2) + " ティック（" + Fixed(cost.maxErrorMs, 2) + " ms）";
}

} // namespace

std::string RescaleRefusalMessage(const RescaleRefusal& r) {
    using Kind = RescaleRefusalKind;
    const std::string resolution = "分解能 " + std::to_string(r.resolution);
    switch (r.kind) {
    case Kind::CheckFailed:
        return FailureText(r.check);
    case Kind::SmpteDivision:
        return "分解能が SMPTE 形式（フレーム単位）のため変換できません";
    case Kind::ZeroDivision:
        return "分解能が 0 のため変換できません";
    case Kind::ResolutionOutOfRange:
        return resolution + " は指定できません（1～32767）";
    case Kind::NotExact:
        return resolution + " ではイベントが動きます";
    case Kind::DeltaTooLarge:
        return resolution + " ではトラック番号 " + std::to_string(r.track) + " のティック " +
               std::to_string(r.tick) + " の前のデルタタイムが上限を超えます";
    case Kind::TrackTooLong:
        return "トラック番号 " + std::to_string(r.track) + " が長すぎて" + resolution +
               " では数えられません";
    case Kind::HeaderLength:
        return "ヘッダーの長さが 6 ではありません (長さ－" + std::to_string(r.value) + ")";
    case Kind::BrokenTrackChunk:
        return InTrack(r, "のチャンクが不完全です");
    case Kind::TrackCountMismatch:
        return "ヘッダーのトラック数 " + std::to_string(r.value) + " とトラックチャンクの数 " +
               std::to_string(r.found) + " が違います";
    case Kind::EventCutShort:
        return InTrack(r, "のイベントがチャンクの終わりを越えています");
    case Kind::QuantityTooLong:
        return InTrack(r, "の可変長数値が 4 バイトを超えています");
    case Kind::DataAfterMetaOrSysex:
        return InTrack(r, "でメタイベントかシステムエクスクルーシブの直後にステータスのないデータが"
                          "あります");
    case Kind::DataWithoutStatus:
        return InTrack(r, "がステータスのないデータで始まっています");
    case Kind::UndefinedStatus:
        return InTrack(r, "に使えないステータス " + Hex(r.value) + " があります");
    case Kind::StatusInData:
        return InTrack(r, "のデータバイトが 0x80 以上です");
    case Kind::NoOutput:
        return "出力先がありません";
    case Kind::OutputIsInput:
        return "出力先が入力ファイルです";
    case Kind::OutputIsFolder:
        return "出力先がフォルダです";
    case Kind::OutputExists:
        return "出力先のファイルがすでにあります";
    case Kind::OutputFolderMissing:
        return "フォルダがありません－ " + r.path;
    case Kind::CannotWrite:
        return "書き込めません－ " + r.reason;
    case Kind::WrittenFileDiffers:
        return "書き込んだファイルが予定と違うため、削除しました";
    }
    return {};
}

std::string RoundingQuestion(const RescaleReport& report) {
    const RoundingCost& cost = report.cost;
    return "分解能 " + std::to_string(report.resolution) + " ではイベントが動きます。\n\n" +
           "動くイベント: " + Count(cost.eventsMoved) + "（全 " + Count(cost.events) + "）\n" +
           "動くノート: " + Count(cost.notesMoved) + "\n" + "最大のずれ: " + ErrorText(cost) +
           "\n" + "長さを保つために延ばすノート: " + Count(cost.notesLengthened) + "\n\n" +
           "最も近いティックに丸めて保存しますか？";
}

std::string RescaleDoneMessage(const std::string& writtenName, const RescaleReport& report) {
    const std::string saved =
        writtenName + " を分解能 " + std::to_string(report.resolution) + " で保存しました";
    if (report.Unchanged()) {
        return saved + "（元のままの複製）";
    }
    if (report.exact) {
        return saved + "（動いたイベントはありません）";
    }
    const RoundingCost& cost = report.cost;
    return saved + "（動いたイベント " + Count(cost.eventsMoved) + "、ノート " +
           Count(cost.notesMoved) + "、最大のずれ " + ErrorText(cost) + "、延ばしたノート " +
           Count(cost.notesLengthened) + "）";
}

} // namespace quorvel
