#include "TemporaryFile.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quorvel {
namespace {

TEST(TemporaryFileTest, GoesOnEveryWayOutButTheRename) {
    const testing::TempDirectory dir;
    std::error_code failure;
    {
        std::optional<TemporaryFile> unused =
            TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
        ASSERT_TRUE(unused) << failure.message();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

#ifndef _WIN32
// Where the file system refuses a rename that does not replace (NFS, some FUSE
// file systems and older kernels answer EINVAL or ENOSYS), the file is still
// moved, by a hard link or, where there are none, by taking the name first;
// neither ever replaces a file that appeared meanwhile. Every way flushes the
// folder after.
namespace refused {
std::string syncedFolder;
int Rename(const char* /*from*/, const char* /*to*/) {
    errno = EINVAL;
    return -1;
}
int NoLink(const char* /*from*/, const char* /*to*/) {
    errno = EPERM;
    return -1;
}
int Sync(const char* folder) {
    syncedFolder = folder;
    return 0;
}
} // namespace refused

TEST(TemporaryFileTest, MovesWhereARenameWithoutReplacingIsRefused) {
    const struct {
        const char* name;
        TemporaryFile::RenameCalls calls;
    } cases[] = {
        {"by a link", {refused::Rename, ::link, refused::Sync}},
        {"by taking the name", {refused::Rename, refused::NoLink, refused::Sync}},
        {"renamed", {TemporaryFile::SystemCalls().renameNoReplace, ::link, refused::Sync}},
    };
    for (const auto& c : cases) {
        const testing::TempDirectory dir;
        const std::filesystem::path target = dir.path() / "out.mid";
        std::error_code failure;
        std::optional<TemporaryFile> temporary = TemporaryFile::CreateBeside(target, failure);
        ASSERT_TRUE(temporary) << failure.message();
        const std::uint8_t bytes[] = {1, 2, 3};
        ASSERT_FALSE(temporary->WriteAll(bytes));
        refused::syncedFolder.clear();
        EXPECT_FALSE(temporary->MoveTo(target, false, c.calls)) << c.name;
        EXPECT_EQ(refused::syncedFolder, dir.path().string()) << c.name;
        temporary.reset();
        EXPECT_EQ(std::filesystem::file_size(target), 3U) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name;

        // A file that appeared meanwhile is never replaced.
        std::optional<TemporaryFile> second = TemporaryFile::CreateBeside(target, failure);
        ASSERT_TRUE(second) << failure.message();
        const std::uint8_t other[] = {9};
        ASSERT_FALSE(second->WriteAll(other));
        EXPECT_TRUE(second->MoveTo(target, false, c.calls)) << c.name;
        second.reset();
        EXPECT_EQ(std::filesystem::file_size(target), 3U) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}
#endif

// What was written reads back whole, a piece at a time.
TEST(TemporaryFileTest, ReadsBackWhatWasWritten) {
    const testing::TempDirectory dir;
    std::error_code failure;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
    ASSERT_TRUE(temporary) << failure.message();
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_FALSE(temporary->WriteAll(bytes));
    TemporaryFile::Reader reader(temporary->Path());
    ASSERT_TRUE(reader.Opened());
    std::vector<std::uint8_t> read;
    std::array<char, 1024> piece{};
    for (std::size_t count = 0; (count = reader.Read(piece)) > 0;) {
        read.insert(read.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(TemporaryFile::Reader(dir.path() / "none.mid").Opened());
}

#ifdef _WIN32
// Ctrl-C's handler removes the temporary file while the write, or the read
// back after it, still holds it open: the file must be shared for deletion
// both times, or it would be left behind.
TEST(TemporaryFileTest, CanBeRemovedWhileItIsOpen) {
    const testing::TempDirectory dir;
    std::error_code failure;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
    ASSERT_TRUE(temporary) << failure.message();
    EXPECT_TRUE(DeleteFileW(SystemPath(temporary->Path()).c_str()));
    temporary.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    std::optional<TemporaryFile> written =
        TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
    ASSERT_TRUE(written) << failure.message();
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_FALSE(written->WriteAll(bytes));
    {
        TemporaryFile::Reader reader(written->Path());
        ASSERT_TRUE(reader.Opened());
        EXPECT_TRUE(DeleteFileW(SystemPath(written->Path()).c_str()));
    }
    written.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
#endif

} // namespace
} // namespace quorvel
