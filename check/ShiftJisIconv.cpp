// Shift_JIS through the C library's iconv, where the system has one.
#include "TrackNames.h"

#include <cerrno>
#include <iconv.h>

namespace quorvel {

std::optional<std::string> ShiftJisToUtf8(std::string_view bytes) {
    // CP932, Windows' Shift_JIS, which Japanese sequencers wrote: a superset
    // of the standard's, with its NEC and IBM characters.
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in(bytes);
    // A character of Shift_JIS is one or two bytes, of UTF-8 at most three.
    std::string out(in.size() * 3 + 4, '\0');
    char* from = in.data();
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    const std::size_t converted = iconv(converter, &from, &left, &to, &room);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || left != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - room);
    return out;
}

} // namespace quorvel
