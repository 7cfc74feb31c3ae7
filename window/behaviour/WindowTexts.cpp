/*
 * Builds the version box's text and the optimal line's tooltip. The tooltip starts with how to
 * open the comparison, adds a line per divisor step, and ends with the tracks from
 * HoldingTracksText when that has something to say. Everything comes from the arguments, so
 * nothing is kept between checks.
 */
#include "WindowTexts.h"

#include "WindowLayout.h"

#include <algorithm>
#include <cstdio>

namespace quorvel::window {

std::string VersionBoxText() {
    return "最適分解能計算ソフト ― Quorvel\n" + std::string(40, ' ') + "Version " QUORVEL_VERSION;
}

namespace {

// A track's name where it can be shown as it is: printable ASCII. A name in
// another encoding (many a Japanese file's is Shift_JIS) is left out rather
// than shown garbled.
bool Showable(const std::string& name) {
    // Accepts bytes 0x20 to 0x7E; one byte outside that range hides the whole name, and an empty
    // name gets no brackets.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

} // namespace

std::string OptimalLineTip(const std::vector<DivisorStep>& steps, const MeterMap& meters,
                           std::int32_t division, const std::vector<TrackResolution>& tracks) {
    std::string tip =
        "ダブルクリックか " + std::string(kCompareKeyText) + " で分解能の比較を開きます";
    for (const DivisorStep& step : steps) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(step.offset));
        // Without a bar position, the bracketed part is left out and the tick stands alone.
        const auto place = meters.At(step.track, step.tick, division);
        tip += "\nトラック " + std::to_string(step.track) + "  オフセット 0x" + offset +
               "  ティック " + std::to_string(step.tick) +
               (place ? "（" + PositionText(*place) + "）" : "") + "  デルタ " +
               std::to_string(step.delta) + "：" + std::to_string(step.before) + " → " +
               std::to_string(step.after);
    }
    if (const std::string holding = HoldingTracksText(tracks); !holding.empty()) {
        tip += "\n" + holding;
    }
    return tip;
}

std::string HoldingTracksText(const std::vector<TrackResolution>& tracks) {
    const auto holding = std::count_if(tracks.begin(), tracks.end(),
                                       [](const TrackResolution& t) { return t.holdsBack; });
    // Names tracks only when they stand out: with a single track, none holding back or all of
    // them, there is nothing to tell apart. With tracks 1 to 3 and only 2 and 3 holding, the line
    // lists "2、3".
    if (tracks.size() < 2 || holding == 0 || static_cast<std::size_t>(holding) == tracks.size()) {
        return {};
    }
    std::string text = "分解能を決めているトラック：";
    bool first = true;
    for (const TrackResolution& track : tracks) {
        if (!track.holdsBack) {
            continue;
        }
        text += std::string(first ? "" : "、") + std::to_string(track.track) +
                (Showable(track.name) ? "（" + track.name + "）" : "");
        first = false;
    }
    return text;
}

} // namespace quorvel::window
