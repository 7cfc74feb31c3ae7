#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The program's one module for text and paths: text is UTF-8 inside the
// program, and is taken apart, put together and turned into the platform's
// paths (UTF-16 on Windows, bytes elsewhere) here and nowhere else.
namespace quorvel {

// A UTF-16 surrogate's three bytes: refused in UTF-8 text, kept where they
// carry a Windows name's lone surrogate over.
enum class Surrogates { Refused, Kept };

struct DecodedUtf8 {
    char32_t character = 0;
    std::size_t length = 0; // in bytes, 1 to 4
};

// The well-formed UTF-8 sequence that starts at text[i] (i below its size),
// or nothing when the bytes there are not one (a name may hold any bytes).
std::optional<DecodedUtf8> DecodeUtf8At(std::string_view text, std::size_t i,
                                        Surrogates surrogates = Surrogates::Refused);
// Its length, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);
// c as UTF-8 (a surrogate as its three bytes), after out.
void AppendUtf8(std::string& out, char32_t c);
// Whether byte continues a sequence begun before it.
constexpr bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
// Where text stops holding whole sequences: before a sequence it ends inside,
// for a writer that must not cut one in two.
std::size_t WholeSequencesEnd(std::string_view text);

// The directory and the file name joined by the platform's separator, which
// is added only when the directory does not already end in one (a root such
// as "/" or "C:\"). Both are UTF-8.
std::string ComposePath(std::string_view directory, std::string_view fileName);

// The one pair of conversions between the program's UTF-8 text and the
// platform's paths (UTF-16 on Windows, bytes elsewhere).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The form of path that the system's calls take at any length: on Windows an
// absolute path long enough to reach MAX_PATH gets the prefix \\?\ (or
// \\?\UNC\ for a share), which lifts that limit; elsewhere, and for a short
// path, the path itself. For calls only: users see the path they gave.
std::filesystem::path SystemPath(const std::filesystem::path& path);

} // namespace quorvel
