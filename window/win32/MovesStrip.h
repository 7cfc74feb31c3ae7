#pragma once

#include "ComparisonPresenter.h"
#include "WindowProcedure.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::win32 {

// The strip across the song under the comparison, as a control of its own:
// one cell a bar, shaded by the largest error the chosen row makes there,
// blank where nothing moves. A click on a shaded cell, or Enter on the one
// Left and Right reach, chooses its bar; its window text says the strip in
// words, for a screen reader, and its tooltip the bar under the mouse.
class MovesStrip {
public:
    MovesStrip(HINSTANCE instance, HWND parent, int id, std::function<void(std::int64_t)> chosen);
    MovesStrip(const MovesStrip&) = delete;
    MovesStrip& operator=(const MovesStrip&) = delete;

    HWND Handle() const { return window_; }
    void Show(const window::MovesList& list);

private:
    template <class Owner>
    friend LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void Paint();
    // The shaded cell drawn at x, or none.
    std::optional<std::size_t> CellAt(int x) const;
    // The tooltip of the cell under x; none over a blank bar.
    void ShowTipAt(int x);

    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    std::wstring tip_;
    std::function<void(std::int64_t)> chosen_;
    std::int64_t songBars_ = 0;
    std::vector<window::StripCell> cells_;
    std::size_t focused_ = 0; // into cells_
};

} // namespace quorvel::win32
