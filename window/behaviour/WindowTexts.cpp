/*
 * Composes the version box's text and the optimal line's tooltip, keeping no state between calls.
 * OptimalLineTip starts with the hint, adds a line for each step and closes with HeldBackText's
 * sentence unless that is empty.
 */
#include "WindowTexts.h"

#include "TrackNames.h"
#include "WindowLayout.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace quorvel::window {

std::string VersionBoxText() {
    return "最適分解能計算ソフト ― Quorvel\n" + std::string(40, ' ') + "Version " QUORVEL_VERSION;
}

namespace {} // namespace

std::string OptimalLineTip(const std::vector<DivisorStep>& steps, const MeterMap& meters,
                           std::int32_t division, const std::vector<TrackResolution>& tracks,
                           const FileKinds& kinds) {
    std::string tip =
        "ダブルクリックか " + std::string(kCompareKeyText) + " で分解能の比較を開きます";
    for (const DivisorStep& step : steps) {
        char offset[24];
        // Uppercase hex without a prefix, which the line below adds: an offset of 255 reads 0xFF.
        std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(step.offset));
        const auto place = meters.At(step.track, step.tick, division);
        tip += "\nトラック " + std::to_string(step.track) + "  オフセット 0x" + offset +
               "  ティック " + std::to_string(step.tick) +
               (place ? "（" + PositionText(*place) + "）" : "") + "  デルタ " +
               std::to_string(step.delta) + "：" + std::to_string(step.before) + " → " +
               std::to_string(step.after);
    }
    if (const std::string holding = HeldBackText(tracks, kinds); !holding.empty()) {
        tip += "\n" + holding;
    }
    return tip;
}

std::string HeldBackText(const std::vector<TrackResolution>& tracks, const FileKinds& kinds) {
    if (kinds.heldBackBy.empty() || !kinds.optimalWithout) {
        return {};
    }
    std::string text = "分解能を決めているもの：";
    // Tracks count from 1, so 0 matches none and the first entry writes its track.
    std::int32_t track = 0;
    for (const TrackKind& held : kinds.heldBackBy) {
        // Only neighbouring entries share a heading: tracks 3, 3, 5 name track 3 once, then track
        // 5.
        if (held.track != track) {
            track = held.track;
            // Track 3 reads tracks[2]; a track past the end of the list is written by number
            // alone.
            const auto at = static_cast<std::size_t>(track - 1);
            const auto name =
                at < tracks.size() ? ReadableTrackName(tracks[at].name) : std::nullopt;
            // Each finished entry ends in 個, so the colon is last only before the first entry,
            // which takes no separator.
            text += std::string(text.ends_with("：") ? "" : "、") + "トラック " +
                    std::to_string(track) + (name ? "（" + *name + "）" : " ") + "の";
        } else {
            text += "、";
        }
        text += std::string(KindWords(held.kind)) + " " + std::to_string(held.events) + " 個";
    }
    return text + "（これがなければ " + std::to_string(*kinds.optimalWithout) + "）";
}

} // namespace quorvel::window
