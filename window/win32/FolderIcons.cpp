#include "FolderIcons.h"

#include <shellapi.h>

#include <initializer_list>

namespace quorvel::win32 {

namespace {

// The icon the shell shows for a folder, asked for by the attributes of a
// folder rather than of any real one: Wine answers the stock icon's call with
// a document's icon, where this call gives its folder on every system.
HICON ShellFolderIcon(bool open) {
    SHFILEINFOW info{};
    const UINT flags =
        SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0);
    if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) == 0) {
        return nullptr;
    }
    return info.hIcon;
}

} // namespace

HIMAGELIST FolderIcons(UINT dpi) {
    const int size = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    HIMAGELIST icons = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0);
    for (const bool open : {false, true}) {
        HICON icon = ShellFolderIcon(open);
        // Where the shell gives none: shell32's own, by its place.
        if (icon == nullptr) {
            ExtractIconExW(L"shell32.dll", open ? 4 : 3, nullptr, &icon, 1);
        }
        ImageList_AddIcon(icons, icon);
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
    }
    return icons;
}

} // namespace quorvel::win32
