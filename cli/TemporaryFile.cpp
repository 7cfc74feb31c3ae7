/*
 * Writes a file so that its target name appears only once the content is complete. A new file is
 * created in the target's own directory, which lets a plain rename put it in place, then filled,
 * flushed to disk, closed and moved. The calls go in the order CreateBeside, WriteAll, MoveTo,
 * with WriteAll called once because it closes the handle. Unless the move succeeds, the destructor
 * deletes the file. WriteAll and MoveTo return an empty string for success and the reason
 * otherwise.
 */
#include "TemporaryFile.h"

#include "FileLoading.h"

#include <algorithm>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvel::cli {

namespace {

// ".NAME.1a2b3c4d.tmp": beside the target, recognisably its, and hidden from
// the check's own directory listings on POSIX.
std::filesystem::path CandidateName(const std::filesystem::path& target, std::uint32_t suffix) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(8, '0');
    // Fills from the right, four bits at a time, keeping leading zeros: 0x1F becomes "0000001f".
    for (int i = 7; i >= 0; --i, suffix >>= 4) {
        hex[static_cast<std::size_t>(i)] = kDigits[suffix & 0xF];
    }
    // Appended piece by piece: GCC 12 warns falsely on the chain of operator+.
    std::string name = ".";
    name += Utf8FromPath(target.filename());
    name += '.';
    name += hex;
    name += ".tmp";
    return target.parent_path() / PathFromUtf8(name);
}

#ifdef _WIN32
// The system's own words, in UTF-16 and so in any language, made UTF-8.
std::string LastErrorText() {
    // Read before anything else, since later system calls may overwrite it.
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the cast pointer; LocalFree must release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    // Also reached when no message was found, as the length is then 0.
    if (message.empty()) {
        return "system error " + std::to_string(error);
    }
    return Utf8FromPath(std::filesystem::path(message));
}
#else
std::string ErrnoText() { return std::generic_category().message(errno); }
#endif

} // namespace

// On failure the result is empty and the reason is in failure; on success failure is left
// untouched.
std::optional<TemporaryFile> TemporaryFile::CreateBeside(const std::filesystem::path& target,
                                                         std::string& failure) {
    std::random_device entropy;
    constexpr int kAttempts = 16;
    // Only a name already taken leads to another attempt with a new suffix. Any other error, such
    // as a missing directory, would recur and ends the loop at once.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path path = CandidateName(target, entropy());
#ifdef _WIN32
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return TemporaryFile(std::move(path), handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            failure = LastErrorText();
            return std::nullopt;
        }
#else
        // O_EXCL makes the test for an existing name and the creation one step, so a file already
        // there is never opened. The process's umask narrows the mode.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return TemporaryFile(std::move(path), fd);
        }
        if (errno != EEXIST) {
            failure = ErrnoText();
            return std::nullopt;
        }
#endif
    }
    failure = "no free name for a temporary file";
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), open_(other.open_),
      kept_(other.kept_) {
    // The source must neither close the handle nor delete the file, which now belong to the new
    // object.
    other.open_ = false;
    other.kept_ = true;
}

TemporaryFile::~TemporaryFile() {
    // Closed before removal, because Windows does not delete a file held open without sharing.
    Close();
    if (!kept_) {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void TemporaryFile::Close() {
    if (!open_) {
        return;
    }
    // Cleared first so that a repeated call does nothing; a closed descriptor's number may already
    // belong to another file.
    open_ = false;
#ifdef _WIN32
    CloseHandle(handle_);
#else
    close(handle_);
#endif
}

std::string TemporaryFile::WriteAll(std::span<const std::uint8_t> bytes) {
    std::string failure;
#ifdef _WIN32
    while (failure.empty() && !bytes.empty()) {
        // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB.
        constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
        const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), count, &written, nullptr) || written == 0) {
            failure = LastErrorText();
        }
        bytes = bytes.subspan(written);
    }
    if (failure.empty() && !FlushFileBuffers(handle_)) {
        failure = LastErrorText();
    }
    // The handle counts as closed even if closing reports an error, so Close will not try again.
    open_ = false;
    if (!CloseHandle(handle_) && failure.empty()) {
        failure = LastErrorText();
    }
#else
    while (failure.empty() && !bytes.empty()) {
        const ssize_t written = write(handle_, bytes.data(), bytes.size());
        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure = written < 0 ? ErrnoText() : "nothing could be written";
            break;
        }
        // A write may take only part: if 4 of 10 bytes went out, the loop continues with the other
        // 6.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    // Before the rename: a crash after it must not leave an empty target.
    if (failure.empty() && fsync(handle_) != 0) {
        failure = ErrnoText();
    }
    open_ = false;
    // Closing can report a delayed write error, so it counts as a failure unless an earlier one is
    // already recorded.
    if (close(handle_) != 0 && failure.empty()) {
        failure = ErrnoText();
    }
#endif
    return failure;
}

std::string TemporaryFile::MoveTo(const std::filesystem::path& target, bool replace) {
    Close();
#ifdef _WIN32
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(path_.c_str(), target.c_str(), flags)) {
        return LastErrorText();
    }
#else
    if (replace) {
        if (std::rename(path_.c_str(), target.c_str()) != 0) {
            return ErrnoText();
        }
    } else {
#ifdef __linux__
        // The kernel refuses in the same step if the target exists, leaving no gap between test
        // and rename.
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            return ErrnoText();
        }
#else
        // A link fails where target exists, as a rename without replacing.
        if (link(path_.c_str(), target.c_str()) != 0) {
            return ErrnoText();
        }
        // The link gave the file a second name, so removing the first leaves the content under the
        // target.
        unlink(path_.c_str());
#endif
    }
#endif
    // Reached only after a successful move; on the error returns the destructor still deletes the
    // temporary file.
    kept_ = true;
    return {};
}

} // namespace quorvel::cli
