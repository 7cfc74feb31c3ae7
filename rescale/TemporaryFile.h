#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace quorvel {

// A new file beside the one a program means to write, so that the target is
// only ever replaced whole: written, flushed to the disk, and then renamed
// into place. Until then it is removed on every way out, so a failure leaves
// nothing behind.
class TemporaryFile {
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif

public:
    // From now on Ctrl-C, SIGTERM and SIGHUP (a console's closing on
    // Windows) remove every temporary file being written, on every thread,
    // before the program ends as it would have; a write to a closed pipe
    // fails instead of ending the program. Called first in main, before any
    // other thread starts. beforeEnding, where given, is called then too.
    static void RemoveOnInterrupt(void (*beforeEnding)() = nullptr);

    // Creates an empty file of a fresh name in target's folder; failure says
    // why when none can be created.
    static std::optional<TemporaryFile> CreateBeside(const std::filesystem::path& target,
                                                     std::error_code& failure);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& Path() const { return path_; }

    // Writes every byte, flushes them to the disk and closes the file. Why
    // it failed, or no error.
    std::error_code WriteAll(std::span<const std::uint8_t> bytes);

    // Gives the file the permission bits of target, which it is to replace.
    // Why it failed, or no error.
    std::error_code TakePermissionsOf(const std::filesystem::path& target);

    // Reads the written file back, a piece at a time, shared for deletion as
    // the file was while it was written, so that Ctrl-C's handler can still
    // remove it: read through the C++ library, it was held open unshared on
    // Windows, and a batch stopped while it was read back left it behind.
    class Reader {
    public:
        explicit Reader(const std::filesystem::path& path);
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader();
        bool Opened() const;
        // The bytes read into piece, 0 at the end; Failed() says whether the
        // end was a failure.
        std::size_t Read(std::span<char> piece);
        bool Failed() const { return failed_; }

    private:
        Handle handle_;
        bool failed_ = false;
    };

    // Renames the written file to target: over an existing one only when
    // replace is true, otherwise failing if target appeared meanwhile. The
    // reason it failed, or no error; after success the file is no longer removed.
    std::error_code MoveTo(const std::filesystem::path& target, bool replace);

#ifndef _WIN32
    // The system's calls MoveTo makes, for a test to make them fail as some
    // file systems do. Each answers as the system's call: 0, or -1 and errno.
    struct RenameCalls {
        // rename without replacing (renameat2 with RENAME_NOREPLACE), which
        // NFS, some FUSE file systems and older kernels refuse (EINVAL, ENOSYS).
        int (*renameNoReplace)(const char* from, const char* to);
        int (*link)(const char* from, const char* to);
        // Flushes a folder's entries to the disk.
        int (*syncFolder)(const char* folder);
    };
    static RenameCalls SystemCalls();
    std::error_code MoveTo(const std::filesystem::path& target, bool replace,
                           const RenameCalls& calls);
#endif

private:
    TemporaryFile(std::filesystem::path path, Handle handle)
        : path_(std::move(path)), handle_(handle) {}
    void Close();

    std::filesystem::path path_;
    Handle handle_;
    bool open_ = true;
    bool kept_ = false;
};

} // namespace quorvel
