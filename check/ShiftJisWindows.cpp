// Shift_JIS through Windows' own converter, code page 932.
#include "TrackNames.h"

#include <windows.h>

#include <climits>

namespace quorvel {

std::optional<std::string> ShiftJisToUtf8(std::string_view bytes) {
    // An empty name gives nullopt, as the converter takes no zero length; the upper bound keeps
    // the cast to int exact.
    if (bytes.empty() || bytes.size() > INT_MAX / 2) {
        return std::nullopt;
    }
    const int size = static_cast<int>(bytes.size());
    // With no buffer this only measures, and the flag makes bytes that are not valid in the code
    // page fail with 0.
    const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (wide <= 0) {
        return std::nullopt;
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), wide);
    // Lengths are passed explicitly, so no terminator is counted: 82 A0 becomes one wide
    // character, then three bytes.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace quorvel
