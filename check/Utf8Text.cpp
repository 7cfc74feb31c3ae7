#include "Utf8Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator == '\\' ? '\\' : '/';

} // namespace

std::optional<DecodedUtf8> DecodeUtf8At(std::string_view text, std::size_t i,
                                        Surrogates surrogates) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return DecodedUtf8{lead, 1};
    }
    std::size_t length = 0;
    // The second byte's range excludes overlong forms, code points past
    // U+10FFFF and, unless they are kept, surrogates.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED && surrogates == Surrogates::Refused ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return std::nullopt;
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return std::nullopt;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return DecodedUtf8{c, length};
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const std::optional<DecodedUtf8> decoded = DecodeUtf8At(text, i, Surrogates::Refused);
    return decoded ? decoded->length : 0;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t WholeSequencesEnd(std::string_view text) {
    // Step back over a sequence the text ends inside: at most three
    // continuation bytes after its lead byte.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (IsUtf8Continuation(byte)) {
            continue;
        }
        const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

std::string ComposePath(std::string_view directory, std::string_view fileName) {
    std::string path(directory);
    if (path.empty() || path.back() != kSeparator) {
        path += kSeparator;
    }
    path += fileName;
    return path;
}

#ifdef _WIN32
// Windows names are UTF-16 that need not be valid: a lone surrogate is a
// name's character too, and the standard conversions throw on it. These
// carry it over as the three bytes UTF-8 would give any other code unit of
// its range, and back, so that every name makes the round trip whole; bytes
// that are no sequence at all become U+FFFD rather than an exception.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<DecodedUtf8> decoded = DecodeUtf8At(utf8, i, Surrogates::Kept);
        if (!decoded) {
            wide += L'\uFFFD';
            ++i;
            continue;
        }
        const char32_t c = decoded->character;
        if (c >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
        i += decoded->length;
    }
    return std::filesystem::path(std::move(wide));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}
#else
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}
#endif

std::filesystem::path SystemPath(const std::filesystem::path& path) {
#ifdef _WIN32
    // Room for a file name under a folder that is itself still short enough.
    constexpr std::size_t kShortEnough = MAX_PATH - 12;
    const std::wstring& given = path.native();
    if (given.size() < kShortEnough || given.starts_with(L"\\\\?\\")) {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    // The prefix turns off the system's own handling of "." and "..".
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    if (text.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + text.substr(2);
    }
    return L"\\\\?\\" + text;
#else
    return path;
#endif
}

} // namespace quorvel
