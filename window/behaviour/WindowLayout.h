#pragma once

#include <array>
#include <string_view>

// Where the window's controls stand and what they say, for every toolkit
// that draws the window. Positions are in twips, at 15 twips to a pixel at
// 96 dots per inch.
namespace quorvel::window {

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kTwipsPerPixel = 15;

inline constexpr std::string_view kCaption = "最適分解能計算ソフト－Quorvel";
inline constexpr std::string_view kFontFamily = "ＭＳ Ｐゴシック";
inline constexpr double kWindowPointSize = 11.25;
inline constexpr double kListPointSize = 9;

// The window: its client area, and where its top-left corner stands on the
// screen.
inline constexpr Twips kClientArea{1755, 1650, 6480, 4425};

inline constexpr Twips kDrive1{120, 1920, 3015, 300};
inline constexpr Twips kDir1{120, 120, 3015, 1770};
inline constexpr Twips kFile1{3240, 120, 3135, 2070};
inline constexpr Twips kCommand1{3240, 2280, 1335, 495};
inline constexpr Twips kCommand2{4680, 2280, 1695, 495};
// Display lines 0 (file name) to 3 (status).
inline constexpr std::array<Twips, 4> kLabel1{{
    {240, 3240, 5895, 255},
    {240, 3600, 5895, 255},
    {240, 3960, 5895, 255},
    {120, 2880, 6015, 255},
}};

inline constexpr std::string_view kCheckButtonText = "チェック開始";
inline constexpr std::string_view kVersionButtonText = "バージョン情報";
inline constexpr std::string_view kCompareActionText = "分解能の比較…";
// The key that opens the comparison from the main window, as every face names
// it: Ctrl and this letter.
inline constexpr char kCompareKey = 'G';
inline constexpr std::string_view kCompareKeyText = "Ctrl+G";

} // namespace quorvel::window
