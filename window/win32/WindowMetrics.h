#pragma once

#include "WindowLayout.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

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

// What the window must draw: digits, Latin letters and its Japanese.
inline constexpr std::wstring_view kJapaneseAndDigits = L"0123456789Aa最適分解能計算中";

// Whether the face draws every character of text, rather than a box.
inline bool FaceDraws(HDC screen, const std::wstring& face, BYTE charSet, std::wstring_view text) {
    LOGFONTW request{};
    request.lfHeight = -12;
    request.lfCharSet = charSet;
    wcsncpy(request.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&request);
    const HGDIOBJ previous = SelectObject(screen, font);
    std::wstring glyphs(text.size(), L'\0');
    const DWORD found =
        GetGlyphIndicesW(screen, text.data(), static_cast<int>(text.size()),
                         reinterpret_cast<WORD*>(glyphs.data()), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, previous);
    DeleteObject(font);
    return found == text.size() && glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
}

// Any installed face of the Japanese character set that draws digits and
// kanji alike, such as a free Japanese face where Windows' own are missing.
inline std::wstring AnyJapaneseFace(HDC screen) {
    std::vector<std::wstring> faces;
    // Every face with every character set it has, the Japanese ones kept:
    // asked for the Japanese set alone, Wine names none.
    LOGFONTW probe{};
    probe.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        screen, &probe,
        [](const LOGFONTW* font, const TEXTMETRICW* /*metric*/, DWORD /*type*/,
           LPARAM found) -> int {
            // "@" names the same face set for vertical writing.
            if (font->lfCharSet == SHIFTJIS_CHARSET && font->lfFaceName[0] != L'@') {
                auto& list = *reinterpret_cast<std::vector<std::wstring>*>(found);
                // Proportional faces first, as the classic face is: the
                // layout's texts are measured for one.
                if ((font->lfPitchAndFamily & 0x3) == VARIABLE_PITCH) {
                    list.emplace(list.begin(), font->lfFaceName);
                } else {
                    list.emplace_back(font->lfFaceName);
                }
            }
            return 1;
        },
        reinterpret_cast<LPARAM>(&faces), 0);
    for (const std::wstring& face : faces) {
        if (FaceDraws(screen, face, SHIFTJIS_CHARSET, kJapaneseAndDigits)) {
            return face;
        }
    }
    return {};
}

// The window's face: the classic Japanese UI face where it is installed,
// else the next Japanese UI face that is, each of which draws Latin letters
// and digits as well; else any Japanese face that draws both. Asking for a
// missing face with the Japanese character set lets the system substitute
// one that may have no Latin glyphs at all (every digit a box), so where no
// Japanese face is installed the system's own message face is taken, with
// the default character set: Latin letters and digits then show, if not the
// Japanese.
inline WindowFace ChooseWindowFace() {
    constexpr std::array<const wchar_t*, 5> kJapaneseFaces{
        L"ＭＳ Ｐゴシック", L"MS PGothic", L"Meiryo UI", L"Yu Gothic UI", L"MS UI Gothic"};
    HDC screen = GetDC(nullptr);
    WindowFace chosen;
    for (const wchar_t* face : kJapaneseFaces) {
        // A face the system only stands in for with another is not installed;
        // the glyphs tell.
        if (FaceInstalled(screen, face) &&
            FaceDraws(screen, face, SHIFTJIS_CHARSET, kJapaneseAndDigits)) {
            chosen = {face, SHIFTJIS_CHARSET};
            break;
        }
    }
    if (chosen.name.empty()) {
        if (std::wstring face = AnyJapaneseFace(screen); !face.empty()) {
            chosen = {std::move(face), SHIFTJIS_CHARSET};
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
