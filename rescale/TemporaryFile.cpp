#include "TemporaryFile.h"

#include "FileLoading.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// ".quorvel-1a2b3c4d.tmp": beside the target and hidden from the check's
// own listings on POSIX. Its length does not depend on the target's, so
// that any name the target may have leaves room for it.
std::filesystem::path CandidateName(const std::filesystem::path& target, std::uint32_t suffix) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string name = ".quorvel-00000000.tmp";
    for (std::size_t i = 16; i >= 9; --i, suffix >>= 4) {
        name[i] = kDigits[suffix & 0xF];
    }
    return target.parent_path() / PathFromUtf8(name);
}

// The one temporary file being written, for a signal handler to remove: a
// handler can reach nothing but such a fixed place, and may call nothing
// but the system's own async-signal-safe functions. A program writes one
// file at a time, so one place is enough. The path is in the form the
// system's calls take at any length.
#ifdef _WIN32
wchar_t g_interruptedPath[32768];
#else
char g_interruptedPath[4096];
#endif
// Set once the path is whole. The handler may run on any thread (the write is
// checked on a second one), where a volatile sig_atomic_t promises nothing:
// an atomic that needs no lock is safe in a handler and across threads, and
// its release and acquire order the path's bytes before the flag.
std::atomic<int> g_interruptedPathSet{0};
static_assert(std::atomic<int>::is_always_lock_free);

void RememberForInterrupt(const std::filesystem::path& given) {
    g_interruptedPathSet.store(0, std::memory_order_release);
    const std::filesystem::path path = SystemPath(given);
    const auto& native = path.native();
    constexpr std::size_t kRoom = sizeof(g_interruptedPath) / sizeof(g_interruptedPath[0]);
    if (native.size() >= kRoom) {
        return;
    }
    std::copy(native.begin(), native.end(), g_interruptedPath);
    g_interruptedPath[native.size()] = 0;
    g_interruptedPathSet.store(1, std::memory_order_release);
}

void ForgetForInterrupt() { g_interruptedPathSet.store(0, std::memory_order_release); }

#ifdef _WIN32
BOOL WINAPI RemoveOnConsoleEvent(DWORD /*event*/) {
    if (g_interruptedPathSet.load(std::memory_order_acquire) != 0) {
        // The file is open for writing, but shared for deletion: it goes as
        // soon as the system closes it, with the program.
        DeleteFileW(g_interruptedPath);
    }
    return FALSE; // and let the system end the program as it would
}
#else
// The signals after which no temporary file may be left.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveOnSignal(int signal) {
    if (g_interruptedPathSet.load(std::memory_order_acquire) != 0) {
        unlink(g_interruptedPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

#ifdef _WIN32
// The system's own words, in UTF-16 and so in any language, made UTF-8.
std::string LastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "system error " + std::to_string(error);
    }
    return Utf8FromPath(std::filesystem::path(message));
}
#else
std::string ErrnoText() { return std::generic_category().message(errno); }
#endif

} // namespace

void TemporaryFile::RemoveOnInterrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE);
#else
    for (const int signal : kInterruptSignals) {
        // A signal the program was started to ignore (nohup's SIGHUP) stays
        // ignored: it would not have ended the program, so nothing is left.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction removing {};
        removing.sa_handler = RemoveOnSignal;
        sigemptyset(&removing.sa_mask);
        sigaction(signal, &removing, nullptr);
    }
#endif
}

std::optional<TemporaryFile> TemporaryFile::CreateBeside(const std::filesystem::path& target,
                                                         std::string& failure) {
    std::random_device entropy;
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path path = CandidateName(target, entropy());
#ifdef _WIN32
        // Shared for deletion only, so that Ctrl-C's handler can remove it
        // while it is open.
        HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            RememberForInterrupt(path);
            return TemporaryFile(std::move(path), handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            failure = LastErrorText();
            return std::nullopt;
        }
#else
        // The signals that remove the file wait until it is remembered: one
        // that came between its creation and that would leave it behind.
        sigset_t interrupting;
        sigset_t before;
        sigemptyset(&interrupting);
        for (const int signal : kInterruptSignals) {
            sigaddset(&interrupting, signal);
        }
        pthread_sigmask(SIG_BLOCK, &interrupting, &before);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd >= 0) {
            RememberForInterrupt(path);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (fd >= 0) {
            return TemporaryFile(std::move(path), fd);
        }
        if (error != EEXIST) {
            errno = error;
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
    other.open_ = false;
    other.kept_ = true;
}

TemporaryFile::~TemporaryFile() {
    Close();
    if (!kept_) {
        std::error_code ignored;
        std::filesystem::remove(SystemPath(path_), ignored);
        ForgetForInterrupt();
    }
}

std::string TemporaryFile::TakePermissionsOf(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(SystemPath(target), error);
    if (!error) {
        std::filesystem::permissions(SystemPath(path_), status.permissions(), error);
    }
    return error ? error.message() : std::string();
}

void TemporaryFile::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
#ifdef _WIN32
    CloseHandle(handle_);
#else
    close(handle_);
#endif
}

std::string TemporaryFile::WriteAll(std::span<const std::uint8_t> bytes) {
    // Written a piece at a time: one call for a 96 MiB file took 230-350 ms
    // here, where 1 MiB pieces took 24 ms (the same bytes, the same fsync).
    constexpr std::size_t kWritePiece = std::size_t{1} << 20;
    std::string failure;
#ifdef _WIN32
    while (failure.empty() && !bytes.empty()) {
        const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kWritePiece));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), count, &written, nullptr) || written == 0) {
            failure = LastErrorText();
        }
        bytes = bytes.subspan(written);
    }
    if (failure.empty() && !FlushFileBuffers(handle_)) {
        failure = LastErrorText();
    }
    open_ = false;
    if (!CloseHandle(handle_) && failure.empty()) {
        failure = LastErrorText();
    }
#else
    while (failure.empty() && !bytes.empty()) {
        const ssize_t written = write(handle_, bytes.data(), std::min(bytes.size(), kWritePiece));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure = written < 0 ? ErrnoText() : "nothing could be written";
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    // Before the rename: a crash after it must not leave an empty target.
    if (failure.empty() && fsync(handle_) != 0) {
        failure = ErrnoText();
    }
    open_ = false;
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
    if (!MoveFileExW(SystemPath(path_).c_str(), SystemPath(target).c_str(), flags)) {
        return LastErrorText();
    }
#else
    if (replace) {
        if (std::rename(path_.c_str(), target.c_str()) != 0) {
            return ErrnoText();
        }
    } else {
#ifdef __linux__
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            return ErrnoText();
        }
#else
        // A link fails where target exists, as a rename without replacing.
        if (link(path_.c_str(), target.c_str()) != 0) {
            return ErrnoText();
        }
        unlink(path_.c_str());
#endif
    }
#endif
    kept_ = true;
    ForgetForInterrupt();
    return {};
}

} // namespace quorvel
