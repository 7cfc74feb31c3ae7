/*
 * Paints a row of shaded cells and turns clicks and keys on them into a call of chosen_ with a bar
 * number. Show replaces the cells and the song's length; LeftOf and BarAt then map between bars
 * and pixels using the current client width, so nothing about positions is stored. Mouse and
 * keyboard share focused_, an index into cells_ rather than a bar number. State changes only
 * invalidate the window, and Paint draws them later.
 */
#include "MovesStrip.h"

#include "WideText.h"
#include "WindowBase.h"

#include <windowsx.h>

#include <algorithm>

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelMovesStrip";

// part of the way from one colour to another, 0 to 1.
COLORREF Mixed(COLORREF from, COLORREF to, double part) {
    // The difference is signed and truncated toward zero: from 255 to 0 at part 0.5 gives 255 -
    // 127 = 128.
    const auto channel = [part](int a, int b) {
        return static_cast<BYTE>(a + static_cast<int>((b - a) * part));
    };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

} // namespace

MovesStrip::MovesStrip(HINSTANCE instance, HWND parent, int id,
                       std::function<void(std::int64_t)> chosen)
    : chosen_(std::move(chosen)) {
    RegisterWindowClass<MovesStrip>(instance, kClassName);
    // Passing this lets WindowProcedure set window_ during WM_NCCREATE, before this call returns.
    // The window starts hidden and without size.
    CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

void MovesStrip::Show(const window::MovesList& list) {
    songBars_ = list.songBars;
    cells_ = list.strip;
    // The old index could lie beyond the end of the new cells.
    focused_ = 0;
    SetWindowTextW(window_, Wide(list.stripText).c_str());
    ShowWindow(window_, cells_.empty() ? SW_HIDE : SW_SHOWNA);
    InvalidateRect(window_, nullptr, TRUE);
}

int MovesStrip::LeftOf(std::int64_t bar) const {
    RECT client{};
    GetClientRect(window_, &client);
    // Bars count from 1, so with 120 bars in 300 pixels bar 3 starts at 2 * 300 / 120 = 5. The
    // product is 64-bit, since bar is.
    return songBars_ <= 0 ? 0 : static_cast<int>((bar - 1) * client.right / songBars_);
}

std::int64_t MovesStrip::BarAt(int x) const {
    RECT client{};
    GetClientRect(window_, &client);
    if (songBars_ <= 0 || client.right <= 0 || x < 0 || x >= client.right) {
        return 0;
    }
    // With the same 120 bars in 300 pixels, x = 299 gives 35880 / 300 + 1 = 120, the last bar.
    return std::int64_t{x} * songBars_ / client.right + 1;
}

void MovesStrip::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    const COLORREF blank = GetSysColor(COLOR_WINDOW);
    const COLORREF dark = GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH background = CreateSolidBrush(blank);
    FillRect(dc, &client, background);
    DeleteObject(background);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const window::StripCell& cell = cells_[i];
        const int left = LeftOf(cell.bar);
        // At least a pixel, however many bars share it.
        RECT box{left, 0, std::max(LeftOf(cell.bar + 1), left + 1), client.bottom};
        HBRUSH shade = CreateSolidBrush(Mixed(blank, dark, window::StripDarkness(cell)));
        FillRect(dc, &box, shade);
        DeleteObject(shade);
        if (i == focused_ && GetFocus() == window_) {
            DrawFocusRect(dc, &box);
        }
    }
    // Drawn last, so that the cells don't cover the border. The brush belongs to the system and
    // must not be deleted, unlike those created above.
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(window_, &paint);
}

LRESULT MovesStrip::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(window_);
        const std::int64_t bar = BarAt(GET_X_LPARAM(l));
        const auto at =
            std::find_if(cells_.begin(), cells_.end(),
                         [bar](const window::StripCell& cell) { return cell.bar == bar; });
        // A click on a bar without a cell takes the focus but chooses nothing.
        if (at != cells_.end()) {
            focused_ = static_cast<std::size_t>(at - cells_.begin());
            InvalidateRect(window_, nullptr, FALSE);
            chosen_(bar);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        // The arrows move between the cells; Enter chooses one, rather than
        // pressing the window's default button.
        if (l != 0 && reinterpret_cast<const MSG*>(l)->message == WM_KEYDOWN &&
            reinterpret_cast<const MSG*>(l)->wParam == VK_RETURN) {
            return DLGC_WANTMESSAGE;
        }
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        // Past this point cells_[focused_] needs at least one cell to exist.
        if (cells_.empty()) {
            return 0;
        }
        window::StripKey key;
        switch (w) {
        case VK_LEFT:
            key = window::StripKey::Previous;
            break;
        case VK_RIGHT:
            key = window::StripKey::Next;
            break;
        case VK_HOME:
            key = window::StripKey::First;
            break;
        case VK_END:
            key = window::StripKey::Last;
            break;
        case VK_RETURN:
        case VK_SPACE:
            key = window::StripKey::Choose;
            break;
        default:
            return 0;
        }
        focused_ = window::StripCellAfter(key, focused_, cells_.size());
        if (key == window::StripKey::Choose) {
            // The bar is passed by value and cells_ isn't read afterwards, so the callback may
            // replace the cells through Show.
            chosen_(cells_[focused_].bar);
            return 0;
        }
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Paint draws the focus rectangle only while the strip has the focus, so gaining or losing
        // it needs a repaint.
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcW(window_, message, w, l);
    }
}

} // namespace quorvel::win32
