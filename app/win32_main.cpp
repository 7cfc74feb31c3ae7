#include "MainWindow.h"
#include "WideText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The files named on the command line, as UTF-8.
std::vector<std::string> CommandLineFiles() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> files;
    for (int i = 1; i < count; ++i) {
        files.push_back(quorvel::win32::Utf8(arguments[i]));
    }
    LocalFree(arguments);
    return files;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command*/, int show) {
    // An empty drive is a drive that cannot be read, not a box asking for a disc.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                            ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    quorvel::win32::MainWindow window(instance);
    ShowWindow(window.Handle(), show);
    UpdateWindow(window.Handle());
    // A file given on the command line is checked once the window is on screen.
    window.OpenFiles(CommandLineFiles());

    for (;;) {
        HANDLE watch = window.FolderWatch();
        const DWORD woke = MsgWaitForMultipleObjectsEx(watch != nullptr ? 1 : 0, &watch, INFINITE,
                                                       QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (watch != nullptr && woke == WAIT_OBJECT_0) {
            window.FolderWatchSignalled();
            continue;
        }
        if (const std::optional<int> exitCode = window.DeliverPending()) {
            return *exitCode;
        }
    }
}
