/*
 * Reads whole files or streams into a FileImage and answers what kind of thing a path names. Both
 * readers give an image only when every byte arrived within the caller's limit, and nothing
 * otherwise, without saying why. WhyUnreadable finds the reason by opening the path afresh, so its
 * answer describes that later moment.
 */
#include "FileLoading.h"
#include "Utf8Text.h"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel {

namespace {

// A buffer of exactly size bytes. A large one comes in huge pages (the
// allocator's): filling a 256 MiB image in 4 KiB pages costs 65,536 page
// faults, which take longer than walking the whole file.
FileImage WholeFileBuffer(std::size_t size) {
    FileImage buffer;
    // Reserving first fixes the allocation at size, so resize finds the room already there.
    buffer.reserve(size);
    buffer.resize(size);
    return buffer;
}

} // namespace

// madvise wants begin on a page boundary and refuses otherwise; the result is dropped, so a
// refusal goes unnoticed.
void AskForHugePages([[maybe_unused]] void* begin, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __linux__
    // Only a hint: where huge pages are not to be had, nothing changes.
    madvise(begin, bytes, MADV_HUGEPAGE);
#endif
}

bool IsHidden(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    // Attributes that cannot be read, as for a missing file, count as hidden.
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    // Only the last component counts: ".config/a.mid" is not hidden. A path ending in a slash has
    // an empty name, on which front() would be undefined.
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
#endif
}

bool IsVisibleRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    // The error overload answers false instead of throwing. Links are followed, so a link to an
    // ordinary file passes.
    return std::filesystem::is_regular_file(SystemPath(path), error) && !IsHidden(path);
}

std::optional<FileImage> ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    // Opened at its end, so that tellg gives the size.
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
    // A file that shrank since it was measured reads short and gives nothing; an empty one gives
    // an empty image.
    if (!file || file.gcount() != length) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<FileImage> ReadStreamToEnd(std::istream& in, std::uint64_t maxBytes) {
    FileImage bytes;
    constexpr std::size_t kChunk = 1 << 16;
    while (in) {
        const std::size_t had = bytes.size();
        // Tested before each chunk: with maxBytes 100000, two full chunks make 131072 bytes and
        // the third pass gives up.
        if (had > maxBytes) {
            return std::nullopt;
        }
        bytes.resize(had + kChunk);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(kChunk));
        // Trims the part of the chunk that a short read left unfilled.
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets the fail bit too, so only bad() tells a read error. The size is tested
    // again because the last chunk may end the loop before the test above sees it.
    if (in.bad() || bytes.size() > maxBytes) {
        return std::nullopt;
    }
    return bytes;
}

std::error_code WhyUnreadable(const std::filesystem::path& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    CloseHandle(file);
#else
    const int file = open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {errno, std::generic_category()};
    }
    close(file);
#endif
    return {};
}

bool IsFifo(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_fifo(SystemPath(path), error);
}

} // namespace quorvel
