/*
 * Gives each event kind its script name and its Japanese wording, both looked up in one constant
 * table at the kind's numeric value.
 */
#include "EventKinds.h"

namespace quorvel {

namespace {

struct KindText {
    std::string_view name;
    std::string_view words;
};

// Rows must keep the order of EventKind's enumerators: IndexOf is a plain cast, so a swapped row
// would mislabel two kinds and still compile.
constexpr std::array<KindText, kEventKinds> kKindTexts{{
    {"note-start", "ノートの開始"},
    {"note-end", "ノートの終わり"},
    {"pedal", "ペダル"},
    {"controller", "コントロールチェンジ"},
    {"pitch-bend", "ピッチベンド"},
    {"channel-other", "その他のチャンネルメッセージ"},
    {"tempo-meter", "テンポと拍子"},
    {"meta-other", "その他のメタイベント"},
    {"end-of-track", "トラックの終わり"},
    {"sysex", "システムエクスクルーシブ"},
}};

} // namespace

std::string_view KindName(EventKind kind) { return kKindTexts[IndexOf(kind)].name; }

std::string_view KindWords(EventKind kind) { return kKindTexts[IndexOf(kind)].words; }

} // namespace quorvel
