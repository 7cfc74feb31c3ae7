/*
 * Turns the error code of a failed write into words, English or the system's own in SystemWords
 * and Japanese in JapaneseReason. The code's category decides the path: the program's own codes
 * are looked up in one table that holds both languages, while the system's are first brought to a
 * portable condition for the Japanese texts. On Windows that step goes through a table of its own.
 */
#include "WriteFailure.h"

#include "Utf8Text.h"

#include <array>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {

namespace {

// The program's own reasons in both languages, in the enumeration's order.
struct OwnReasonWords {
    WriteFailureReason reason;
    const char* english;
    const char* japanese;
};
// The size must match the entries: a slot left over would have reason 0 and null texts, and
// WordsOf(0) would find it.
constexpr std::array<OwnReasonWords, 4> kOwnReasons{{
    {WriteFailureReason::ProgramEnding, "the program is ending", "終了するところです"},
    {WriteFailureReason::NoFreeName, "no free name for a temporary file",
     "一時ファイルの名前が見つかりません"},
    {WriteFailureReason::NothingWritten, "nothing could be written", "何も書き込まれませんでした"},
    {WriteFailureReason::CannotReadBack, "the written file cannot be read back",
     "書いたファイルを読み返せません"},
}};

// Searches by value, since an error code can carry any int; 0 or 5 matches no reason and gives
// null, which callers must test.
const OwnReasonWords* WordsOf(int value) {
    for (const OwnReasonWords& words : kOwnReasons) {
        if (static_cast<int>(words.reason) == value) {
            return &words;
        }
    }
    return nullptr;
}

class WriteFailureCategoryImpl : public std::error_category {
public:
    const char* name() const noexcept override { return "quorvel-write"; }
    std::string message(int value) const override {
        const OwnReasonWords* words = WordsOf(value);
        return words != nullptr ? words->english : "unknown reason " + std::to_string(value);
    }
};

// The reasons a user can do something about, by the portable condition
// they come under.
constexpr std::array<std::pair<std::errc, const char*>, 12> kJapaneseConditions{{
    {std::errc::no_space_on_device, "ディスクの空きがありません"},
    {std::errc::permission_denied, "書き込む権限がありません"},
    {std::errc::operation_not_permitted, "書き込む権限がありません"},
    {std::errc::read_only_file_system, "読み取り専用のドライブです"},
    {std::errc::file_too_large, "ファイルが大きすぎます"},
    {std::errc::filename_too_long, "パスが長すぎます"},
    {std::errc::io_error, "入出力エラーです"},
    {std::errc::no_such_file_or_directory, "フォルダが見つかりません"},
    {std::errc::file_exists, "同じ名前のファイルがあります"},
    {std::errc::too_many_files_open, "開いているファイルが多すぎます"},
    {std::errc::device_or_resource_busy, "ほかのプログラムが使っています"},
    {std::errc::interrupted, "中断されました"},
}};

#ifdef _WIN32
// Windows' own codes for the same reasons: its system category does not map
// them to the portable conditions.
constexpr std::array<std::pair<DWORD, std::errc>, 11> kWindowsConditions{{
    {ERROR_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
    {ERROR_ACCESS_DENIED, std::errc::permission_denied},
    {ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
    {ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
    {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {ERROR_FILE_EXISTS, std::errc::file_exists},
    {ERROR_ALREADY_EXISTS, std::errc::file_exists},
    {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
    {ERROR_LOCK_VIOLATION, std::errc::device_or_resource_busy},
}};

std::error_condition PortableCondition(std::error_code error) {
    // The numbers mean something only within their category: 5 is access denied among the Windows
    // codes, but an I/O error among the errno values of the generic category.
    if (error.category() == std::system_category()) {
        for (const auto& [code, condition] : kWindowsConditions) {
            if (static_cast<DWORD>(error.value()) == code) {
                return condition;
            }
        }
    }
    return error.default_error_condition();
}

// The system's words in UTF-16, and so in any language, made UTF-8.
std::string WindowsWords(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so it must be released with LocalFree. Inserts are ignored because no arguments are
    // passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure the length is 0 and the message stays empty, which leads to the number below.
    std::wstring message(text, length);
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "system error " + std::to_string(error);
    }
    // The path only carries the UTF-16 text to the converter; no file is touched.
    return Utf8FromPath(std::filesystem::path(message));
}
#else
std::error_condition PortableCondition(std::error_code error) {
    return error.default_error_condition();
}
#endif

} // namespace

const std::error_category& WriteFailureCategory() {
    // Categories are compared by address, so every code must refer to this one object.
    static const WriteFailureCategoryImpl category;
    return category;
}

std::string SystemWords(std::error_code error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        return WindowsWords(static_cast<DWORD>(error.value()));
    }
#endif
    return error.message();
}

std::string JapaneseReason(std::error_code error) {
    // Own codes come first: their default condition stays in their own category and would match no
    // entry below, leaving only a number.
    if (error.category() == WriteFailureCategory()) {
        const OwnReasonWords* words = WordsOf(error.value());
        return words != nullptr ? words->japanese : std::string();
    }
    const std::error_condition condition = PortableCondition(error);
    for (const auto& [known, text] : kJapaneseConditions) {
        if (condition == known) {
            return text;
        }
    }
    // Shows the number of the original code, not that of the condition it was mapped to.
    return "システムエラー " + std::to_string(error.value());
}

} // namespace quorvel
