#include "WindowTexts.h"

#include <cstdio>

namespace quorvel::window {

std::string VersionBoxText() {
    return "最適分解能計算ソフト ― Quorvel\n" + std::string(40, ' ') + "Version " QUORVEL_VERSION;
}

std::string OptimalLineTip(const std::vector<DivisorStep>& steps, const MeterMap& meters,
                           std::int32_t division) {
    std::string tip = "ダブルクリックか Ctrl+G で分解能の比較を開きます";
    for (const DivisorStep& step : steps) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(step.offset));
        const auto place = meters.At(step.track, step.tick, division);
        tip += "\nトラック " + std::to_string(step.track) + "  オフセット 0x" + offset +
               "  ティック " + std::to_string(step.tick) +
               (place ? "（" + PositionText(*place) + "）" : "") + "  デルタ " +
               std::to_string(step.delta) + "：" + std::to_string(step.before) + " → " +
               std::to_string(step.after);
    }
    return tip;
}

} // namespace quorvel::window
