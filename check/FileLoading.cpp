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

// A buffer of exactly size bytes. On Linux a large one asks for huge pages
// before it is first touched: filling a 256 MiB image in 4 KiB pages costs
// 65,536 page faults, which take longer than walking the whole file.
FileImage WholeFileBuffer(std::size_t size) {
    FileImage buffer;
    buffer.reserve(size);
#ifdef __linux__
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) {
        // Only a hint: where huge pages are not to be had, nothing changes.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    buffer.resize(size);
    return buffer;
}

} // namespace

std::string ComposePath(std::string_view directory, std::string_view fileName) {
    std::string path(directory);
    if (path.empty() || path.back() != kSeparator) {
        path += kSeparator;
    }
    path += fileName;
    return path;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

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
