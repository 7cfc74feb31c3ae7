#include "FileLoading.h"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel {

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator == '\\' ? '\\' : '/';

// A buffer of exactly size bytes. A large one comes in huge pages (the
// allocator's): filling a 256 MiB image in 4 KiB pages costs 65,536 page
// faults, which take longer than walking the whole file.
FileImage WholeFileBuffer(std::size_t size) {
    FileImage buffer;
    buffer.reserve(size);
    buffer.resize(size);
    return buffer;
}

} // namespace

void AskForHugePages([[maybe_unused]] void* begin, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __linux__
    // Only a hint: where huge pages are not to be had, nothing changes.
    madvise(begin, bytes, MADV_HUGEPAGE);
#endif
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
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = byte(i);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                   : lead >= 0xE0                 ? 3
                                   : lead >= 0xC2                 ? 2
                                                                  : 0;
        bool whole = length != 0 && i + length <= utf8.size();
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (byte(i + k) & 0xC0) == 0x80;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        if (!whole || c > 0x10FFFF || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000)) {
            wide += L'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
        i += length;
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
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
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

bool IsHidden(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
#endif
}

bool IsVisibleRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(SystemPath(path), error) && !IsHidden(path);
}

std::optional<FileImage> ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::ifstream file(SystemPath(path), std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    const std::streamoff length = file.tellg();
    if (length < 0 || static_cast<std::uint64_t>(length) > maxBytes) {
        return std::nullopt;
    }
    FileImage bytes = WholeFileBuffer(static_cast<std::size_t>(length));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), length);
    if (!file || file.gcount() != length) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace quorvel
