#pragma once

#include "ComparisonPresenter.h"
#include "GridComparison.h"
#include "MovesStrip.h"
#include "WindowBase.h"
#include "WindowMetrics.h"
#include "WindowProcedure.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::win32 {

// The comparison of resolutions as a modal window of the platform's own
// controls: it draws what the comparison's presenter decides (a list view
// of the rows, the typed resolution, the line under the table) and passes
// on what the user does.
class ComparisonWindow : private window::ComparisonView {
public:
    ComparisonWindow(HINSTANCE instance, HWND owner, window::GridComparison comparison, UINT dpi);
    ~ComparisonWindow() override;
    ComparisonWindow(const ComparisonWindow&) = delete;
    ComparisonWindow& operator=(const ComparisonWindow&) = delete;

    // What the window that opened this one still follows while it is open:
    // a handle to wait on beside the messages, and what to do when it is
    // signalled (the main window's file list follows its folder).
    struct Watch {
        std::function<HANDLE()> handle;
        std::function<void()> signalled;
    };
    void Follow(Watch watch) { watch_ = std::move(watch); }

    // Shows the window and returns once the user has closed it.
    void Run();

private:
    template <class Owner>
    friend LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    // Sizes and places the window, once, for a table this wide.
    void Place(int tableWidth);
    // Lays the controls out in the window's client area.
    void LayOut();
    int BelowTable() const;
    // Resizable and maximisable, as a window whose table may hold many rows.
    static constexpr DWORD kStyle =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
    static constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
    // Runs a save the user asked for, and gives the focus back where it was:
    // the save's dialogs take it.
    template <class Save> void Saving(Save save);

    void ShowTable(const window::ComparisonTable& table) override;
    std::optional<std::size_t> SelectedRow() const override;
    std::optional<std::int64_t> TypedResolution() const override;
    void ShowSaveResult(std::string_view text, bool failed) override;
    void Beep() override;
    window::Reply ConfirmRounding(std::string_view question) override;
    std::optional<std::string> AskOutputPath(std::string_view suggested) override;
    std::optional<std::string> AskListPath(std::string_view suggested) override;
    // The list's chosen rows to the clipboard, as TSV under the header.
    void CopyMoves();
    void SetBusy(bool busy) override;
    window::BusyEnd RunBusy(const std::function<void()>& work) override;
    void ShowMoves(const window::MovesList& list) override;
    void ScrollMovesTo(std::size_t index) override;
    void SelectRow(std::size_t row) override;
    void ShowKeepDivision(bool offered, bool checked) override;
    void Close() override;
    // A cell of the list of moves, as the list view asks for it.
    void FillMoveCell(NMLVDISPINFOW& asked);

    HINSTANCE instance_;
    HWND owner_;
    UINT dpi_;
    OwnedFont font_;
    HWND window_ = nullptr;
    HWND table_ = nullptr;
    HWND tracks_ = nullptr;
    HWND recommendation_ = nullptr;
    int trackLines_ = 0;
    HWND result_ = nullptr;
    HWND movesSummary_ = nullptr;
    std::unique_ptr<MovesStrip> strip_;
    // A virtual list view: it asks for the cells of the rows it draws.
    HWND moves_ = nullptr;
    HWND saveMoves_ = nullptr;
    bool movesColumns_ = false;
    std::size_t cachedMove_ = static_cast<std::size_t>(-1);
    std::vector<std::string> cachedCells_;
    HWND saveRow_ = nullptr;
    HWND typedLabel_ = nullptr;
    HWND typed_ = nullptr;
    HWND typedArrows_ = nullptr;
    HWND saveTyped_ = nullptr;
    HWND toleranceLabel_ = nullptr;
    HWND tolerance_ = nullptr;
    HWND moveChoiceLabel_ = nullptr;
    HWND moveChoice_ = nullptr;
    HWND keepDivision_ = nullptr;
    HWND close_ = nullptr;
    bool opened_ = false;
    bool placed_ = false;
    Watch watch_;
    // The tolerance's text is being set from the table, not typed.
    bool settingTolerance_ = false;
    BusyCursor busy_;
    bool done_ = false;
    window::ComparisonPresenter presenter_;
};

} // namespace quorvel::win32
