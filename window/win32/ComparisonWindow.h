#pragma once

#include "GridComparison.h"
#include "WindowMetrics.h"
#include "WindowProcedure.h"

#include <windows.h>

namespace quorvel::win32 {

// The comparison of resolutions as a modal window of the platform's own
// controls: a list view of the grid's rows with the optimal one selected,
// saving at the selected row's resolution or at a typed one, and a line for
// what came of it.
class ComparisonWindow {
public:
    ComparisonWindow(HINSTANCE instance, HWND owner, window::GridComparison comparison, UINT dpi);
    ~ComparisonWindow();
    ComparisonWindow(const ComparisonWindow&) = delete;
    ComparisonWindow& operator=(const ComparisonWindow&) = delete;

    // Shows the window and returns once the user has closed it.
    void Run();

private:
    template <class Owner>
    friend LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void SaveAtSelectedRow();
    void SaveAt(std::int32_t resolution);

    HINSTANCE instance_;
    HWND owner_;
    window::GridComparison comparison_;
    UINT dpi_;
    OwnedFont font_;
    HWND window_ = nullptr;
    HWND table_ = nullptr;
    HWND result_ = nullptr;
    HWND typed_ = nullptr;
    HWND typedArrows_ = nullptr;
    bool busy_ = false;
    bool done_ = false;
};

} // namespace quorvel::win32
