/*
 * Builds the main window from the platform's own controls and connects them to a presenter: user
 * actions arrive as messages in Handle, go through OnCommand or OnNotify to a presenter request,
 * and the view methods put text, folders and files back into the controls. The list controls hold
 * only display text. The vectors filled beside them (driveRoots_, folderPaths_, fileNames_) turn a
 * control's index into a root, path or name, so a list and its vector must be refilled together
 * and in the same order. Controls are created first and laid out afterwards, and the layout runs
 * again when the DPI changes. A change notification on the shown folder keeps the file list
 * current, also while the modal comparison is open.
 */
#include "MainWindow.h"

#include "ComparisonWindow.h"
#include "DisplayTexts.h"
#include "FileNameElision.h"
#include "FolderContents.h"
#include "FolderIcons.h"
#include "WideText.h"
#include "WindowBase.h"
#include "WindowLayout.h"
#include "WindowProcedure.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelWindow";
// There is no sizing frame and no maximise box, so the user can't resize the window; LayOut need
// only run at the start and after a change of DPI.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Lets files be dropped on the window; they arrive as WM_DROPFILES.
constexpr DWORD kExStyle = WS_EX_ACCEPTFILES;

// A drive as the drive list shows it: its letter, and its label in brackets.
std::wstring DriveText(const std::wstring& root) {
    // A root such as "C:\" is cut to "C:"; with the label DATA the result is "C: [DATA]". A drive
    // that has no label, or whose volume can't be read, shows its letter alone.
    std::wstring text = root.substr(0, 2);
    wchar_t label[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                              0) &&
        label[0] != L'\0') {
        text += L" [";
        text += label;
        text += L"]";
    }
    return text;
}

// The entry a list control's index names; empty for none (-1).
std::string Entry(const std::vector<std::string>& entries, LRESULT index) {
    return index >= 0 && static_cast<std::size_t>(index) < entries.size()
               ? entries[static_cast<std::size_t>(index)]
               : std::string();
}

// The length test comes first because the comparison reads root.size() characters of path. Case is
// ignored: "c:\music\" against the root "C:\" compares three characters and matches.
bool StartsWithFolder(const std::wstring& path, const std::wstring& root) {
    return path.size() >= root.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(root.size()), root.c_str(),
                                static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

// The order matters: the controls need window_ as their parent, LayOut needs the controls and the
// window's DPI, and the presenter opens only when there are controls to show its first folder in.
MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
    RegisterWindowClass<MainWindow>(instance, kClassName, LoadIconW(instance, MAKEINTRESOURCEW(1)));

    // The window stands where the layout puts it, on the monitor there, and
    // at that monitor's scale.
    const POINT corner{window::kClientArea.left / window::kTwipsPerPixel,
                       window::kClientArea.top / window::kTwipsPerPixel};
    HMONITOR monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO area{};
    area.cbSize = sizeof area;
    GetMonitorInfoW(monitor, &area);
    dpi_ = GetDpiForSystem();
    RECT frame{0, 0, Pixels(window::kClientArea.width, dpi_),
               Pixels(window::kClientArea.height, dpi_)};
    // Grows the client size by the caption and borders. The left and top edges become negative, so
    // the outer size is the difference of the edges: 400 wide with borders of 8 gives -8 to 408,
    // hence 416.
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
    window_ = CreateWindowExW(kExStyle, kClassName, Wide(window::kCaption).c_str(), kStyle,
                              area.rcMonitor.left + Pixels(window::kClientArea.left, dpi_),
                              area.rcMonitor.top + Pixels(window::kClientArea.top, dpi_),
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, this);
    // The system's DPI served to size the frame before there was a window to ask; from here on the
    // window's own DPI decides fonts and places.
    dpi_ = GetDpiForWindow(window_);
    // Ctrl+G opens the comparison, as the optimal line's menu does.
    ACCEL compare{FVIRTKEY | FCONTROL, static_cast<WORD>(window::kCompareKey),
                  static_cast<WORD>(kCompareMenuId)};
    // The key arrives as WM_COMMAND with the same id as the context menu's entry, so one case in
    // OnCommand serves both.
    keys_ = CreateAcceleratorTableW(&compare, 1);
    CreateControls();
    LayOut();
    presenter_.Open();
    SetFocus(drive1_);
}

MainWindow::~MainWindow() {
    if (keys_ != nullptr) {
        DestroyAcceleratorTable(keys_);
    }
    if (watch_ != nullptr) {
        FindCloseChangeNotification(watch_);
    }
    // WM_DESTROY sets window_ to null, so a window the user has already closed is not destroyed a
    // second time.
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    // Comes after the window is gone: the list view shares these icons and does not free them
    // itself, so they must last as long as it does.
    if (folderIcons_ != nullptr) {
        ImageList_Destroy(folderIcons_);
    }
}

void MainWindow::CreateControls() {
    // Controls start with no size or place, which LayOut gives them. For a child window the menu
    // argument carries the control's id, the one WM_COMMAND reports.
    const auto child = [this](const wchar_t* type, const wchar_t* text, DWORD style, int id,
                              DWORD exStyle = 0) {
        return CreateWindowExW(exStyle, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                               window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               instance_, nullptr);
    };
    // Created in the tab order: Tab follows the order of creation.
    drive1_ = child(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kDrive1Id);
    dir1_ = child(WC_LISTVIEWW, L"",
                  LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                      LVS_SHAREIMAGELISTS | WS_TABSTOP | WS_VSCROLL,
                  kDir1Id, WS_EX_CLIENTEDGE);
    // LBS_NOTIFY is what makes the list send its double-clicks. LBS_NOINTEGRALHEIGHT keeps the
    // height the layout gives instead of rounding it down to whole lines.
    file1_ = child(WC_LISTBOXW, L"",
                   LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                   kFile1Id, WS_EX_CLIENTEDGE);
    command1_ = child(WC_BUTTONW, Wide(window::kCheckButtonText).c_str(),
                      BS_DEFPUSHBUTTON | WS_TABSTOP, kCommand1Id);
    command2_ = child(WC_BUTTONW, Wide(window::kVersionButtonText).c_str(),
                      BS_PUSHBUTTON | WS_TABSTOP, kCommand2Id);
    const std::array<std::string_view, 4> texts{kFileNameLabel, kResolutionLabel,
                                                kOptimalResolutionLabel, ""};
    for (std::size_t i = 0; i < label1_.size(); ++i) {
        // SS_NOTIFY lets a label receive the mouse, which the double-click on the optimal line
        // needs; SS_NOPREFIX shows an ampersand in a file name as it is. The ids run on from
        // kLabel1Id, so a line's number can be added to it to get its id.
        label1_[i] = child(WC_STATICW, Wide(texts[i]).c_str(), SS_CENTER | SS_NOPREFIX | SS_NOTIFY,
                           kLabel1Id + static_cast<int>(i));
    }
    // The full line is kept apart from the label's text, which may be shortened, so that it can be
    // shortened afresh for another width.
    fileNameLine_ = std::string(kFileNameLabel);

    ListView_SetExtendedListViewStyle(dir1_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // A report view shows its items in columns, so it needs one even with the header hidden.
    // LayOut sets its width.
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(dir1_, 0, &column);

    tips_ = CreateTips(instance_, window_);
    // Both lines get an empty tip here, so later calls only have to change its text.
    for (HWND line : {label1_[kFileNameLine], label1_[kOptimalResolutionLine]}) {
        win32::SetTip(tips_, window_, line, L"", true);
    }
    FillDrives();
}

// Reads dpi_, which must be up to date before the call. It can be run repeatedly: fonts, places
// and icons are all made anew for that DPI.
void MainWindow::LayOut() {
    windowFont_.Reset(MakeFont(window::kWindowPointSize, dpi_));
    listFont_.Reset(MakeFont(window::kListPointSize, dpi_));
    const struct {
        HWND control;
        window::Twips place;
        HFONT font;
    } controls[] = {
        {drive1_, window::kDrive1, listFont_.Get()},
        {dir1_, window::kDir1, listFont_.Get()},
        {file1_, window::kFile1, listFont_.Get()},
        {command1_, window::kCommand1, windowFont_.Get()},
        {command2_, window::kCommand2, windowFont_.Get()},
        {label1_[0], window::kLabel1[0], windowFont_.Get()},
        {label1_[1], window::kLabel1[1], windowFont_.Get()},
        {label1_[2], window::kLabel1[2], windowFont_.Get()},
        {label1_[3], window::kLabel1[3], windowFont_.Get()},
    };
    for (const auto& c : controls) {
        SendMessageW(c.control, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), TRUE);
        const RECT place = PixelRect(c.place, dpi_);
        // A combo box's height is its list's when dropped down.
        const int height =
            c.control == drive1_ ? Pixels(window::kDir1.height, dpi_) : place.bottom - place.top;
        MoveWindow(c.control, place.left, place.top, place.right - place.left, height, TRUE);
    }
    // Setting a width lets long tips wrap instead of running on in one line; 9000 twips are 600
    // pixels at 96 DPI.
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Pixels(9000, dpi_));
    // The list view is handed the new icons before the old ones go; it
    // shares them (LVS_SHAREIMAGELISTS), and the window destroys them.
    HIMAGELIST previous = folderIcons_;
    folderIcons_ = FolderIcons(dpi_);
    ListView_SetImageList(dir1_, folderIcons_, LVSIL_SMALL);
    if (previous != nullptr) {
        ImageList_Destroy(previous);
    }
    RECT list{};
    GetClientRect(dir1_, &list);
    ListView_SetColumnWidth(dir1_, 0, list.right - list.left);
    // The label's width and font have just changed, so where the file name is cut has to be worked
    // out again.
    ShowFileNameLine();
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
        return 0;
    case WM_NOTIFY:
        OnNotify(*reinterpret_cast<const NMHDR*>(l));
        return 0;
    // Tells the dialog keyboard handling which button Enter presses. Enter therefore arrives as
    // kCommand1Id even from the folder list, which is why OnCommand looks at the focus.
    case DM_GETDEFID:
        return MAKELRESULT(kCommand1Id, DC_HASDEFID);
    case WM_CONTEXTMENU:
        ShowContextMenu(reinterpret_cast<HWND>(w), {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        return 0;
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(w);
        // Only the first dropped file is taken. The first call gives the length without the
        // terminator, so a path of 12 characters gets a buffer of 13 and is then cut back to the
        // 12 copied. The path is copied out before DragFinish frees the drop.
        std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
        DragFinish(drop);
        presenter_.FileDropped(Utf8(path));
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog box does: the control that had the focus when another
        // window (a box, the comparison, another program) took it has it
        // again when this one is active again.
        if (LOWORD(w) == WA_INACTIVE) {
            const HWND focused = GetFocus();
            // The window is not its own child, so a focus resting on the window itself does not
            // overwrite the last control remembered.
            if (focused != nullptr && IsChild(window_, focused)) {
                lastFocus_ = focused;
            }
        }
        // Goes on to the default handling, which on activation sets the focus to the window
        // itself; that brings the WM_SETFOCUS below, where it is passed to a control.
        break;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ != nullptr && IsWindow(lastFocus_) ? lastFocus_ : drive1_);
        return 0;
    case WM_SETCURSOR:
        if (busy_.Show()) {
            // TRUE ends the handling here; otherwise the default would put the ordinary cursor
            // back over the busy one.
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the same layout at its DPI.
        dpi_ = HIWORD(w);
        const auto* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        LayOut();
        return 0;
    }
    case WM_CLOSE:
        // The presenter may refuse, and then the window stays open.
        if (presenter_.CloseRequested()) {
            DestroyWindow(window_);
        }
        return 0;
    case WM_DESTROY:
        // Cleared so that neither Close nor the destructor destroys the window again.
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// Empty while the program goes on. A value is the exit code of a quit message taken from the
// queue, which the caller must act on or pass on.
std::optional<int> MainWindow::DeliverPending() { return win32::DeliverPending(window_, keys_); }

void MainWindow::OnCommand(int id, int code, HWND /*control*/) {
    switch (id) {
    case kCommand1Id:
        // Enter on the folder list opens its folder, as a double-click does;
        // anywhere else it presses the default button.
        if (GetFocus() == dir1_) {
            const int focused = ListView_GetNextItem(dir1_, -1, LVNI_FOCUSED);
            if (focused >= 0) {
                presenter_.FolderChosen(folderPaths_.at(static_cast<std::size_t>(focused)));
            }
            return;
        }
        presenter_.CheckRequested();
        return;
    case kCommand2Id:
        presenter_.VersionRequested();
        return;
    case kDrive1Id:
        // Only a choice by the user sends this. Setting the selection from the program, as
        // ShowDriveOf does, sends nothing, so the two can't set each other off.
        if (code == CBN_SELCHANGE) {
            presenter_.DriveChosen();
        }
        return;
    case kFile1Id:
        if (code == LBN_DBLCLK) {
            presenter_.CheckRequested();
        }
        return;
    case kLabel1Id + static_cast<int>(kOptimalResolutionLine):
        if (code == STN_DBLCLK) {
            presenter_.ComparisonRequested();
        }
        return;
    // Reached from both the menu and Ctrl+G. comparisonOffered_ only greys the menu entry, so the
    // request gets to the presenter by key or double-click whatever that flag says.
    case kCompareMenuId:
        presenter_.ComparisonRequested();
        return;
    default:
        // Escape (IDCANCEL): this window closes only when the user closes it.
        return;
    }
}

void MainWindow::OnNotify(const NMHDR& header) {
    if (header.hwndFrom == dir1_ && header.code == LVN_ITEMACTIVATE) {
        // The header is the first member of the larger structure, and the cast holds for this
        // notification code only. The item is -1 when the activation hit no row.
        const auto& activated = reinterpret_cast<const NMITEMACTIVATE&>(header);
        if (activated.iItem >= 0) {
            presenter_.FolderChosen(folderPaths_.at(static_cast<std::size_t>(activated.iItem)));
        }
    }
}

void MainWindow::ShowContextMenu(HWND control, POINT at) {
    if (control != label1_[kOptimalResolutionLine]) {
        return;
    }
    // Both coordinates are -1 when the menu is asked for from the keyboard; it then opens at the
    // label's lower left corner.
    if (at.x == -1 && at.y == -1) {
        RECT place{};
        GetWindowRect(control, &place);
        at = {place.left, place.bottom};
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (comparisonOffered_ ? MF_ENABLED : MF_GRAYED), kCompareMenuId,
                (Wide(window::kCompareActionText) + L"\t" + Wide(window::kCompareKeyText)).c_str());
    // The chosen entry comes back to this window as WM_COMMAND, not as a result here, so the menu
    // can be destroyed straight away.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_,
                   nullptr);
    DestroyMenu(menu);
}

void MainWindow::FillDrives() {
    // The system returns the roots one after another, each ended by a null, with one more null at
    // the end. For C: and D: the first call asks for 9 characters and the second reports 8; the
    // loop then reads roots at 0 and 4 and stops at 8.
    std::wstring roots(GetLogicalDriveStringsW(0, nullptr) + 1, L'\0');
    roots.resize(GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data()));
    driveRoots_.clear();
    SendMessageW(drive1_, CB_RESETCONTENT, 0, 0);
    for (std::size_t at = 0; at < roots.size();) {
        const std::wstring root(roots.c_str() + at);
        at += root.size() + 1;
        if (root.empty()) {
            break;
        }
        // The combo box does not sort, so an entry's index is also its root's index in
        // driveRoots_.
        driveRoots_.push_back(Utf8(root));
        SendMessageW(drive1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DriveText(root).c_str()));
    }
}

std::string MainWindow::ChosenDrive() const {
    return Entry(driveRoots_, SendMessageW(drive1_, CB_GETCURSEL, 0, 0));
}

void MainWindow::ShowDriveOf(const std::string& folder) {
    const std::wstring path = Wide(folder);
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < driveRoots_.size(); ++i) {
        const std::wstring root = Wide(driveRoots_[i]);
        // The added backslash lets a folder given as "C:" match the root "C:\". Of several roots
        // that match, the longest wins.
        if (StartsWithFolder(path + L"\\", root) && root.size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = root.size();
        }
    }
    // With no matching root, best is still -1, which clears the selection.
    SendMessageW(drive1_, CB_SETCURSEL, static_cast<WPARAM>(best), 0);
}

void MainWindow::ShowFolder(const std::string& folder) {
    folder_ = folder;
    folderPaths_.clear();
    // Drawing is held back while the rows are replaced, to avoid flicker; it must be turned on
    // again and the list invalidated below.
    SendMessageW(dir1_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(dir1_);
    int current = 0;
    for (const window::FolderLine& line : window::FolderLines(folder)) {
        std::wstring name = Wide(line.name);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
        item.iItem = static_cast<int>(folderPaths_.size());
        item.pszText = name.data();
        // The indexes follow the order in FolderIcons: 0 is closed, 1 is open.
        item.iImage = line.open ? 1 : 0;
        item.iIndent = line.depth;
        ListView_InsertItem(dir1_, &item);
        // Of several open lines the last one is selected; with none, the first row is.
        if (line.open) {
            current = item.iItem;
        }
        folderPaths_.push_back(line.path);
    }
    ListView_SetItemState(dir1_, current, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    ListView_EnsureVisible(dir1_, current, FALSE);
    SendMessageW(dir1_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(dir1_, nullptr, TRUE);
    // Told last, when folder_, the rows and their paths agree, since the presenter may ask for
    // them in return.
    presenter_.FolderChanged();
}

std::string MainWindow::SelectedFile() const {
    return Entry(fileNames_, SendMessageW(file1_, LB_GETCURSEL, 0, 0));
}

void MainWindow::ShowFilesOf(const std::string& folder) {
    fileFolder_ = folder;
    FillFiles();
    SendMessageW(file1_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // The list follows its folder while it shows it.
    if (watch_ != nullptr) {
        FindCloseChangeNotification(watch_);
    }
    // Watches this folder without its subfolders, and only for names: files created, renamed or
    // deleted signal it, while a change to a file's contents does not.
    watch_ = FindFirstChangeNotificationW(SystemPath(PathFromUtf8(folder)).c_str(), FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME);
    // A failure is reported by a value that isn't null. Turning it into null lets the other
    // methods test for null alone; the list is still shown, it just doesn't follow the folder.
    if (watch_ == INVALID_HANDLE_VALUE) {
        watch_ = nullptr;
    }
}

void MainWindow::FillFiles() {
    fileNames_ = window::MidiFileNames(fileFolder_);
    SendMessageW(file1_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(file1_, LB_RESETCONTENT, 0, 0);
    // As wide as its widest name, so that a long name can be scrolled to,
    // as the Qt window's list can.
    HDC context = GetDC(file1_);
    // A fresh device context has the system's default font, so the list's own must be selected for
    // the widths to fit. The previous one is put back before the context is released.
    const HGDIOBJ previous = SelectObject(context, listFont_.Get());
    LONG widest = 0;
    for (const std::string& name : fileNames_) {
        const std::wstring wide = Wide(name);
        SendMessageW(file1_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(context, previous);
    ReleaseDC(file1_, context);
    // A list box does not work out its scrolling width itself. The 90 twips are a margin: at 96
    // DPI a widest name of 240 pixels gives 246.
    SendMessageW(file1_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + Pixels(90, dpi_)), 0);
    SendMessageW(file1_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(file1_, nullptr, TRUE);
}

void MainWindow::FolderWatchSignalled() {
    // Watching again before the folder is listed: a change made while it is
    // listed then signals once more instead of being lost, and a watch the
    // system let go is made anew rather than given up.
    if (watch_ != nullptr && !FindNextChangeNotification(watch_)) {
        FindCloseChangeNotification(watch_);
        watch_ = FindFirstChangeNotificationW(SystemPath(PathFromUtf8(fileFolder_)).c_str(), FALSE,
                                              FILE_NOTIFY_CHANGE_FILE_NAME);
        if (watch_ == INVALID_HANDLE_VALUE) {
            watch_ = nullptr;
        }
    }
    // Files saved into the folder or deleted from it by other programs
    // appear and vanish; the selection stays on its file while it is there.
    const std::string selected = SelectedFile();
    const auto top = SendMessageW(file1_, LB_GETTOPINDEX, 0, 0);
    FillFiles();
    // Restored before the file is selected: selecting scrolls only if the file would be out of
    // view, so the list moves as little as possible.
    SendMessageW(file1_, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    if (!selected.empty()) {
        SelectFile(selected);
    }
}

// The name must match exactly, case included. If it isn't in the list the selection is left alone
// and the result is false.
bool MainWindow::SelectFile(const std::string& name) {
    const auto found = std::find(fileNames_.begin(), fileNames_.end(), name);
    if (found == fileNames_.end()) {
        return false;
    }
    SendMessageW(file1_, LB_SETCURSEL, static_cast<WPARAM>(found - fileNames_.begin()), 0);
    return true;
}

void MainWindow::SetLine(int line, std::string_view text) {
    if (line == kFileNameLine) {
        fileNameLine_ = std::string(text);
        ShowFileNameLine();
        // Painted now: the file is read next, which can take seconds.
        UpdateWindow(label1_[kFileNameLine]);
        return;
    }
    SetWindowTextW(label1_.at(static_cast<std::size_t>(line)), Wide(text).c_str());
}

void MainWindow::ShowFileNameLine() {
    HWND label = label1_[kFileNameLine];
    RECT place{};
    GetClientRect(label, &place);
    HDC context = GetDC(label);
    const HGDIOBJ previous = SelectObject(context, windowFont_.Get());
    // The width is measured through the device context with the label's font selected, so the
    // context must not be released until this call is done.
    const std::string shown = window::ElideFileNameLine(
        fileNameLine_,
        [context](std::string_view text) {
            const std::wstring wide = Wide(text);
            SIZE size{};
            GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size);
            return static_cast<int>(size.cx);
        },
        place.right - place.left);
    SelectObject(context, previous);
    ReleaseDC(label, context);
    SetWindowTextW(label, Wide(shown).c_str());
    SetTip(label, Wide(fileNameTip_));
}

void MainWindow::ShowFileNameTip(std::string_view path) {
    fileNameTip_ = std::string(path);
    SetTip(label1_[kFileNameLine], Wide(fileNameTip_));
}

void MainWindow::SetTip(HWND control, const std::wstring& tip) {
    win32::SetTip(tips_, window_, control, tip, false);
}

void MainWindow::OfferComparison(std::string_view tip) {
    comparisonOffered_ = true;
    SetTip(label1_[kOptimalResolutionLine], Wide(tip));
}

void MainWindow::WithdrawComparison() {
    comparisonOffered_ = false;
    SetTip(label1_[kOptimalResolutionLine], L"");
}

void MainWindow::Beep() { MessageBeep(MB_OK); }

// Lets the window react in the middle of long work. A quit message can be taken from the queue
// only once, so one met here would be lost to the outer loop if it were not posted again.
void MainWindow::RunPendingEvents() {
    if (const std::optional<int> exitCode = DeliverPending()) {
        // For the loop that ends the program, once the check is over.
        PostQuitMessage(*exitCode);
    }
}

void MainWindow::SetBusy(bool busy) { busy_.Set(busy); }

void MainWindow::ShowVersionBox(std::string_view title, std::string_view text) {
    MessageBoxW(window_, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::ShowComparison(const window::GridComparison& comparison) {
    ComparisonWindow dialog(instance_, window_, comparison, dpi_);
    // The handle is passed as a function rather than a value, because FolderWatchSignalled may
    // replace the watch while the dialog is open. The dialog ends before this method returns, so
    // capturing this is enough.
    dialog.Follow({[this] { return FolderWatch(); }, [this] { FolderWatchSignalled(); }});
    dialog.Run();
}

// Destroys the window without asking the presenter, unlike WM_CLOSE.
void MainWindow::Close() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

void MainWindow::OpenFiles(const std::vector<std::string>& paths) { presenter_.FilesGiven(paths); }

} // namespace quorvel::win32
