/*
 * Shows one row's errors along a song as a focusable strip of shaded bars, and reports the bar
 * picked by mouse or keyboard through a callback. Show replaces the cells, the song length and the
 * window text; painting, hit testing and key handling then read that shared state. Positions come
 * from the window helpers, given the same cells, bar count and client width for drawing as for
 * clicks, so the two must keep matching inputs. The focused cell is an index into the cells, not a
 * bar number.
 */
#include "MovesStrip.h"

#include "WideText.h"
#include "WindowBase.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelMovesStrip";

// part of the way from one colour to another, 0 to 1.
COLORREF Mixed(COLORREF from, COLORREF to, double part) {
    // The channels arrive as int so that a falling one gives a negative difference: from 255 to 0
    // at part 0.5 adds -127, the fraction cut off, and yields 128.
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
    // The class must be registered first. WindowProcedure stores the handle in window_ while this
    // call runs, so the result needs no keeping. Without WS_VISIBLE and with no size, the strip
    // stays hidden until Show finds cells.
    CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    // The tooltip says the bar under the mouse in words, as the Qt strip
    // does; owned by the strip, it goes with it.
    tips_ = CreateTips(instance, window_);
    SetTip(tips_, window_, window_, L"", true);
}

void MovesStrip::ShowTipAt(int x) {
    const std::optional<std::size_t> at = CellAt(x);
    const std::wstring tip = at ? Wide(cells_[*at].tip) : std::wstring();
    // Mouse moves come in streams, so the tooltip is sent a text only when it differs from the
    // last.
    if (tip == tip_) {
        return;
    }
    tip_ = tip;
    SetTip(tips_, window_, window_, tip_, false);
}

void MovesStrip::Show(const window::MovesList& list) {
    songBars_ = list.songBars;
    cells_ = list.strip;
    // The old index could lie past the end of the new cells.
    focused_ = 0;
    SetWindowTextW(window_, Wide(list.stripText).c_str());
    ShowWindow(window_, cells_.empty() ? SW_HIDE : SW_SHOWNA);
    InvalidateRect(window_, nullptr, TRUE);
}

std::optional<std::size_t> MovesStrip::CellAt(int x) const {
    RECT client{};
    GetClientRect(window_, &client);
    return window::StripCellAt(x, cells_, songBars_, client.right);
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
    for (const window::StripRun& run : window::StripRuns(cells_, songBars_, client.right)) {
        RECT box{run.left, 0, run.right, client.bottom};
        HBRUSH shade = CreateSolidBrush(Mixed(blank, dark, run.darkness));
        FillRect(dc, &box, shade);
        DeleteObject(shade);
    }
    // The size test also covers an empty strip, where index 0 names no cell.
    if (focused_ < cells_.size() && GetFocus() == window_) {
        // Two pixels in the text's colour around the cell, wider than a
        // cell of one pixel: a dotted focus frame of one grey pixel was
        // all but lost on the shading.
        const window::StripSpan span =
            window::StripCellSpan(cells_[focused_].bar, songBars_, client.right);
        // For a cell spanning 40 to 41 the outer frame runs from 38 to 43 and the inner from 39 to
        // 42, which leaves the cell's own pixel visible between them.
        RECT mark{span.left - 2, 0, span.right + 2, client.bottom};
        HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        FrameRect(dc, &mark, text);
        InflateRect(&mark, -1, -1);
        FrameRect(dc, &mark, text);
        DeleteObject(text);
    }
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(window_, &paint);
}

LRESULT MovesStrip::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEMOVE:
        ShowTipAt(GET_X_LPARAM(l));
        return 0;
    case WM_LBUTTONDOWN: {
        // A click on a blank bar still takes the focus but leaves the focused cell as it was.
        SetFocus(window_);
        if (const std::optional<std::size_t> at = CellAt(GET_X_LPARAM(l))) {
            focused_ = *at;
            InvalidateRect(window_, nullptr, FALSE);
            chosen_(cells_[*at].bar);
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
        // Past this point there is a cell to index.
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
        // Steps go from cell to cell, so bars without one are passed over.
        focused_ = window::StripCellAfter(key, focused_, cells_.size());
        if (key == window::StripKey::Choose) {
            chosen_(cells_[focused_].bar);
            return 0;
        }
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Paint draws the focus mark only while the strip has the focus, so gaining or losing it
        // needs a repaint.
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    default:
        // WM_NCCREATE comes through here too, and its default answer lets the window's creation go
        // on.
        return DefWindowProcW(window_, message, w, l);
    }
}

} // namespace quorvel::win32
