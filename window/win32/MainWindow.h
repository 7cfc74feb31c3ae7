#pragma once

#include "WindowBase.h"
#include "WindowMetrics.h"
#include "WindowPresenter.h"
#include "WindowProcedure.h"
#include "WindowView.h"

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::win32 {

// The ids of the window's controls: what the tests read them by.
enum ControlId : int {
    kDrive1Id = 101,
    kDir1Id = 102,
    kFile1Id = 103,
    kCommand1Id = IDOK, // the default button: Enter anywhere presses it
    kCommand2Id = 105,
    kLabel1Id = 110, // Label1(k) is 110 + k
    kCompareMenuId = 120,
};

// The program's one window drawn with the platform's own controls, over the
// window's behaviour: a drive combo box, a folder list view with indented
// folder icons, a list box of "*.mid" files, the two buttons and the four
// lines, laid out in twips at the monitor's DPI.
class MainWindow : private window::WindowView {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }
    // The files named on the command line, once the window is on screen.
    void OpenFiles(const std::vector<std::string>& paths);
    // Delivers the messages waiting now, the window's keyboard navigation
    // (Tab, Enter, Escape) handled as a dialog handles it; the exit code when
    // one asked the program to end.
    std::optional<int> DeliverPending();
    // Signalled when the file list's folder changes; nothing when none is
    // watched.
    HANDLE FolderWatch() const { return watch_; }
    void FolderWatchSignalled();

private:
    template <class Owner>
    friend LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void LayOut();
    void OnCommand(int id, int code, HWND control);
    void OnNotify(const NMHDR& header);
    void ShowContextMenu(HWND control, POINT at);
    void FillDrives();
    void FillFiles();
    void ShowFileNameLine();
    void SetTip(HWND control, const std::wstring& tip);

    // The view the behaviour drives.
    std::string ChosenDrive() const override;
    void ShowDriveOf(const std::string& folder) override;
    std::string Folder() const override { return folder_; }
    void ShowFolder(const std::string& folder) override;
    std::string FileListFolder() const override { return fileFolder_; }
    std::string SelectedFile() const override;
    void ShowFilesOf(const std::string& folder) override;
    bool SelectFile(const std::string& name) override;
    void SetLine(int line, std::string_view text) override;
    void ShowFileNameTip(std::string_view path) override;
    void OfferComparison(std::string_view tip) override;
    void WithdrawComparison() override;
    void Beep() override;
    void RunPendingEvents() override;
    void SetBusy(bool busy) override;
    void ShowVersionBox(std::string_view title, std::string_view text) override;
    void ShowComparison(const window::GridComparison& comparison) override;
    void Close() override;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND drive1_ = nullptr;
    HWND dir1_ = nullptr;
    HWND file1_ = nullptr;
    HWND command1_ = nullptr;
    HWND command2_ = nullptr;
    std::array<HWND, 4> label1_{};
    HWND tips_ = nullptr;
    // The control to give the focus back to when the window is active again.
    HWND lastFocus_ = nullptr;
    HIMAGELIST folderIcons_ = nullptr;
    HACCEL keys_ = nullptr;
    OwnedFont windowFont_;
    OwnedFont listFont_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;

    std::vector<std::string> driveRoots_;
    std::string folder_;
    std::vector<std::string> folderPaths_;
    std::string fileFolder_;
    std::vector<std::string> fileNames_;
    HANDLE watch_ = nullptr;
    // Line 0 as the check set it; the label shows it elided to its width.
    std::string fileNameLine_;
    std::string fileNameTip_;
    BusyCursor busy_;
    bool comparisonOffered_ = false;

    window::WindowPresenter presenter_{*this};
};

} // namespace quorvel::win32
