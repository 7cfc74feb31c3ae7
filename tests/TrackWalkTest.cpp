#include "TrackWalk.h"
#include "MidiBytes.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>

namespace quorvel {
namespace {

using testing::Bytes;
using testing::Join;
using testing::Track;

struct GcdCase {
    std::int32_t a;
    std::int32_t b;
    std::int32_t gcd;
};

class GetGCDTest : public ::testing::TestWithParam<GcdCase> {};

TEST_P(GetGCDTest, Divides) { EXPECT_EQ(GetGCD(GetParam().a, GetParam().b), GetParam().gcd); }

INSTANTIATE_TEST_SUITE_P(Pairs, GetGCDTest,
                         ::testing::Values(GcdCase{0, 480, 480}, GcdCase{120, 0, 120},
                                           GcdCase{96, 480, 96}, GcdCase{100, 480, 20},
                                           GcdCase{7, 480, 1}, GcdCase{0, 0, 0},
                                           // consecutive Fibonacci numbers: the longest loop
                                           GcdCase{165580141, 102334155, 1},
                                           // a negative value must still end the loop
                                           GcdCase{-4, 6, 2}));

struct EventCase {
    const char* name;
    std::uint8_t runStatusBefore;
    Bytes bytes;
    std::int32_t cursorAfter;
    std::uint8_t runStatusAfter;
    bool trackEnded;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class PassEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(PassEventTest, StepsOverOneEvent) {
    const EventCase& c = GetParam();
    AnalysisState state;
    state.FileData = testing::ImageOf(c.bytes);
    state.RunStatus = c.runStatusBefore;
    PassEvent(state);
    EXPECT_EQ(state.CurOffset, c.cursorAfter);
    EXPECT_EQ(state.RunStatus, c.runStatusAfter);
    EXPECT_EQ(state.TrackEnded, c.trackEnded);
    EXPECT_FALSE(state.ReadFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Events, PassEventTest,
    ::testing::Values(
        EventCase{"note on", 0, {0x90, 0x3C, 0x64}, 3, 0x90, false},
        EventCase{"pitch bend", 0, {0xE0, 0x00, 0x40}, 3, 0xE0, false},
        EventCase{"program change", 0, {0xC5, 0x05}, 2, 0xC5, false},
        EventCase{"channel pressure", 0, {0xD0, 0x05}, 2, 0xD0, false},
        EventCase{"tempo meta", 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 6, 0xFF, false},
        EventCase{"end of track", 0x90, {0xFF, 0x2F, 0x00}, 3, 0xFF, true},
        EventCase{
            "system exclusive", 0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 7, 0xF0, false},
        EventCase{"escape", 0, {0xF7, 0x01, 0xF7}, 3, 0xF7, false},
        EventCase{"song position", 0, {0xF2, 0x01, 0x02}, 3, 0xF2, false},
        EventCase{"quarter frame", 0, {0xF1, 0x01}, 2, 0xF1, false},
        EventCase{"song select", 0, {0xF3, 0x01}, 2, 0xF3, false},
        EventCase{"tune request", 0, {0xF6, 0x00}, 1, 0xF6, false},
        EventCase{"clock", 0, {0xF8, 0x00}, 1, 0xF8, false},
        EventCase{"running note", 0x90, {0x3C, 0x00}, 2, 0x90, false},
        EventCase{"running program", 0xC0, {0x05, 0x00}, 1, 0xC0, false},
        // After a meta event a data byte is read as a meta type, so 2F ends the track.
        EventCase{"running meta", 0xFF, {0x2F, 0x00}, 2, 0xFF, true},
        // With no status seen yet nothing is skipped: the byte becomes the next delta.
        EventCase{"no status yet", 0, {0x3C, 0x00}, 0, 0, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A chunk placed after eight bytes of padding, so that "the cursor stayed on
// the chunk start" differs from offset 0.
constexpr std::int32_t kChunkStart = 8;

AnalysisState StateAtChunk(const Bytes& chunkAndRest, std::int32_t commonDiv = 480) {
    AnalysisState state;
    state.FileData = testing::ImageOf(Join({Bytes(kChunkStart, 0), chunkAndRest}));
    state.CurOffset = kChunkStart;
    state.CommonDiv = commonDiv;
    return state;
}

struct ChunkCase {
    const char* name;
    Bytes chunk;
    std::int32_t result;      // 1 walked, 0 refused
    std::int32_t commonDiv;   // from 480
    std::int32_t cursorAfter; // from the chunk's start
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ChunkCase& c, std::ostream* out) { *out << c.name; }

class AnalizeTrackTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(AnalizeTrackTest, WalksOrRefusesWithTheCursorWhereItBelongs) {
    const ChunkCase& c = GetParam();
    AnalysisState state = StateAtChunk(c.chunk);
    EXPECT_EQ(AnalizeTrack(state), c.result);
    EXPECT_EQ(state.CommonDiv, c.commonDiv);
    EXPECT_EQ(state.CurOffset, kChunkStart + c.cursorAfter);
}

std::string CaseName(const ::testing::TestParamInfo<ChunkCase>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The chunk claims 3 bytes and ends inside the note's data; what follows is
// the next chunk and must not be walked as this one.
Bytes OverrunningChunk() {
    Bytes chunk = Track({0x78, 0x90, 0x3C});
    chunk.insert(chunk.end(), {0x64, 0x01, 0x02, 0x03});
    return chunk;
}

INSTANTIATE_TEST_SUITE_P(
    Walked, AnalizeTrackTest,
    ::testing::Values(
        ChunkCase{"empty track", Track({0x00, 0xFF, 0x2F, 0x00}), 1, 480, 12},
        ChunkCase{"running status",
                  Track({0x60, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}), 1, 96,
                  19},
        // The delta 07 after End of Track would bring the divisor down to 1.
        ChunkCase{"bytes after end of track never read",
                  Track({0x00, 0xFF, 0x2F, 0x00, 0x07, 0x90, 0x3C, 0x64}), 1, 480, 16},
        ChunkCase{"event overrunning the chunk end", OverrunningChunk(), 1, 120, 11},
        ChunkCase{"huge skip length", Track({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}), 1, 480,
                  15}),
    CaseName);

Bytes ChunkWithLength(std::uint32_t length, std::size_t dataBytes) {
    Bytes out{'M', 'T', 'r', 'k'};
    testing::AppendBigEndian32(out, length);
    out.resize(out.size() + dataBytes, 0x00);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, AnalizeTrackTest,
    ::testing::Values(
        ChunkCase{"wrong identifier", {'M', 'T', 'r', 'X', 0, 0, 0, 0}, 0, 480, 0},
        ChunkCase{"identifier with top bit", {0x80, 'T', 'r', 'k', 0, 0, 0, 0}, 0, 480, 0},
        ChunkCase{"length longer than image", ChunkWithLength(100, 50), 0, 480, 8},
        ChunkCase{"length of all ones", ChunkWithLength(0xFFFFFFFF, 4), 0, 480, 8},
        ChunkCase{"identifier cut short", {'M', 'T', 'r'}, 0, 480, 0},
        ChunkCase{"length field cut short", {'M', 'T', 'r', 'k', 0, 0}, 0, 480, 8},
        ChunkCase{"delta cut by image end", Track({0x81}), 0, 480, 9},
        ChunkCase{"meta type past image end", Track({0x00, 0xFF}), 0, 480, 10},
        ChunkCase{"meta length past image end", Track({0x00, 0xFF, 0x01, 0x81}), 0, 480, 12},
        ChunkCase{"five-byte delta", Track({0x80, 0x80, 0x80, 0x80, 0x00, 0x90}), 0, 480, 12}),
    CaseName);

} // namespace
} // namespace quorvel
