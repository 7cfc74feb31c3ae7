#pragma once

#include <windows.h>

#include <commctrl.h>

namespace quorvel::win32 {

// The shell's small folder icons, closed (0) and open (1), at dpi, in a list
// the caller owns.
HIMAGELIST FolderIcons(UINT dpi);

} // namespace quorvel::win32
