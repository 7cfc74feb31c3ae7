// A track name as it was written: UTF-8, Shift_JIS, or bytes.
#include "TrackNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(TrackNamesTest, ANameIsReadInTheEncodingItWasWrittenIn) {
    struct Case {
        std::string bytes;
        TrackName name;
    };
    const std::vector<Case> cases{
        {"Piano", {"Piano", NameEncoding::Utf8}},
        {"", {"", NameEncoding::Utf8}},
        {"\xE3\x83\x99\xE3\x83\xBC\xE3\x82\xB9", {"ベース", NameEncoding::Utf8}},
        // ベース as a Japanese sequencer writes it, and two of Windows' own
        // characters of code page 932 (① and ㈱).
        {"\x83x\x81[\x83X", {"ベース", NameEncoding::ShiftJis}},
        {"\x87\x40\x87\x8A", {"①㈱", NameEncoding::ShiftJis}},
        {"\xB1\xDD", {"ｱﾝ", NameEncoding::ShiftJis}},
        // Latin-1, whose é ends the name where Shift_JIS wants a second byte.
        {"Caf\xE9", {"Caf\xE9", NameEncoding::Bytes}},
        {"\xFF\xFE", {"\xFF\xFE", NameEncoding::Bytes}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTrackName(c.bytes), c.name) << c.bytes;
    }
    EXPECT_EQ(EncodingName(NameEncoding::ShiftJis), "shift_jis");
}

} // namespace
} // namespace quorvel
