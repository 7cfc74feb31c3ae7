#pragma once

#include "WindowProcedure.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

#include <optional>

// What every window of the program does alike: its class, the busy cursor
// it shows while it works, its tooltips, and handing messages through the
// dialog manager.
namespace quorvel::win32 {

// A tooltip window for owner's controls, which goes with owner.
inline HWND CreateTips(HINSTANCE instance, HWND owner) {
    return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner,
                           nullptr, instance, nullptr);
}

// Control (owner itself, or a child of it) gets tips' tooltip, with text,
// which a later call changes.
inline void SetTip(HWND tips, HWND owner, HWND control, const std::wstring& text, bool add) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tips, add ? TTM_ADDTOOLW : TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Registers the class name, whose windows each belong to one Owner (see
// WindowProcedure), with the dialog face colour and the arrow cursor.
template <class Owner>
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, HICON icon = nullptr) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = WindowProcedure<Owner>;
    type.hInstance = instance;
    type.hIcon = icon;
    type.hIconSm = icon;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = name;
    RegisterClassExW(&type);
}

// The cursor of a window that may be busy: the hourglass while it works.
class BusyCursor {
public:
    void Set(bool busy) {
        busy_ = busy;
        SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    }
    // For WM_SETCURSOR: true when the window is busy and the hourglass was
    // set, so that the message is answered.
    bool Show() const {
        if (busy_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        }
        return busy_;
    }

private:
    bool busy_ = false;
};

// One message to its window: a key of keys (when given) becomes dialog's
// command; then through dialog's dialog manager, which moves the focus with
// Tab, presses buttons with Enter and follows access keys.
inline void Deliver(HWND dialog, MSG& msg, HACCEL keys = nullptr) {
    if (keys != nullptr && dialog != nullptr && TranslateAcceleratorW(dialog, keys, &msg)) {
        return;
    }
    if (dialog == nullptr || !IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Delivers every message waiting now; the exit code when one of them asked
// the program to end, which is then left for the caller.
inline std::optional<int> DeliverPending(HWND dialog, HACCEL keys = nullptr) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return static_cast<int>(msg.wParam);
        }
        Deliver(dialog, msg, keys);
    }
    return std::nullopt;
}

} // namespace quorvel::win32
