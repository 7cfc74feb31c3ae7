#pragma once

#include "WindowLayout.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <string>

// The layout's twips and points as pixels of a monitor: 1440 twips and 72
// points to the inch, at the monitor's own dots per inch.
namespace quorvel::win32 {

inline int Pixels(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

inline RECT PixelRect(window::Twips twips, UINT dpi) {
    const int left = Pixels(twips.left, dpi);
    const int top = Pixels(twips.top, dpi);
    return {left, top, left + Pixels(twips.width, dpi), top + Pixels(twips.height, dpi)};
}

// A face and the character set to ask for it with.
struct WindowFace {
    std::wstring name;
    BYTE charSet = DEFAULT_CHARSET;
};

inline bool FaceInstalled(HDC screen, const wchar_t* name) {
    LOGFONTW probe{};
    probe.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(probe.lfFaceName, name, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(
        screen, &probe,
        [](const LOGFONTW* /*font*/, const TEXTMETRICW* /*metric*/, DWORD /*type*/,
           LPARAM seen) -> int {
            *reinterpret_cast<bool*>(seen) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The window's face: the classic Japanese UI face where it is installed,
// else the next Japanese UI face that is, each of which draws Latin letters
// and digits as well. Asking for a missing face with the Japanese character
// set lets the system substitute one that may have no Latin glyphs at all
// (every digit a box), so where none is installed the system's own message
// face is taken, with the default character set.
inline WindowFace ChooseWindowFace() {
    constexpr std::array<const wchar_t*, 5> kJapaneseFaces{
        L"ＭＳ Ｐゴシック", L"MS PGothic", L"Meiryo UI", L"Yu Gothic UI", L"MS UI Gothic"};
    HDC screen = GetDC(nullptr);
    WindowFace chosen;
    for (const wchar_t* face : kJapaneseFaces) {
        if (FaceInstalled(screen, face)) {
            chosen = {face, SHIFTJIS_CHARSET};
            break;
        }
    }
    ReleaseDC(nullptr, screen);
    if (chosen.name.empty()) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        chosen.name = metrics.lfMessageFont.lfFaceName;
    }
    return chosen;
}

// The window's font at a size in points.
inline HFONT MakeFont(double points, UINT dpi) {
    const WindowFace face = ChooseWindowFace();
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = face.charSet;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, face.name.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// A font handle that is deleted with its owner.
class OwnedFont {
public:
    OwnedFont() = default;
    explicit OwnedFont(HFONT font) : font_(font) {}
    ~OwnedFont() { Reset(nullptr); }
    OwnedFont(const OwnedFont&) = delete;
    OwnedFont& operator=(const OwnedFont&) = delete;
    void Reset(HFONT font) {
        if (font_ != nullptr) {
            DeleteObject(font_);
        }
        font_ = font;
    }
    HFONT Get() const { return font_; }

private:
    HFONT font_ = nullptr;
};

} // namespace quorvel::win32
