#include "ComparisonWindow.h"

#include "NumberText.h"
#include "RescalePlan.h"
#include "SaveAtResolution.h"
#include "WideText.h"
#include "WindowProcedure.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <string>

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelComparison";
constexpr int kTableId = 201;
constexpr int kResultId = 202;
constexpr int kSaveRowId = 203;
constexpr int kTypedLabelId = 204;
constexpr int kTypedId = 205;
constexpr int kTypedArrowsId = 206;
constexpr int kSaveTypedId = 207;

// Pixels at 96 dots per inch, at the window's DPI.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

std::string FirstOffGrid(const std::optional<GridPosition>& first) {
    return first ? std::to_string(first->track) + " / " + std::to_string(first->tick) : "―";
}

// The questions of a save, asked with the system's own dialogs.
class DialogQuestions : public window::SaveQuestions {
public:
    DialogQuestions(HWND owner, bool& busy) : owner_(owner), busy_(busy) {}

    bool ConfirmRounding(std::string_view question) override {
        const std::wstring title = Wide("丸めて保存");
        const std::wstring content = Wide(question);
        const std::wstring save = Wide("丸めて保存");
        const std::wstring cancel = Wide("キャンセル");
        constexpr int kSaveId = 100;
        const std::array<TASKDIALOG_BUTTON, 2> buttons{
            {{kSaveId, save.c_str()}, {IDCANCEL, cancel.c_str()}}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner_;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.pszWindowTitle = title.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = content.c_str();
        config.cButtons = static_cast<UINT>(buttons.size());
        config.pButtons = buttons.data();
        // Moving events is the step to think twice about: Enter keeps the file.
        config.nDefaultButton = IDCANCEL;
        int pressed = IDCANCEL;
        if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
            return false;
        }
        return pressed == kSaveId;
    }

    std::optional<std::string> AskOutputPath(std::string_view suggested) override {
        const std::filesystem::path path = PathFromUtf8(suggested);
        const std::wstring folder = path.parent_path().native();
        // Room for a path of any length the system takes.
        std::wstring file(32768, L'\0');
        const std::wstring name = path.filename().native();
        name.copy(file.data(), std::min(name.size(), file.size() - 1));
        const std::wstring title = Wide("この分解能で保存");
        const std::wstring filter =
            Wide("MIDI ファイル (*.mid;*.midi)") + L'\0' + L"*.mid;*.midi" + L'\0' + L'\0';
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = owner_;
        dialog.lpstrFilter = filter.c_str();
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrInitialDir = folder.c_str();
        dialog.lpstrTitle = title.c_str();
        dialog.lpstrDefExt = L"mid";
        dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                       OFN_HIDEREADONLY;
        if (!GetSaveFileNameW(&dialog)) {
            return std::nullopt;
        }
        return Utf8(file.c_str());
    }

    void SetBusy(bool busy) override {
        busy_ = busy;
        SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    }

private:
    HWND owner_;
    bool& busy_;
};

} // namespace

ComparisonWindow::ComparisonWindow(HINSTANCE instance, HWND owner,
                                   window::GridComparison comparison, UINT dpi)
    : instance_(instance), owner_(owner), comparison_(std::move(comparison)), dpi_(dpi),
      font_(MakeFont(9, dpi)) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = WindowProcedure<ComparisonWindow>;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClassName;
    RegisterClassExW(&type);
    window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName,
                              Wide("分解能の比較 ― " + comparison_.fileName).c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                              Scaled(640, dpi_), Scaled(420, dpi_), owner, nullptr, instance, this);
    CreateControls();
}

ComparisonWindow::~ComparisonWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

void ComparisonWindow::CreateControls() {
    const auto child = [this](const wchar_t* type, const std::wstring& text, DWORD style, int id,
                              DWORD exStyle = 0) {
        HWND control = CreateWindowExW(
            exStyle, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        return control;
    };
    table_ = child(WC_LISTVIEWW, L"",
                   LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_VSCROLL,
                   kTableId, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(table_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                                  LVS_EX_DOUBLEBUFFER);
    const std::array<const char*, 6> headers{"分解能",           "ずれるイベント数",
                                             "ずれるノート数",   "最大のずれ (ティック)",
                                             "最大のずれ（ms）", "最初のずれ (トラック/ティック)"};
    for (std::size_t c = 0; c < headers.size(); ++c) {
        std::wstring header = Wide(headers[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.fmt = LVCFMT_RIGHT;
        column.pszText = header.data();
        ListView_InsertColumn(table_, static_cast<int>(c), &column);
    }
    int optimalRow = -1;
    for (std::size_t r = 0; r < comparison_.rows.size(); ++r) {
        const GridRow& row = comparison_.rows[r];
        const std::array<std::string, 6> cells{
            std::to_string(row.resolution),   std::to_string(row.offGrid),
            std::to_string(row.offGridNotes), std::to_string(row.maxError),
            Fixed(row.maxErrorMs, 2),         FirstOffGrid(row.first)};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::wstring text = Wide(cells[c]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = text.data();
            if (c == 0) {
                ListView_InsertItem(table_, &item);
            } else {
                ListView_SetItem(table_, &item);
            }
        }
        if (comparison_.optimal == row.resolution) {
            optimalRow = static_cast<int>(r);
        }
    }
    // Each column as wide as its widest text, header included, and the table
    // wide enough for every column, so that nothing needs a sideways scroll.
    const int padding = Scaled(16, dpi_);
    int tableWidth = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_) + Scaled(6, dpi_);
    for (std::size_t c = 0; c < headers.size(); ++c) {
        int widest = ListView_GetStringWidth(table_, Wide(headers[c]).c_str());
        for (std::size_t r = 0; r < comparison_.rows.size(); ++r) {
            wchar_t text[64] = {};
            ListView_GetItemText(table_, static_cast<int>(r), static_cast<int>(c), text, 64);
            widest = std::max(widest, ListView_GetStringWidth(table_, text));
        }
        ListView_SetColumnWidth(table_, static_cast<int>(c), widest + padding);
        tableWidth += widest + padding;
    }
    if (optimalRow >= 0) {
        ListView_SetItemState(table_, optimalRow, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }

    result_ = child(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kResultId);
    HWND saveRow =
        child(WC_BUTTONW, Wide("この分解能で保存(&S)…"), BS_PUSHBUTTON | WS_TABSTOP, kSaveRowId);
    HWND typedLabel = child(WC_STATICW, Wide("分解能を指定(&R)"), SS_RIGHT, kTypedLabelId);
    typed_ = child(WC_EDITW, L"", ES_NUMBER | ES_RIGHT | WS_TABSTOP, kTypedId, WS_EX_CLIENTEDGE);
    typedArrows_ =
        child(UPDOWN_CLASSW, L"",
              UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, kTypedArrowsId);
    HWND saveTyped = child(WC_BUTTONW, Wide("保存"), BS_PUSHBUTTON | WS_TABSTOP, kSaveTypedId);
    HWND close = child(WC_BUTTONW, Wide("閉じる"), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);

    // Laid out top to bottom: the table, the result line, the saving row, and
    // the close button at the right.
    const int margin = Scaled(8, dpi_);
    const int line = Scaled(24, dpi_);
    const int tableHeight = Scaled(300, dpi_);
    const int width = tableWidth;
    int top = margin;
    MoveWindow(table_, margin, top, width, tableHeight, FALSE);
    top += tableHeight + Scaled(6, dpi_);
    MoveWindow(result_, margin, top, width, line * 2, FALSE);
    top += line * 2 + Scaled(4, dpi_);
    const int button = Scaled(150, dpi_);
    MoveWindow(saveRow, margin, top, button, line, FALSE);
    const int field = Scaled(80, dpi_);
    const int small = Scaled(60, dpi_);
    const int right = margin + width;
    MoveWindow(saveTyped, right - small, top, small, line, FALSE);
    MoveWindow(typed_, right - small - Scaled(6, dpi_) - field, top, field, line, FALSE);
    SendMessageW(typedArrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(typed_), 0);
    SendMessageW(typedArrows_, UDM_SETRANGE32, 1, kLargestResolution);
    SendMessageW(typedArrows_, UDM_SETPOS32, 0, comparison_.optimal.value_or(1));
    MoveWindow(typedLabel, margin + button, top + Scaled(4, dpi_),
               right - small - Scaled(12, dpi_) - field - margin - button, line, FALSE);
    top += line + Scaled(8, dpi_);
    MoveWindow(close, right - Scaled(90, dpi_), top, Scaled(90, dpi_), line, FALSE);
    top += line + margin;

    RECT frame{0, 0, width + margin * 2, top};
    AdjustWindowRectExForDpi(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME,
                             dpi_);
    // Just below and right of the main window, but whole on its monitor.
    RECT owner{};
    GetWindowRect(owner_, &owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    const int left = std::max<int>(
        work.left, std::min<int>(owner.left + Scaled(24, dpi_), work.right - frameWidth));
    const int topEdge = std::max<int>(
        work.top, std::min<int>(owner.top + Scaled(24, dpi_), work.bottom - frameHeight));
    SetWindowPos(window_, nullptr, left, topEdge, frameWidth, frameHeight, SWP_NOZORDER);
    if (optimalRow >= 0) {
        ListView_EnsureVisible(table_, optimalRow, FALSE);
    }
}

void ComparisonWindow::Run() {
    EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetFocus(table_);
    MSG msg;
    while (!done_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The program is ending: the loop that ends it sees it too.
            PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 1);
            break;
        }
        if (!IsDialogMessageW(window_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The owner comes back before this window goes, so that the system
    // gives it the focus rather than another program.
    EnableWindow(owner_, TRUE);
    SetActiveWindow(owner_);
    DestroyWindow(window_);
    window_ = nullptr;
}

LRESULT ComparisonWindow::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IDOK:
            // Enter on a row saves it, as its button does; in the typed field
            // it saves the typed resolution.
            if (GetFocus() == typed_) {
                SaveAt(static_cast<std::int32_t>(SendMessageW(typedArrows_, UDM_GETPOS32, 0, 0)));
            } else {
                SaveAtSelectedRow();
            }
            return 0;
        case kSaveRowId:
            SaveAtSelectedRow();
            return 0;
        case kSaveTypedId:
            SaveAt(static_cast<std::int32_t>(SendMessageW(typedArrows_, UDM_GETPOS32, 0, 0)));
            return 0;
        case IDCANCEL:
            done_ = true;
            return 0;
        default:
            return 0;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(l);
        if (header->hwndFrom == table_ && header->code == NM_DBLCLK &&
            reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem >= 0) {
            SaveAtSelectedRow();
        }
        return 0;
    }
    case WM_SETCURSOR:
        if (busy_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        done_ = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}

void ComparisonWindow::SaveAtSelectedRow() {
    const int selected = ListView_GetNextItem(table_, -1, LVNI_SELECTED);
    if (selected < 0) {
        MessageBeep(MB_OK);
        return;
    }
    SaveAt(comparison_.rows.at(static_cast<std::size_t>(selected)).resolution);
}

void ComparisonWindow::SaveAt(std::int32_t resolution) {
    DialogQuestions questions(window_, busy_);
    const window::SaveResult result = window::SaveAtResolution(comparison_, resolution, questions);
    if (result.text.empty()) {
        return;
    }
    SetWindowTextW(result_, Wide(result.text).c_str());
    if (result.failed) {
        MessageBeep(MB_OK);
    }
}

} // namespace quorvel::win32
