// Shift_JIS through the browser's TextDecoder, in the page's Worker.
#include "TrackNames.h"

#include <emscripten.h>

#include <cstdlib>

namespace quorvel {

namespace {

// The UTF-8 of the bytes as Shift_JIS in memory the caller frees, or 0
// where they are not Shift_JIS (or the browser has no such decoder).
EM_JS(char*, DecodeShiftJis, (const char* bytes, int length), {
    try {
        const text = new TextDecoder('shift_jis', {fatal : true})
                         .decode(HEAPU8.slice(bytes, bytes + length));
        const size = lengthBytesUTF8(text) + 1;
        const out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (error) {
        return 0;
    }
});

} // namespace

std::optional<std::string> ShiftJisToUtf8(std::string_view bytes) {
    char* decoded = DecodeShiftJis(bytes.data(), static_cast<int>(bytes.size()));
    if (decoded == nullptr) {
        return std::nullopt;
    }
    std::string out(decoded);
    std::free(decoded);
    return out;
}

} // namespace quorvel
