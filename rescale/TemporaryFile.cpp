#include "TemporaryFile.h"

#include "Utf8Text.h"
#include "WriteFailure.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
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

// Every temporary file being written, on every thread, so that an interrupt
// removes them all. Its lock is held while a file is created and listed, and
// while one is removed and unlisted; the interrupt takes it, removes every
// file listed and keeps it until the program ends, so that no thread can
// create a file after. The interrupt is never a signal handler: on POSIX the
// signals are blocked on every thread and one thread of its own waits for
// them (sigwait), on Windows the system calls the console's handler on a
// thread of its own; both may take a lock and call what they need.
class InFlight {
public:
    // Never destroyed: an interrupt may come while the program's statics go.
    static InFlight& Files() {
        static InFlight* const files = new InFlight;
        return *files;
    }

    std::mutex& Lock() { return mutex_; }
    // With Lock() held.
    bool Ending() const { return ending_; }
    void Add(const std::filesystem::path& path) { paths_.push_back(path); }
    void Remove(const std::filesystem::path& path) {
        const auto found = std::find(paths_.begin(), paths_.end(), path);
        if (found != paths_.end()) {
            paths_.erase(found);
        }
    }

    // Removes every file listed and never lets the lock go: the program ends.
    void RemoveAllForEver() {
        mutex_.lock();
        ending_ = true;
        for (const std::filesystem::path& path : paths_) {
            std::error_code ignored;
            std::filesystem::remove(SystemPath(path), ignored);
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> paths_;
    bool ending_ = false;
};

#ifdef _WIN32
// What the program asked to be done as well, on the way out.
void (*endingToo)() = nullptr;

BOOL WINAPI RemoveOnConsoleEvent(DWORD /*event*/) {
    // The files are open for writing, but shared for deletion: each goes as
    // soon as the system closes it, with the program. The program then ends
    // as the system ends it on Ctrl-C, whatever the event: a status of 0
    // would say that the batch was written.
    InFlight::Files().RemoveAllForEver();
    if (endingToo != nullptr) {
        endingToo();
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
#else
// The signals after which no temporary file may be left. A broken pipe is
// not among them: it comes to the thread that wrote, and the program hears of
// it as a failed write, stops the batch and ends as it ends after one.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Waits for the interrupts that every thread blocks, removes the files and
// ends the program with the signal, as it would have ended without a handler.
void WaitForInterrupts(sigset_t interrupts, void (*beforeEnding)()) {
    int signal = 0;
    while (sigwait(&interrupts, &signal) != 0) {
    }
    InFlight::Files().RemoveAllForEver();
    if (beforeEnding != nullptr) {
        beforeEnding();
    }
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // a signal that was caught before it came back
}
#endif

#ifdef _WIN32
std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }
#else
std::error_code ErrnoError() { return {errno, std::generic_category()}; }
#endif

} // namespace

void TemporaryFile::RemoveOnInterrupt(void (*beforeEnding)()) {
#ifdef _WIN32
    endingToo = beforeEnding;
    SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE);
#else
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal : kInterruptSignals) {
        // A signal the program was started to ignore (nohup's SIGHUP) stays
        // ignored: it would not have ended the program, so nothing is left.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        sigaddset(&interrupts, signal);
    }
    // Blocked before any other thread starts, so that every thread, which
    // takes the mask of the one that starts it, leaves them to the waiter.
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    try {
        std::thread(WaitForInterrupts, interrupts, beforeEnding).detach();
    } catch (const std::system_error&) {
        // No thread to wait for them: the signals end the program as they
        // would have, and only a file written at that moment may stay.
        pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
    }
    // A write to a closed pipe fails instead of ending the program midway.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::optional<TemporaryFile> TemporaryFile::CreateBeside(const std::filesystem::path& target,
                                                         std::error_code& failure) {
    std::random_device entropy;
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path path = CandidateName(target, entropy());
        // Created and listed under the lock: an interrupt between the two
        // would leave it behind, and none may create a file after one.
        const std::lock_guard lock(InFlight::Files().Lock());
        if (InFlight::Files().Ending()) {
            failure = WriteFailureReason::ProgramEnding;
            return std::nullopt;
        }
#ifdef _WIN32
        // Shared for deletion only, so that Ctrl-C's handler can remove it
        // while it is open.
        HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            InFlight::Files().Add(path);
            return TemporaryFile(std::move(path), handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            failure = LastError();
            return std::nullopt;
        }
#else
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            InFlight::Files().Add(path);
            return TemporaryFile(std::move(path), fd);
        }
        if (errno != EEXIST) {
            failure = ErrnoError();
            return std::nullopt;
        }
#endif
    }
    failure = WriteFailureReason::NoFreeName;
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
        const std::lock_guard lock(InFlight::Files().Lock());
        std::error_code ignored;
        std::filesystem::remove(SystemPath(path_), ignored);
        InFlight::Files().Remove(path_);
    }
}

std::error_code TemporaryFile::TakePermissionsOf(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(SystemPath(target), error);
    if (!error) {
        std::filesystem::permissions(SystemPath(path_), status.permissions(), error);
    }
    return error;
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

#ifdef _WIN32
TemporaryFile::Reader::Reader(const std::filesystem::path& path)
    : handle_(CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

TemporaryFile::Reader::~Reader() {
    if (Opened()) {
        CloseHandle(handle_);
    }
}

bool TemporaryFile::Reader::Opened() const { return handle_ != INVALID_HANDLE_VALUE; }

std::size_t TemporaryFile::Reader::Read(std::span<char> piece) {
    DWORD read = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1U << 30));
    if (!ReadFile(handle_, piece.data(), asked, &read, nullptr)) {
        failed_ = true;
        return 0;
    }
    return read;
}
#else
TemporaryFile::Reader::Reader(const std::filesystem::path& path)
    : handle_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

TemporaryFile::Reader::~Reader() {
    if (Opened()) {
        close(handle_);
    }
}

bool TemporaryFile::Reader::Opened() const { return handle_ >= 0; }

std::size_t TemporaryFile::Reader::Read(std::span<char> piece) {
    for (;;) {
        const ssize_t read = ::read(handle_, piece.data(), piece.size());
        if (read >= 0) {
            return static_cast<std::size_t>(read);
        }
        if (errno != EINTR) {
            failed_ = true;
            return 0;
        }
    }
}
#endif

std::error_code TemporaryFile::WriteAll(std::span<const std::uint8_t> bytes) {
    // Written a piece at a time: one call for a 96 MiB file took 230-350 ms
    // here, where 1 MiB pieces took 24 ms (the same bytes, the same fsync).
    constexpr std::size_t kWritePiece = std::size_t{1} << 20;
    std::error_code failure;
#ifdef _WIN32
    while (!failure && !bytes.empty()) {
        const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kWritePiece));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), count, &written, nullptr) || written == 0) {
            failure = LastError();
        }
        bytes = bytes.subspan(written);
    }
    if (!failure && !FlushFileBuffers(handle_)) {
        failure = LastError();
    }
    open_ = false;
    if (!CloseHandle(handle_) && !failure) {
        failure = LastError();
    }
#else
    while (!failure && !bytes.empty()) {
        const ssize_t written = write(handle_, bytes.data(), std::min(bytes.size(), kWritePiece));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure =
                written < 0 ? ErrnoError() : make_error_code(WriteFailureReason::NothingWritten);
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    // Before the rename: a crash after it must not leave an empty target.
    if (!failure && fsync(handle_) != 0) {
        failure = ErrnoError();
    }
    open_ = false;
    if (close(handle_) != 0 && !failure) {
        failure = ErrnoError();
    }
#endif
    return failure;
}

#ifndef _WIN32
namespace {

int RenameNoReplace(const char* from, const char* to) {
#ifdef __linux__
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int SyncFolder(const char* folder) {
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int synced = fsync(fd);
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// Errors that say the file system cannot do the call at all, not that the
// call failed: the next way is tried.
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EPERM;
}

} // namespace

TemporaryFile::RenameCalls TemporaryFile::SystemCalls() {
    return {RenameNoReplace, ::link, SyncFolder};
}

std::error_code TemporaryFile::MoveTo(const std::filesystem::path& target, bool replace) {
    return MoveTo(target, replace, SystemCalls());
}

std::error_code TemporaryFile::MoveTo(const std::filesystem::path& target, bool replace,
                                      const RenameCalls& calls) {
    Close();
    const char* from = path_.c_str();
    const char* to = target.c_str();
    if (replace) {
        if (std::rename(from, to) != 0) {
            return ErrnoError();
        }
    } else if (calls.renameNoReplace(from, to) != 0) {
        if (!Unsupported(errno)) {
            return ErrnoError();
        }
        // A hard link fails where target exists, as a rename without
        // replacing does; the temporary name then goes.
        if (calls.link(from, to) == 0) {
            unlink(from);
        } else {
            if (!Unsupported(errno)) {
                return ErrnoError();
            }
            // Neither: the name is taken first, so that no file that appears
            // meanwhile can be replaced, and the rename replaces only that.
            const int reserved = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (reserved < 0) {
                return ErrnoError();
            }
            close(reserved);
            if (std::rename(from, to) != 0) {
                const std::error_code failure = ErrnoError();
                unlink(to);
                return failure;
            }
        }
    }
    kept_ = true;
    {
        const std::lock_guard lock(InFlight::Files().Lock());
        InFlight::Files().Remove(path_);
    }
    // The new name is on the disk only once its folder is: a crash before
    // would lose it. The file itself is written and flushed, so a folder
    // that cannot be flushed (some file systems refuse) fails nothing.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    calls.syncFolder(folder.c_str());
    return {};
}
#else
std::error_code TemporaryFile::MoveTo(const std::filesystem::path& target, bool replace) {
    Close();
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(SystemPath(path_).c_str(), SystemPath(target).c_str(), flags)) {
        return LastError();
    }
    kept_ = true;
    const std::lock_guard lock(InFlight::Files().Lock());
    InFlight::Files().Remove(path_);
    return {};
}
#endif

} // namespace quorvel
