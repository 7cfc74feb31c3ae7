#include "TemporaryFile.h"
#include "FileLoading.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {
namespace {

TEST(TemporaryFileTest, GoesOnEveryWayOutButTheRename) {
    const testing::TempDirectory dir;
    std::string failure;
    {
        std::optional<TemporaryFile> unused =
            TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
        ASSERT_TRUE(unused) << failure;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

#ifdef _WIN32
// Ctrl-C's handler removes the temporary file while the write still holds it
// open: the file must be shared for deletion, or it would be left behind.
TEST(TemporaryFileTest, CanBeRemovedWhileItIsOpen) {
    const testing::TempDirectory dir;
    std::string failure;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::CreateBeside(dir.path() / "out.mid", failure);
    ASSERT_TRUE(temporary) << failure;
    EXPECT_TRUE(DeleteFileW(SystemPath(temporary->Path()).c_str()));
    temporary.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
#endif

} // namespace
} // namespace quorvel
