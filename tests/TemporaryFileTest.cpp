#include "TemporaryFile.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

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

#ifdef _WIN32
// Ctrl-C's handler removes the temporary file while the write still holds it
// open: the file must be shared for deletion, or it would be left behind.
TEST(TemporaryFileTest, CanBeRemovedWhileItIsOpen) {
    const testing::TempDirectory dir;
    std::error_code failure;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
    ASSERT_TRUE(temporary) << failure.message();
    EXPECT_TRUE(DeleteFileW(SystemPath(temporary->Path()).c_str()));
    temporary.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
#endif

} // namespace
} // namespace quorvel
