/*
 * Checks how the readers take bytes from an AnalysisState: where the cursor ends up, and that a
 * read past the image sets ReadFailed. Readers given an offset must leave the cursor alone;
 * CalcDelta, GetByteData and AddOffset move it.
 */
#include "ByteReaders.h"
#include "MidiBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

using testing::Bytes;

AnalysisState StateOver(Bytes bytes) {
    AnalysisState state;
    state.FileData = testing::ImageOf(bytes);
    return state;
}

struct QuantityCase {
    Bytes bytes;
    std::int32_t value;
    std::int32_t consumed;
};

class CalcDeltaTest : public ::testing::TestWithParam<QuantityCase> {};

TEST_P(CalcDeltaTest, ReadsValueAndStopsAfterLastByte) {
    const QuantityCase& c = GetParam();
    AnalysisState state = StateOver(c.bytes);
    EXPECT_EQ(CalcDelta(state), c.value);
    EXPECT_EQ(state.CurOffset, c.consumed);
    EXPECT_FALSE(state.ReadFailed);
}

// Each byte gives its low seven bits, and a set top bit says another follows: 0x81 0x00 is 1 * 128
// + 0 = 128. The 0x55 must stay unread, as the byte before it ends the quantity. The last case is
// the largest four-byte value, 2^28 - 1.
INSTANTIATE_TEST_SUITE_P(Quantities, CalcDeltaTest,
                         ::testing::Values(QuantityCase{{0x00, 0x55}, 0, 1},
                                           QuantityCase{{0x7F}, 127, 1},
                                           QuantityCase{{0x81, 0x00}, 128, 2},
                                           QuantityCase{{0xC0, 0x00}, 8192, 2},
                                           QuantityCase{{0xFF, 0xFF, 0xFF, 0x7F}, 268435455, 4}));

// The fourth byte still announces another, so the read fails with the cursor before the fifth,
// although that one would have ended the quantity.
TEST(CalcDeltaTest, FifthByteIsRefusedInsteadOfRead) {
    AnalysisState state = StateOver({0x80, 0x80, 0x80, 0x80, 0x00});
    CalcDelta(state);
    EXPECT_TRUE(state.ReadFailed);
    EXPECT_EQ(state.CurOffset, 4);
}

TEST(CalcDeltaTest, QuantityCutByEndOfImageFails) {
    AnalysisState state = StateOver({0x81, 0x80});
    CalcDelta(state);
    EXPECT_TRUE(state.ReadFailed);
    EXPECT_EQ(state.CurOffset, 2);
}

TEST(ReturnLongTest, ReadsChunkIdentifiersBigEndianWithoutMovingCursor) {
    AnalysisState state = StateOver({'M', 'T', 'h', 'd', 'M', 'T', 'r', 'k'});
    state.CurOffset = 3;
    EXPECT_EQ(ReturnLong(state, 0), 0x4D546864U);
    EXPECT_EQ(ReturnLong(state, 4), 0x4D54726BU);
    EXPECT_EQ(state.CurOffset, 3);
}

// 0xE7 * 256 + 0x28 is 59176; as a signed 16-bit number it would be -6360.
TEST(ReturnIntegerTest, HasNoSign) {
    AnalysisState state = StateOver({0xE7, 0x28});
    EXPECT_EQ(ReturnInteger(state, 0), 59176);
    EXPECT_EQ(state.CurOffset, 0);
}

TEST(ReadersTest, ReadsOutsideImageFailWithoutMovingCursor) {
    struct Case {
        const char* name;
        std::int32_t cursor;
        std::function<void(AnalysisState&)> read;
    };
    // In an image of four bytes, a long at 1 needs offsets 1 to 4 and an integer at 3 needs 3 and
    // 4: each is one byte short.
    const Case cases[] = {
        {"long across end", 2, [](AnalysisState& s) { ReturnLong(s, 1); }},
        {"long at negative offset", 2, [](AnalysisState& s) { ReturnLong(s, -1); }},
        {"long at largest offset", 2, [](AnalysisState& s) { ReturnLong(s, kMaxOffset); }},
        {"integer across end", 2, [](AnalysisState& s) { ReturnInteger(s, 3); }},
        {"byte at end", 4, [](AnalysisState& s) { GetByteData(s); }},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so that ReadFailed set by one cannot make the next pass.
        AnalysisState state = StateOver({1, 2, 3, 4});
        state.CurOffset = c.cursor;
        c.read(state);
        EXPECT_TRUE(state.ReadFailed) << c.name;
        EXPECT_EQ(state.CurOffset, c.cursor) << c.name;
    }
}

TEST(AddOffsetTest, StepsBackOverByteJustRead) {
    AnalysisState state = StateOver({0x90, 0x3C});
    EXPECT_EQ(GetByteData(state), 0x90);
    EXPECT_EQ(AddOffset(state, -1), 0);
    EXPECT_EQ(GetByteData(state), 0x90);
}

TEST(AddOffsetTest, HugeSkipStaysAtLargestPositionInsteadOfOverflowing) {
    // No image is loaded: the limit tested is that of the position itself, not the file's end.
    AnalysisState state;
    state.CurOffset = kMaxOffset - 2;
    EXPECT_EQ(AddOffset(state, kMaxOffset), kMaxOffset);
}

} // namespace
} // namespace quorvel
