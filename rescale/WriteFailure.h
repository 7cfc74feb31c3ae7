#pragma once

#include <string>
#include <system_error>

// Why a file could not be written, as data: the system's error code, or one
// of the program's own reasons below. Texts are made from it where they are
// shown, in the language of the face that shows them.
namespace quorvel {

// The program's own reasons for a failed write, beside the system's.
enum class WriteFailureReason {
    ProgramEnding = 1, // an interrupt came; no new temporary file is made
    NoFreeName,        // every temporary name tried was taken
    NothingWritten,    // the system accepted none of the bytes
    CannotReadBack,    // the written file could not be read to compare
};

const std::error_category& WriteFailureCategory();

inline std::error_code make_error_code(WriteFailureReason reason) {
    return {static_cast<int>(reason), WriteFailureCategory()};
}

// The system's own words for the error (on Windows, in the system's
// language), UTF-8; for the English texts and the JSON records.
std::string SystemWords(std::error_code error);

// The reason in Japanese for the windows: the common reasons a user can act
// on by name, any other by its number.
std::string JapaneseReason(std::error_code error);

} // namespace quorvel

template <> struct std::is_error_code_enum<quorvel::WriteFailureReason> : std::true_type {};
