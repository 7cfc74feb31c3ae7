#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// Well-formed sequences and the bytes that are not one: overlong forms,
// surrogates (kept only where a Windows name carries one over), code points
// past U+10FFFF, stray continuation bytes and cut sequences.
TEST(Utf8TextTest, DecodesWellFormedSequencesOnly) {
    const struct {
        std::string bytes;
        std::optional<char32_t> refused;
        std::optional<char32_t> kept;
    } cases[] = {
        {"A", U'A', U'A'},
        {"\xC3\xA9", U'\u00E9', U'\u00E9'},
        {"\xE3\x83\x99", U'\u30D9', U'\u30D9'},
        {"\xF0\x9F\x8E\xB5", U'\U0001F3B5', U'\U0001F3B5'},
        {"\xC0\x80", std::nullopt, std::nullopt},
        {"\xE0\x80\xAF", std::nullopt, std::nullopt},
        {"\xED\xA0\x80", std::nullopt, char32_t{0xD800}},
        {"\xF4\x90\x80\x80", std::nullopt, std::nullopt},
        {"\x80", std::nullopt, std::nullopt},
        {"\xE3\x83", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto refused = DecodeUtf8At(c.bytes, 0);
        EXPECT_EQ(refused ? std::optional(refused->character) : std::nullopt, c.refused) << c.bytes;
        const auto kept = DecodeUtf8At(c.bytes, 0, Surrogates::Kept);
        EXPECT_EQ(kept ? std::optional(kept->character) : std::nullopt, c.kept) << c.bytes;
        if (kept) {
            EXPECT_EQ(kept->length, c.bytes.size());
            std::string again;
            AppendUtf8(again, kept->character);
            EXPECT_EQ(again, c.bytes);
        }
        EXPECT_EQ(Utf8SequenceLength(c.bytes, 0), refused ? c.bytes.size() : 0U) << c.bytes;
    }
}

// A writer that must not cut a sequence in two stops before one the text ends
// inside, and nowhere else.
TEST(Utf8TextTest, WholeSequencesEndBeforeACutSequence) {
    const std::string beta = "\xE3\x83\x99";
    EXPECT_EQ(WholeSequencesEnd("ab"), 2U);
    EXPECT_EQ(WholeSequencesEnd("a" + beta), 4U);
    EXPECT_EQ(WholeSequencesEnd("a" + beta.substr(0, 2)), 1U);
    EXPECT_EQ(WholeSequencesEnd("a" + beta.substr(0, 1)), 1U);
    EXPECT_EQ(WholeSequencesEnd(""), 0U);
}

} // namespace
} // namespace quorvel
