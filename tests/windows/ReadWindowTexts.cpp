// Reads a running program's window from outside, as a screen reader would:
// waits for a top-level window of the given class, then prints its caption
// and each child control's id and text, one per line, as UTF-8 (a list
// box's items follow it, as ID.item or ID.selected, and a table's or an
// up-down control's size in pixels, as ID.size, a table's rows, ID.rows, and the selected one,
// ID.chosen, a check box's state, ID.state, and whether a drop-down list is shown, ID.shown), then
// the id of the control that has the focus; and whether its frame can be dragged
// larger. With
// --close it then asks the window to close, as its close box does.
//   read-window-texts.exe CLASS SECONDS [--close]
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::wstring Text(HWND window) {
    wchar_t text[4096] = {};
    wchar_t type[16] = {};
    GetClassNameW(window, type, 16);
    // An edit control's text is its contents, which GetWindowText does not
    // ask another process for: the message does.
    if (lstrcmpiW(type, L"Edit") == 0 || lstrcmpiW(type, L"ComboBox") == 0) {
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &copied);
    } else {
        GetWindowTextW(window, text, 4096);
    }
    return text;
}

void Print(const std::string& line) {
    const std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
              nullptr);
}

// Where a control stands in its window's client area, as X,Y,WxH.
std::string WhereIn(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT origin{0, 0};
    ClientToScreen(GetAncestor(child, GA_ROOT), &origin);
    return std::to_string(rect.left - origin.x) + "," + std::to_string(rect.top - origin.y) + "," +
           std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM /*unused*/) {
    wchar_t type[256] = {};
    GetClassNameW(child, type, 256);
    // Text of the window's own controls, one line each.
    std::wstring text = Text(child);
    for (wchar_t& c : text) {
        if (c == L'\n' || c == L'\r') {
            c = L' ';
        }
    }
    const std::string id = std::to_string(GetDlgCtrlID(child));
    Print(id + "\t" + Utf8(type) + "\t" + Utf8(text));
    if (std::wstring(type) == L"SysListView32") {
        RECT rect{};
        GetWindowRect(child, &rect);
        Print(id + ".size\t\t" + std::to_string(rect.right - rect.left) + "x" +
              std::to_string(rect.bottom - rect.top));
        // Its rows and the selected one (-1 for none): messages that carry
        // no pointer, which another process may send.
        DWORD_PTR rows = 0;
        DWORD_PTR selected = 0;
        SendMessageTimeoutW(child, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &rows);
        SendMessageTimeoutW(child, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED,
                            SMTO_ABORTIFHUNG, 2000, &selected);
        Print(id + ".rows\t\t" + std::to_string(rows));
        Print(id + ".chosen\t\t" + std::to_string(static_cast<int>(selected)));
        // Its columns' widths, from its left edge: where a header is to be
        // clicked.
        std::string widths;
        for (int column = 0;; ++column) {
            DWORD_PTR width = 0;
            if (!SendMessageTimeoutW(child, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0,
                                     SMTO_ABORTIFHUNG, 2000, &width) ||
                width == 0 || column > 64) {
                break;
            }
            widths += (widths.empty() ? "" : ",") + std::to_string(width);
        }
        Print(id + ".columns\t\t" + widths);
    }
    // A check box: whether it is checked and whether it takes input; a
    // drop-down list: whether it is shown.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    if (std::wstring(type) == L"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        DWORD_PTR checked = 0;
        SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &checked);
        Print(id + ".state\t\t" + (checked == BST_CHECKED ? "checked" : "unchecked") +
              (IsWindowEnabled(child) ? "" : ",disabled"));
    }
    if (std::wstring(type) == L"ComboBox") {
        Print(id + ".shown\t\t" + (IsWindowVisible(child) ? "yes" : "no"));
    }
    // A list view's header: where it stands in its window's client area.
    if (std::wstring(type) == L"SysHeader32") {
        Print(std::to_string(GetDlgCtrlID(GetParent(child))) + ".header\t\t" + WhereIn(child));
    }
    if (std::wstring(type) == L"msctls_updown32") {
        RECT rect{};
        GetWindowRect(child, &rect);
        Print(id + ".size\t\t" + std::to_string(rect.right - rect.left) + "x" +
              std::to_string(rect.bottom - rect.top));
    }
    // The strip of moves: where it stands in its window's client area, as
    // X,Y,WxH, for a picture of it to be looked at.
    if (std::wstring(type) == L"QuorvelMovesStrip") {
        Print(id + ".at\t\t" + WhereIn(child));
    }
    // A list box's items, and which is selected.
    if (std::wstring(type) == L"ListBox") {
        const auto count = SendMessageW(child, LB_GETCOUNT, 0, 0);
        const auto selected = SendMessageW(child, LB_GETCURSEL, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(
                static_cast<std::size_t>(SendMessageW(child, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<std::size_t>(
                SendMessageW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            Print(id + (i == selected ? ".selected" : ".item") + "\t\t" + Utf8(item));
        }
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const int seconds = _wtoi(argv[2]);
    const bool close = argc > 3 && std::wcscmp(argv[3], L"--close") == 0;
    HWND window = nullptr;
    for (int waited = 0; window == nullptr && waited < seconds * 10; ++waited) {
        window = FindWindowW(argv[1], nullptr);
        if (window == nullptr) {
            Sleep(100);
        }
    }
    if (window == nullptr) {
        Print("no window");
        return 1;
    }
    Print("caption\t" + Utf8(Text(window)));
    // Whether the user can make it larger by its frame.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    Print(std::string("frame\t") + ((style & WS_THICKFRAME) != 0 ? "sizable" : "fixed"));
    EnumChildWindows(window, PrintChild, 0);
    // The focus of the window's thread, asked from outside it.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) &&
        thread.hwndFocus != nullptr && IsChild(window, thread.hwndFocus)) {
        Print("focus\t" + std::to_string(GetDlgCtrlID(thread.hwndFocus)));
    }
    if (close) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return 0;
}
