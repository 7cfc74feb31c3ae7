#include "EventKinds.h"

#include "SmfLayout.h"

namespace quorvel {

namespace {

constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kSoft = 67;

struct KindText {
    std::string_view name;
    std::string_view words;
};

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

EventKind KindOf(std::uint8_t status, std::uint8_t metaType, std::optional<std::uint8_t> data1,
                 std::optional<std::uint8_t> data2) {
    switch (status & 0xF0) {
    case 0x80:
        return EventKind::NoteEnd;
    case 0x90:
        return data2 == 0 ? EventKind::NoteEnd : EventKind::NoteStart;
    case 0xB0:
        return data1 == kSustain || data1 == kSostenuto || data1 == kSoft ? EventKind::Pedal
                                                                          : EventKind::Controller;
    case 0xE0:
        return EventKind::PitchBend;
    case 0xF0:
        break;
    default:
        return EventKind::ChannelOther;
    }
    if (status != smf::kMetaStatus) {
        return EventKind::Sysex;
    }
    switch (metaType) {
    case smf::kSetTempoType:
    case smf::kTimeSignatureType:
        return EventKind::TempoMeter;
    case smf::kEndOfTrackType:
        return EventKind::EndOfTrack;
    default:
        return EventKind::MetaOther;
    }
}

std::string_view KindName(EventKind kind) { return kKindTexts[IndexOf(kind)].name; }

std::string_view KindWords(EventKind kind) { return kKindTexts[IndexOf(kind)].words; }

} // namespace quorvel
