#include "ComparisonWindow.h"

#include "ComparisonTexts.h"
#include "WideText.h"
#include "WindowBase.h"
#include "WindowProcedure.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
constexpr int kToleranceLabelId = 208;
constexpr int kToleranceId = 209;
constexpr int kMovesSummaryId = 210;
constexpr int kStripId = 211;
constexpr int kMovesId = 212;
constexpr int kTracksId = 213;
constexpr int kRecommendationId = 214;
constexpr int kSaveMovesId = 215;
constexpr int kMoveChoiceLabelId = 216;
constexpr int kMoveChoiceId = 217;
constexpr int kKeepDivisionId = 218;

// Pixels at 96 dots per inch, at the window's DPI.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

} // namespace

ComparisonWindow::ComparisonWindow(HINSTANCE instance, HWND owner,
                                   window::GridComparison comparison, UINT dpi)
    : instance_(instance), owner_(owner), dpi_(dpi), font_(MakeFont(9, dpi)),
      presenter_(*this, std::move(comparison)) {
    RegisterWindowClass<ComparisonWindow>(instance, kClassName);
    window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              Scaled(640, dpi_), Scaled(420, dpi_), owner, nullptr, instance, this);
    CreateControls();
    presenter_.Open();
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
    // The file's tracks, a line each, above the table: read like a label
    // that scrolls, not a stop of the Tab key, which goes from the table.
    tracks_ = child(WC_EDITW, L"",
                    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL,
                    kTracksId, WS_EX_CLIENTEDGE);
    recommendation_ = child(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kRecommendationId);
    table_ = child(WC_LISTVIEWW, L"",
                   LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_VSCROLL,
                   kTableId, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(table_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                                  LVS_EX_DOUBLEBUFFER);
    // Under the table, where the chosen row moves the file: a line, the
    // strip across the song and the list of every moved event.
    movesSummary_ = child(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kMovesSummaryId);
    strip_ = std::make_unique<MovesStrip>(instance_, window_, kStripId,
                                          [this](std::int64_t bar) { presenter_.BarChosen(bar); });
    // Rows chosen together are copied together (Ctrl+C).
    moves_ = child(WC_LISTVIEWW, L"",
                   LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_VSCROLL,
                   kMovesId, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(moves_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // Reached by its access key; not a stop of the Tab key, whose round
    // stays the table's, the list's and the saving rows'.
    saveMoves_ = child(WC_BUTTONW, Wide(window::kSaveMovesButton), BS_PUSHBUTTON, kSaveMovesId);
    result_ = child(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kResultId);
    // In the order they stand, top to bottom, left to right, which the Tab
    // key follows: the tolerance's row, then the saving row.
    toleranceLabel_ = child(WC_STATICW, Wide(window::kToleranceLabel), SS_LEFT, kToleranceLabelId);
    tolerance_ = child(WC_EDITW, L"", ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, kToleranceId,
                       WS_EX_CLIENTEDGE);
    // What a save may move, and whether it keeps the division: a row of
    // their own under the tolerance's.
    moveChoiceLabel_ =
        child(WC_STATICW, Wide(window::kMoveChoiceLabel), SS_LEFT, kMoveChoiceLabelId);
    moveChoice_ =
        child(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kMoveChoiceId);
    keepDivision_ = child(WC_BUTTONW, Wide(window::kKeepDivisionBox), BS_AUTOCHECKBOX | WS_TABSTOP,
                          kKeepDivisionId);
    saveRow_ =
        child(WC_BUTTONW, Wide(window::kSaveRowButton), BS_PUSHBUTTON | WS_TABSTOP, kSaveRowId);
    // The label just before its field, so that its access key reaches it.
    typedLabel_ = child(WC_STATICW, Wide(window::kTypedLabel), SS_RIGHT, kTypedLabelId);
    typed_ = child(WC_EDITW, L"", ES_NUMBER | ES_RIGHT | WS_TABSTOP, kTypedId, WS_EX_CLIENTEDGE);
    typedArrows_ = child(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                         kTypedArrowsId);
    saveTyped_ =
        child(WC_BUTTONW, Wide(window::kSaveTypedButton), BS_PUSHBUTTON | WS_TABSTOP, kSaveTypedId);
    close_ = child(WC_BUTTONW, Wide(window::kCloseButton), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
}

void ComparisonWindow::ShowTable(const window::ComparisonTable& table) {
    SetWindowTextW(window_, Wide(table.title).c_str());
    std::string lines;
    for (const std::string& line : table.tracks) {
        lines += (lines.empty() ? "" : "\r\n") + line;
    }
    SendMessageW(tracks_, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(tracks_, Wide(lines).c_str());
    trackLines_ = static_cast<int>(table.tracks.size());
    SetWindowTextW(recommendation_, Wide(table.recommendation).c_str());
    // A table drawn again, for a new tolerance, starts empty.
    ListView_DeleteAllItems(table_);
    while (ListView_DeleteColumn(table_, 0)) {
    }
    // A list view aligns its first column to the left whatever it is told;
    // a column put before it and removed again lets every column be right
    // aligned.
    LVCOLUMNW placeholder{};
    placeholder.mask = LVCF_WIDTH;
    ListView_InsertColumn(table_, 0, &placeholder);
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        std::wstring header = Wide(table.headers[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.fmt = LVCFMT_RIGHT;
        column.pszText = header.data();
        ListView_InsertColumn(table_, static_cast<int>(c) + 1, &column);
    }
    ListView_DeleteColumn(table_, 0);
    for (std::size_t r = 0; r < table.cells.size(); ++r) {
        for (std::size_t c = 0; c < table.cells[r].size(); ++c) {
            std::wstring text = Wide(table.cells[r][c]);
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
    }
    // Each column as wide as its widest text, header included, and the table
    // wide enough for every column, so that nothing needs a sideways scroll.
    const int padding = Scaled(16, dpi_);
    int tableWidth = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_) + Scaled(6, dpi_);
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        int widest = ListView_GetStringWidth(table_, Wide(table.headers[c]).c_str());
        for (const std::vector<std::string>& row : table.cells) {
            widest = std::max(widest, ListView_GetStringWidth(table_, Wide(row[c]).c_str()));
        }
        ListView_SetColumnWidth(table_, static_cast<int>(c), widest + padding);
        tableWidth += widest + padding;
    }
    if (table.chosenRow) {
        ListView_SetItemState(table_, static_cast<int>(*table.chosenRow),
                              LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // A file that nothing in particular holds back has nothing to choose.
    SendMessageW(moveChoice_, CB_RESETCONTENT, 0, 0);
    for (const std::string& choice : table.moveChoices) {
        SendMessageW(moveChoice_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choice).c_str()));
    }
    SendMessageW(moveChoice_, CB_SETCURSEL, table.moveChoice, 0);
    const int shown = table.moveChoices.empty() ? SW_HIDE : SW_SHOWNA;
    ShowWindow(moveChoiceLabel_, shown);
    ShowWindow(moveChoice_, shown);
    // The fields start from the table's values once; a table drawn again
    // keeps what the user typed.
    if (!opened_) {
        opened_ = true;
        SendMessageW(typedArrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(typed_), 0);
        SendMessageW(typedArrows_, UDM_SETRANGE32, table.typedMin, table.typedMax);
        SendMessageW(typedArrows_, UDM_SETPOS32, 0, table.typedDefault);
        settingTolerance_ = true;
        SetWindowTextW(tolerance_, Wide(table.tolerance).c_str());
        settingTolerance_ = false;
    }
    if (!placed_) {
        placed_ = true;
        Place(tableWidth);
    }
    if (table.chosenRow) {
        ListView_EnsureVisible(table_, static_cast<int>(*table.chosenRow), FALSE);
    }
}

// The height of what stands below the table: the result line, the
// tolerance's row, the row of what moves, the saving row and the close
// button, with their gaps.
int ComparisonWindow::BelowTable() const {
    const int line = Scaled(24, dpi_);
    return Scaled(6, dpi_) + line * 2 + Scaled(4, dpi_) + line + Scaled(4, dpi_) + line +
           Scaled(4, dpi_) + line + Scaled(8, dpi_) + line + Scaled(8, dpi_);
}

void ComparisonWindow::Place(int tableWidth) {
    // Wide enough for every column, and the table 300 px high; but never
    // larger than the work area of the monitor it opens on, where the table
    // scrolls instead. Placed once: a table drawn again (a tolerance typed)
    // neither moves nor resizes the window, which the user may resize.
    const int margin = Scaled(8, dpi_);
    const int tracksHeight = Scaled(16, dpi_) * std::clamp(trackLines_, 1, 4) + Scaled(12, dpi_);
    RECT frame{0, 0, tableWidth + margin * 2,
               margin + tracksHeight + Scaled(24, dpi_) + Scaled(300, dpi_) + BelowTable()};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
    // Just below and right of the main window, but whole on its monitor.
    RECT owner{};
    GetWindowRect(owner_, &owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int frameWidth = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int frameHeight = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    const int left = std::max<int>(
        work.left, std::min<int>(owner.left + Scaled(24, dpi_), work.right - frameWidth));
    const int topEdge = std::max<int>(
        work.top, std::min<int>(owner.top + Scaled(24, dpi_), work.bottom - frameHeight));
    SetWindowPos(window_, nullptr, left, topEdge, frameWidth, frameHeight, SWP_NOZORDER);
    LayOut();
}

void ComparisonWindow::LayOut() {
    // Top to bottom: the table, which takes the room there is, the result
    // line, the tolerance's row, the saving row, and the close button at the
    // right.
    RECT client{};
    GetClientRect(window_, &client);
    const int margin = Scaled(8, dpi_);
    const int line = Scaled(24, dpi_);
    const int width = std::max<int>(client.right - margin * 2, Scaled(200, dpi_));
    // The table and the list of moves share the room there is, the list a
    // little more: it may hold many more rows.
    // The tracks' lines above, up to four in sight.
    const int tracksHeight = Scaled(16, dpi_) * std::clamp(trackLines_, 1, 4) + Scaled(6, dpi_);
    const int room =
        std::max<int>(client.bottom - margin - BelowTable() - tracksHeight - Scaled(6, dpi_) - line,
                      Scaled(160, dpi_));
    const int stripHeight = Scaled(18, dpi_);
    const int movesHead = line + Scaled(2, dpi_) + stripHeight + Scaled(4, dpi_);
    const int tableHeight = std::max<int>((room - movesHead) * 9 / 20, Scaled(60, dpi_));
    const int listHeight =
        std::max<int>(room - movesHead - tableHeight - Scaled(6, dpi_), Scaled(40, dpi_));
    int top = margin;
    MoveWindow(tracks_, margin, top, width, tracksHeight, TRUE);
    top += tracksHeight + Scaled(6, dpi_);
    MoveWindow(recommendation_, margin, top, width, line, TRUE);
    top += line;
    MoveWindow(table_, margin, top, width, tableHeight, TRUE);
    top += tableHeight + Scaled(6, dpi_);
    const int saveMovesWidth = Scaled(130, dpi_);
    MoveWindow(movesSummary_, margin, top, std::max<int>(width - saveMovesWidth - margin, 0), line,
               TRUE);
    MoveWindow(saveMoves_, margin + width - saveMovesWidth, top, saveMovesWidth, line, TRUE);
    top += line + Scaled(2, dpi_);
    MoveWindow(strip_->Handle(), margin, top, width, stripHeight, TRUE);
    top += stripHeight + Scaled(4, dpi_);
    MoveWindow(moves_, margin, top, width, listHeight, TRUE);
    top += listHeight + Scaled(6, dpi_);
    MoveWindow(result_, margin, top, width, line * 2, TRUE);
    top += line * 2 + Scaled(4, dpi_);
    const int toleranceLabel = Scaled(150, dpi_);
    MoveWindow(toleranceLabel_, margin, top + Scaled(4, dpi_), toleranceLabel, line, TRUE);
    MoveWindow(tolerance_, margin + toleranceLabel, top, Scaled(80, dpi_), line, TRUE);
    top += line + Scaled(4, dpi_);
    // The drop-down list's height is that of the list it opens.
    const int keepWidth = Scaled(220, dpi_);
    MoveWindow(moveChoiceLabel_, margin, top + Scaled(4, dpi_), toleranceLabel, line, TRUE);
    MoveWindow(moveChoice_, margin + toleranceLabel, top,
               std::clamp<int>(width - toleranceLabel - keepWidth - margin, Scaled(120, dpi_),
                               Scaled(420, dpi_)),
               line * 4, TRUE);
    MoveWindow(keepDivision_, margin + width - keepWidth, top, keepWidth, line, TRUE);
    top += line + Scaled(4, dpi_);
    const int button = Scaled(150, dpi_);
    MoveWindow(saveRow_, margin, top, button, line, TRUE);
    const int field = Scaled(80, dpi_);
    const int small = Scaled(60, dpi_);
    const int right = margin + width;
    MoveWindow(saveTyped_, right - small, top, small, line, TRUE);
    // The arrows are placed here, not aligned to the field by the control:
    // aligned, they kept the width of 96 dots per inch at any other.
    const int fieldLeft = right - small - Scaled(6, dpi_) - field;
    const int arrows = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    MoveWindow(typed_, fieldLeft, top, field - arrows, line, TRUE);
    MoveWindow(typedArrows_, fieldLeft + field - arrows, top, arrows, line, TRUE);
    MoveWindow(typedLabel_, margin + button, top + Scaled(4, dpi_),
               std::max<int>(right - small - Scaled(12, dpi_) - field - margin - button, 0), line,
               TRUE);
    top += line + Scaled(8, dpi_);
    MoveWindow(close_, right - Scaled(90, dpi_), top, Scaled(90, dpi_), line, TRUE);
}

void ComparisonWindow::Run() {
    // The control of the main window that had the focus has it again after.
    const HWND before = GetFocus();
    EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetFocus(table_);
    MSG msg;
    bool ending = false;
    while (!done_ && !ending) {
        // The main window's folder watch is waited on too, so that its file
        // list follows its folder while this window is open.
        HANDLE watch = watch_.handle ? watch_.handle() : nullptr;
        const DWORD woke = MsgWaitForMultipleObjectsEx(watch != nullptr ? 1 : 0, &watch, INFINITE,
                                                       QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (watch != nullptr && woke == WAIT_OBJECT_0) {
            watch_.signalled();
            continue;
        }
        while (!done_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The program is ending: the loop that ends it sees it too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                ending = true;
                break;
            }
            Deliver(window_, msg);
        }
    }
    // The owner comes back before this window goes, so that the system
    // gives it the focus rather than another program.
    EnableWindow(owner_, TRUE);
    SetActiveWindow(owner_);
    DestroyWindow(window_);
    window_ = nullptr;
    if (before != nullptr && IsWindow(before) && IsChild(owner_, before)) {
        SetFocus(before);
    }
}

template <class Save> void ComparisonWindow::Saving(Save save) {
    HWND focused = GetFocus();
    save();
    if (window_ != nullptr && IsWindow(focused) && IsChild(window_, focused)) {
        SetFocus(focused);
    }
}

LRESULT ComparisonWindow::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IDOK:
            Saving([this] {
                const HWND focus = GetFocus();
                presenter_.EnterPressed(focus == typed_       ? window::EnterIn::TypedField
                                        : focus == tolerance_ ? window::EnterIn::ToleranceField
                                                              : window::EnterIn::Table);
            });
            return 0;
        case kSaveRowId:
            Saving([this] { presenter_.SaveRowRequested(); });
            return 0;
        case kSaveTypedId:
            Saving([this] { presenter_.SaveTypedRequested(); });
            return 0;
        case kSaveMovesId:
            Saving([this] { presenter_.SaveMovesRequested(); });
            // The button is no stop of the Tab key: the list, whose rows
            // were saved, has the keyboard again.
            if (GetFocus() == saveMoves_) {
                SetFocus(moves_);
            }
            return 0;
        case kToleranceId:
            if (HIWORD(w) == EN_CHANGE && !settingTolerance_) {
                std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(tolerance_)) + 1,
                                  L'\0');
                text.resize(static_cast<std::size_t>(
                    GetWindowTextW(tolerance_, text.data(), static_cast<int>(text.size()))));
                presenter_.ToleranceEdited(Utf8(text));
            }
            return 0;
        case kMoveChoiceId:
            if (HIWORD(w) == CBN_SELCHANGE) {
                const LRESULT chosen = SendMessageW(moveChoice_, CB_GETCURSEL, 0, 0);
                if (chosen >= 0) {
                    presenter_.MoveChoiceChosen(static_cast<std::size_t>(chosen));
                }
            }
            return 0;
        case kKeepDivisionId:
            if (HIWORD(w) == BN_CLICKED) {
                presenter_.KeepDivisionChanged(SendMessageW(keepDivision_, BM_GETCHECK, 0, 0) ==
                                               BST_CHECKED);
            }
            return 0;
        case IDCANCEL: // Escape, or the close button
            presenter_.TableKeyPressed(window::TableKey::Escape);
            return 0;
        default:
            return 0;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(l);
        if (header->hwndFrom == table_ && header->code == NM_DBLCLK &&
            reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem >= 0) {
            Saving([this] { presenter_.SaveRowRequested(); });
        }
        if (header->hwndFrom == table_ && header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(l);
            if ((change->uNewState & LVIS_SELECTED) != 0 &&
                (change->uOldState & LVIS_SELECTED) == 0) {
                presenter_.RowChosen();
            }
        }
        if (header->hwndFrom == moves_ && header->code == LVN_GETDISPINFOW) {
            FillMoveCell(*reinterpret_cast<NMLVDISPINFOW*>(l));
        }
        if (header->hwndFrom == moves_ && header->code == LVN_COLUMNCLICK) {
            presenter_.MovesHeaderClicked(
                static_cast<std::size_t>(reinterpret_cast<const NMLISTVIEW*>(l)->iSubItem));
        }
        if (header->hwndFrom == moves_ && header->code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) {
            CopyMoves();
        }
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A label's access key moves the focus through this message, which
        // only a dialog's own procedure answers: the field after the label
        // takes the focus, its text chosen, as in a dialog.
        HWND next = LOWORD(l) != 0 ? reinterpret_cast<HWND>(w)
                                   : GetNextDlgTabItem(window_, GetFocus(), w != 0);
        if (next != nullptr) {
            SetFocus(next);
            if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
                SendMessageW(next, EM_SETSEL, 0, -1);
            }
        }
        return 0;
    }
    case WM_SIZE:
        if (placed_) {
            LayOut();
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // Small enough for any screen, large enough for its buttons.
        auto* limits = reinterpret_cast<MINMAXINFO*>(l);
        limits->ptMinTrackSize = {Scaled(480, dpi_), Scaled(260, dpi_) + BelowTable()};
        return 0;
    }
    case WM_SETCURSOR:
        if (busy_.Show()) {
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

std::optional<std::size_t> ComparisonWindow::SelectedRow() const {
    const int selected = ListView_GetNextItem(table_, -1, LVNI_SELECTED);
    if (selected < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selected);
}

std::optional<std::int64_t> ComparisonWindow::TypedResolution() const {
    BOOL failed = FALSE;
    const LRESULT value =
        SendMessageW(typedArrows_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
    if (failed) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(static_cast<int>(value));
}

void ComparisonWindow::ShowSaveResult(std::string_view text, bool /*failed*/) {
    SetWindowTextW(result_, Wide(text).c_str());
}

void ComparisonWindow::Beep() { MessageBeep(MB_OK); }

namespace {

// A question with its buttons, by their ids; IDCANCEL when the user closed it.
int AskWithButtons(HWND owner, std::string_view title, std::string_view question,
                   std::span<const std::pair<int, std::string_view>> choices, int byDefault) {
    const std::wstring caption = Wide(title);
    const std::wstring content = Wide(question);
    std::vector<std::wstring> labels;
    for (const auto& choice : choices) {
        labels.push_back(Wide(choice.second));
    }
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        buttons.push_back({choices[i].first, labels[i].c_str()});
    }
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = byDefault;
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
        return IDCANCEL;
    }
    return pressed;
}

// The system's save dialog, starting in folder with name filled in, for
// files of one kind; it asks itself before replacing a file.
std::optional<std::string> AskSavePath(HWND owner, const std::filesystem::path& folder,
                                       const std::filesystem::path& name, std::string_view title,
                                       const std::string& kind, const wchar_t* pattern,
                                       const wchar_t* extension) {
    const std::wstring start = folder.native();
    // Room for a path of any length the system takes.
    std::wstring file(32768, L'\0');
    const std::wstring named = name.native();
    named.copy(file.data(), std::min(named.size(), file.size() - 1));
    const std::wstring caption = Wide(title);
    const std::wstring filter = Wide(kind) + L'\0' + pattern + L'\0' + L'\0';
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.c_str();
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = extension;
    dialog.Flags =
        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&dialog)) {
        return std::nullopt;
    }
    return Utf8(file.c_str());
}

// The save dialog faults when it starts in a folder whose path reaches
// MAX_PATH, and cannot open one.
bool TooDeepForTheDialog(const std::filesystem::path& folder) {
    return folder.native().size() >= MAX_PATH - 12;
}

} // namespace

window::Reply ComparisonWindow::ConfirmRounding(std::string_view question) {
    constexpr int kSaveId = 100;
    const std::array<std::pair<int, std::string_view>, 2> choices{
        {{kSaveId, window::kRoundingConfirm}, {IDCANCEL, window::kRoundingCancel}}};
    // Moving events is the step to think twice about: Enter keeps the file.
    return AskWithButtons(window_, window::kRoundingTitle, question, choices, IDCANCEL) == kSaveId
               ? window::Reply::Yes
               : window::Reply::No;
}

void ComparisonWindow::ShowKeepDivision(bool offered, bool checked) {
    EnableWindow(keepDivision_, offered ? TRUE : FALSE);
    SendMessageW(keepDivision_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ComparisonWindow::SelectRow(std::size_t row) {
    ListView_SetItemState(table_, static_cast<int>(row), LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(table_, static_cast<int>(row), FALSE);
    SetFocus(table_);
}

void ComparisonWindow::Close() { done_ = true; }

std::optional<std::string> ComparisonWindow::AskOutputPath(std::string_view suggested) {
    const std::filesystem::path path = PathFromUtf8(suggested);
    std::filesystem::path start = path.parent_path();
    if (TooDeepForTheDialog(start)) {
        // The user asked to save; beside the input is where, unless that
        // would replace a file, which they are then asked to choose.
        constexpr int kBesideId = 100;
        constexpr int kElsewhereId = 101;
        std::error_code error;
        const bool replaces = std::filesystem::exists(SystemPath(path), error);
        const std::array<std::pair<int, std::string_view>, 3> choices{
            {{kBesideId, window::kSaveBesideButton},
             {kElsewhereId, window::kSaveElsewhereButton},
             {IDCANCEL, window::kRoundingCancel}}};
        const int pressed =
            AskWithButtons(window_, window::kSaveDialogTitle,
                           window::SaveBesideQuestion(Utf8FromPath(path.filename()), replaces),
                           choices, replaces ? kElsewhereId : kBesideId);
        if (pressed == kBesideId) {
            return std::string(suggested);
        }
        if (pressed != kElsewhereId) {
            return std::nullopt;
        }
        // In the deepest folder above that the dialog can open.
        while (TooDeepForTheDialog(start) && start.has_relative_path()) {
            start = start.parent_path();
        }
    }
    return AskSavePath(window_, start, path.filename(), window::kSaveDialogTitle,
                       std::string(window::kMidiFilesFilter) + " (*.mid;*.midi)", L"*.mid;*.midi",
                       L"mid");
}

std::optional<std::string> ComparisonWindow::AskListPath(std::string_view suggested) {
    const std::filesystem::path path = PathFromUtf8(suggested);
    std::filesystem::path start = path.parent_path();
    while (TooDeepForTheDialog(start) && start.has_relative_path()) {
        start = start.parent_path();
    }
    return AskSavePath(window_, start, path.filename(), window::kSaveListDialogTitle,
                       std::string(window::kCsvFilesFilter) + " (*.csv)", L"*.csv", L"csv");
}

void ComparisonWindow::CopyMoves() {
    std::vector<std::size_t> rows;
    for (int row = ListView_GetNextItem(moves_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(moves_, row, LVNI_SELECTED)) {
        rows.push_back(static_cast<std::size_t>(row));
    }
    const std::string tsv = presenter_.CopyMoves(rows);
    if (tsv.empty()) {
        return; // the presenter beeped
    }
    // The clipboard's text ends its lines as Windows does.
    std::string crlf;
    for (const char c : tsv) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const std::wstring text = Wide(crlf);
    if (!OpenClipboard(window_)) {
        return;
    }
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
        if (void* into = GlobalLock(memory); into != nullptr) {
            std::memcpy(into, text.c_str(), bytes);
            GlobalUnlock(memory);
            if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
                GlobalFree(memory);
            }
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void ComparisonWindow::SetBusy(bool busy) { busy_.Set(busy); }

void ComparisonWindow::ShowMoves(const window::MovesList& list) {
    SetWindowTextW(movesSummary_, Wide(list.summary).c_str());
    strip_->Show(list);
    if (!movesColumns_) {
        movesColumns_ = true;
        for (std::size_t c = 0; c < list.headers.size(); ++c) {
            std::wstring header = Wide(list.headers[c]);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
            // Words to the left, figures to the right. The first column of
            // a list view is always to the left.
            column.fmt = list.wordColumns[c] ? LVCFMT_LEFT : LVCFMT_RIGHT;
            column.cx = ListView_GetStringWidth(table_, header.c_str()) + Scaled(16, dpi_);
            column.pszText = header.data();
            ListView_InsertColumn(moves_, static_cast<int>(c), &column);
        }
    }
    // The column the list is sorted by has the header's arrow.
    HWND header = ListView_GetHeader(moves_);
    for (std::size_t c = 0; c < list.headers.size(); ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, static_cast<int>(c), &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (list.sortColumn == c) {
            item.fmt |= list.descending ? HDF_SORTDOWN : HDF_SORTUP;
        }
        Header_SetItem(header, static_cast<int>(c), &item);
    }
    cachedMove_ = static_cast<std::size_t>(-1);
    ListView_SetItemState(moves_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(moves_, static_cast<int>(std::min<std::size_t>(list.count, INT_MAX)),
                            0);
    // Another row's list starts at its first move, wherever a jump on the
    // strip had taken the last one.
    if (list.count > 0) {
        ListView_EnsureVisible(moves_, 0, FALSE);
    }
    // Wide enough for the first rows, not measured over all of them.
    const std::size_t sample = std::min<std::size_t>(list.count, 50);
    for (std::size_t c = 0; c < list.headers.size(); ++c) {
        int widest = ListView_GetStringWidth(moves_, Wide(list.headers[c]).c_str());
        for (std::size_t r = 0; r < sample; ++r) {
            const std::vector<std::string> cells = presenter_.MoveCells(r);
            if (c < cells.size()) {
                widest = std::max(widest, ListView_GetStringWidth(moves_, Wide(cells[c]).c_str()));
            }
        }
        ListView_SetColumnWidth(moves_, static_cast<int>(c), widest + Scaled(16, dpi_));
    }
    InvalidateRect(moves_, nullptr, TRUE);
}

void ComparisonWindow::ScrollMovesTo(std::size_t index) {
    const int row = static_cast<int>(index);
    ListView_SetItemState(moves_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(moves_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // At the top, so that the bar's other moves follow below it.
    const int top = ListView_GetTopIndex(moves_);
    RECT item{};
    if (ListView_GetItemRect(moves_, top, &item, LVIR_BOUNDS)) {
        ListView_Scroll(moves_, 0, (row - top) * (item.bottom - item.top));
    }
    ListView_EnsureVisible(moves_, row, FALSE);
}

void ComparisonWindow::FillMoveCell(NMLVDISPINFOW& asked) {
    if ((asked.item.mask & LVIF_TEXT) == 0 || asked.item.pszText == nullptr ||
        asked.item.cchTextMax <= 0) {
        return;
    }
    const auto row = static_cast<std::size_t>(asked.item.iItem);
    if (row != cachedMove_) {
        cachedCells_ = presenter_.MoveCells(row);
        cachedMove_ = row;
    }
    const auto column = static_cast<std::size_t>(asked.item.iSubItem);
    const std::wstring text = column < cachedCells_.size() ? Wide(cachedCells_[column]) : L"";
    const std::size_t count =
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(asked.item.cchTextMax) - 1);
    text.copy(asked.item.pszText, count);
    asked.item.pszText[count] = L'\0';
}

window::BusyEnd ComparisonWindow::RunBusy(const std::function<void()>& work) {
    if (!IsWindowVisible(window_)) {
        // Before the window shows (its first list is found as it opens),
        // there is nothing of it to repaint.
        busy_.Set(true);
        const window::BusyEnd end = window::RunCaught(work);
        busy_.Set(false);
        return end;
    }
    // The window repaints and takes no input until the work is done: it is
    // disabled, and its messages are delivered while a thread of its own
    // does the work. The control that had the focus has it again after:
    // choosing a row with the arrow keys goes on from the same row.
    const HWND focused = GetFocus();
    busy_.Set(true);
    EnableWindow(window_, FALSE);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr failure;
    bool ran = false;
    window::BusyEnd end = window::BusyEnd::Done;
    if (done != nullptr) {
        try {
            std::thread worker = window::StartBusyWork(work, failure, [done] { SetEvent(done); });
            std::optional<int> quit;
            while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) !=
                   WAIT_OBJECT_0) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    if (msg.message == WM_QUIT) {
                        quit = static_cast<int>(msg.wParam);
                        continue;
                    }
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            worker.join();
            ran = true;
            end = window::EndOf(failure);
            if (quit) {
                // For the loop that ends the program, once the save is over.
                PostQuitMessage(*quit);
            }
        } catch (const std::system_error&) {
        }
        CloseHandle(done);
    }
    if (!ran) {
        end = window::RunCaught(work); // no thread to be had: here, as before
    }
    EnableWindow(window_, TRUE);
    if (focused != nullptr && IsWindow(focused) && IsChild(window_, focused)) {
        SetFocus(focused);
    }
    busy_.Set(false);
    return end;
}

} // namespace quorvel::win32
