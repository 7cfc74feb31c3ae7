#pragma once

#include <windows.h>

namespace quorvel::win32 {

// The window procedure of a class whose windows each belong to one Owner:
// the owner passed to CreateWindowExW as its creation parameter gets its
// window's handle on WM_NCCREATE and every message from then on, through
// Owner::Handle. Owner befriends this function.
template <class Owner>
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* owner =
            static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams);
        owner->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return owner != nullptr ? owner->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

} // namespace quorvel::win32
