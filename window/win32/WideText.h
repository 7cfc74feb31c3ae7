#pragma once

#include "Utf8Text.h"

#include <string>
#include <string_view>

// The Win32 window speaks UTF-16 to the system and UTF-8 to the rest of the
// program: these convert, through the program's one pair of conversions.
namespace quorvel::win32 {

inline std::wstring Wide(std::string_view utf8) { return PathFromUtf8(utf8).native(); }

inline std::string Utf8(std::wstring_view wide) {
    return Utf8FromPath(std::filesystem::path(std::wstring(wide)));
}

} // namespace quorvel::win32
