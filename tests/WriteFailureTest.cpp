#include "WriteFailure.h"
#include "RefusalTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {
namespace {

// A failed write is said in the window's language: the system's words in
// English beside a Japanese sentence read as two languages at once.
TEST(WriteFailureTest, TheWindowsSayWhyInJapanese) {
    const struct {
        std::error_code error;
        const char* japanese;
    } cases[] = {
        {{ENOSPC, std::generic_category()}, "ディスクの空きがありません"},
        {{EACCES, std::generic_category()}, "書き込む権限がありません"},
        {{EROFS, std::generic_category()}, "読み取り専用のドライブです"},
        {{EIO, std::generic_category()}, "入出力エラーです"},
        {WriteFailureReason::CannotReadBack, "書いたファイルを読み返せません"},
        {WriteFailureReason::NoFreeName, "一時ファイルの名前が見つかりません"},
        // A reason without a name of its own is given by its number.
        {{EXDEV, std::generic_category()}, nullptr},
#ifdef _WIN32
        {{ERROR_DISK_FULL, std::system_category()}, "ディスクの空きがありません"},
        {{ERROR_ACCESS_DENIED, std::system_category()}, "書き込む権限がありません"},
        {{ERROR_SHARING_VIOLATION, std::system_category()}, "ほかのプログラムが使っています"},
#else
        {{ENOSPC, std::system_category()}, "ディスクの空きがありません"},
#endif
    };
    for (const auto& c : cases) {
        const std::string expected = c.japanese != nullptr
                                         ? c.japanese
                                         : "システムエラー " + std::to_string(c.error.value());
        EXPECT_EQ(JapaneseReason(c.error), expected) << c.error.message();

        RescaleRefusal refusal;
        refusal.kind = RescaleRefusalKind::CannotWrite;
        refusal.reason = c.error;
        EXPECT_EQ(JapaneseText(refusal), "書き込めません－ " + expected);
        // The English texts and the records keep the system's own words.
        EXPECT_EQ(EnglishText(refusal), "cannot write the output: " + SystemWords(c.error));
    }
}

TEST(WriteFailureTest, TheProgramsOwnReasonsHaveEnglishWords) {
    EXPECT_EQ(SystemWords(WriteFailureReason::CannotReadBack),
              "the written file cannot be read back");
#ifndef _WIN32
    EXPECT_EQ(SystemWords({ENOSPC, std::generic_category()}), "No space left on device");
#endif
}

} // namespace
} // namespace quorvel
