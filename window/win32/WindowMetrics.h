#pragma once

#include "WindowLayout.h"

#include <windows.h>

#include <cmath>

// The layout's twips and points as pixels of a monitor: 1440 twips and 72
// points to the inch, at the monitor's own dots per inch.
namespace quorvel::win32 {

inline int Pixels(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

inline RECT PixelRect(window::Twips twips, UINT dpi) {
    const int left = Pixels(twips.left, dpi);
    const int top = Pixels(twips.top, dpi);
    return {left, top, left + Pixels(twips.width, dpi), top + Pixels(twips.height, dpi)};
}

// The window's font, the classic Japanese UI face with its character set, so
// that the system picks a Japanese face where this one is missing.
inline HFONT MakeFont(double points, UINT dpi) {
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, L"ＭＳ Ｐゴシック", LF_FACESIZE - 1);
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
