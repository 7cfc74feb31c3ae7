#include "ExactPlacer.h"
#include "MidiBytes.h"
#include "RefusalTable.h"
#include "RescaleFile.h"
#include "RescalePlan.h"
#include "RescaledMessages.h"
#include "RewriteCheck.h"
#include "SafeWrite.h"
#include "StrictReader.h"
#include "TempDirectory.h"
#include "TickPlanner.h"
#include "TickRewrite.h"
#include "Utf8Text.h"
#include "WalkedFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <tuple>

namespace quorvel {
namespace {

using testing::Bytes;
using testing::Join;
using testing::MidiFile;
using testing::Track;
using testing::WithEnd;

using Kind = RescaleRefusalKind;

// The bytes at resolution `to` (the optimal one when none), which must be
// written.
Bytes Rescaled(const Bytes& file, std::optional<std::int32_t> to, bool round = false,
               RescaleReport* report = nullptr) {
    auto result = RescaleBytes(testing::ImageOf(file), {to, round, false});
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        ADD_FAILURE() << "refused, kind " << static_cast<int>(refusal->kind);
        return {};
    }
    const auto& rescaled = std::get<RescaledBytes>(result);
    if (report != nullptr) {
        *report = rescaled.report;
    }
    return Bytes(rescaled.image.begin(), rescaled.image.end());
}

RescaleRefusal Refused(const Bytes& file, std::optional<std::int32_t> to, bool round = false) {
    auto result = RescaleBytes(testing::ImageOf(file), {to, round, false});
    if (!std::holds_alternative<RescaleRefusal>(result)) {
        ADD_FAILURE() << "written";
        return {};
    }
    return std::get<RescaleRefusal>(result);
}

Bytes WithFormat(Bytes file, std::uint8_t format) {
    file[9] = format;
    return file;
}

struct ExactCase {
    const char* name;
    Bytes input;
    std::optional<std::int32_t> to;
    Bytes expected;
};

// Tracks that share bytes between cases.
const Bytes kTempoTrackWithTail = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                   0x83, 0x60, 0xFF, 0x2F, 0x00, 0xAA, 0xBB};
Bytes TempoTrackWithTail(std::uint8_t endDelta) {
    Bytes track = kTempoTrackWithTail;
    track.erase(track.begin() + 7, track.begin() + 9);
    track.insert(track.begin() + 7, endDelta);
    return track;
}

const ExactCase kExactCases[] = {
    {"RunningStatusWithinATrack",
     MidiFile(960, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00, 0x00, 0x40, 0x64, 0x83,
                             0x60, 0x40, 0x00})}),
     std::nullopt,
     MidiFile(2, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x01, 0x3C, 0x00, 0x00, 0x40, 0x64, 0x01, 0x40,
                           0x00})})},
    {"SystemExclusiveAndMetaEvents",
     MidiFile(96, {WithEnd({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x30, 0xFF,
                            0x01, 0x03, 'a',  'b',  'c',  0x30, 0xF7, 0x02, 0x01, 0x02})}),
     std::nullopt,
     MidiFile(2, {WithEnd({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x01, 0xFF,
                           0x01, 0x03, 'a',  'b',  'c',  0x01, 0xF7, 0x02, 0x01, 0x02})})},
    // 16384 takes three bytes and 1 takes one; a 0 in three bytes takes one.
    {"DeltaTimesWrittenShortest",
     MidiFile(0x4000,
              {WithEnd({0x80, 0x80, 0x00, 0x90, 0x3C, 0x64, 0x81, 0x80, 0x00, 0x3C, 0x00})}),
     std::nullopt, MidiFile(1, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x01, 0x3C, 0x00})})},
    // Bytes after End of Track and after the last track stay where they are.
    {"SeveralTracksAndBytesAfterTheEnd",
     Join({MidiFile(480, {kTempoTrackWithTail,
                          WithEnd({0x81, 0x70, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x00})}),
           {'X', 'Y', 'Z'}}),
     std::nullopt,
     Join({MidiFile(2, {TempoTrackWithTail(0x02),
                        WithEnd({0x01, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x00})}),
           {'X', 'Y', 'Z'}})},
    {"AnExactResolutionThatIsNotTheOptimal",
     MidiFile(480, {kTempoTrackWithTail,
                    WithEnd({0x81, 0x70, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x00})}),
     48,
     MidiFile(48, {TempoTrackWithTail(0x30),
                   WithEnd({0x18, 0x90, 0x3C, 0x64, 0x18, 0x80, 0x3C, 0x00})})},
    // Finer: 96 to 960 multiplies every delta time by 10, and 24 × 10 needs
    // two bytes.
    {"FinerMultipliesTheDeltaTimes",
     MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00})}), 960,
     MidiFile(960, {WithEnd({0x81, 0x70, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00})})},
    // 480 with deltas of 120 to 36: a multiple of the optimal 4 that does not
    // divide 480, so each delta time becomes 120 × 36 ÷ 480 = 9.
    {"AMultipleOfTheOptimalThatIsNoDivisor",
     MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x00})}), 36,
     MidiFile(36, {WithEnd({0x09, 0x90, 0x3C, 0x64, 0x09, 0x80, 0x3C, 0x00})})},
    // A chunk of another kind after the tracks is kept, and is no track.
    {"AnotherChunkAfterTheTracksIsKept",
     Join({MidiFile(96, {WithEnd({0x18, 0x90, 0x3C, 0x64})}),
           {'X', 'F', 'I', 'H', 0, 0, 0, 2, 0x01, 0x02}}),
     4,
     Join({MidiFile(4, {WithEnd({0x01, 0x90, 0x3C, 0x64})}),
           {'X', 'F', 'I', 'H', 0, 0, 0, 2, 0x01, 0x02}})},
    // The file's own division: copied as it is, a long zero delta included.
    {"TheDivisionItselfCopiesTheFile",
     MidiFile(96, {WithEnd({0x80, 0x00, 0x90, 0x3C, 0x64, 0x18, 0x3C, 0x00})}), 96,
     MidiFile(96, {WithEnd({0x80, 0x00, 0x90, 0x3C, 0x64, 0x18, 0x3C, 0x00})})},
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class ExactRescaleTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactRescaleTest, WritesTheExpectedBytesWithAndWithoutRounding) {
    const ExactCase& c = GetParam();
    RescaleReport report;
    EXPECT_EQ(Rescaled(c.input, c.to, false, &report), c.expected);
    EXPECT_TRUE(report.exact);
    EXPECT_EQ(report.cost.offGrid, 0);
    EXPECT_EQ(Rescaled(c.input, c.to, true), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ExactRescaleTest, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a rounded rescale reports, without the first event moved.
struct ExpectedCost {
    std::int64_t events = 0;
    std::int64_t offGrid = 0;
    std::int64_t offGridNotes = 0;
    std::int64_t notesLengthened = 0;
    std::int64_t notesKeptShort = 0;
    std::int64_t eventsPushed = 0;
    double maxError = 0;
    double maxErrorMs = 0;
};

struct RoundCase {
    const char* name;
    Bytes input;
    std::int32_t to;
    Bytes expected;
    ExpectedCost cost;
};

// 0.5 ticks at 48 per quarter note: 5.208 ms at 120 a minute, twice that at 60.
constexpr double kHalfTickAt48 = 500.0 / 96;

const RoundCase kRoundCases[] = {
    // Tick 1 of 96 is 0.5 of 48: a tie goes to the later tick.
    {"ATieGoesToTheLaterTick",
     MidiFile(96, {WithEnd({0x01, 0x90, 0x3C, 0x64, 0x0F, 0x80, 0x3C, 0x00})}),
     48,
     MidiFile(48, {WithEnd({0x01, 0x90, 0x3C, 0x64, 0x07, 0x80, 0x3C, 0x00})}),
     {3, 1, 1, 0, 0, 0, 1, kHalfTickAt48}},
    // Ticks 0 and 5 of 96 both round to 0 of 4: the note off goes to 1, and
    // End of Track after it.
    {"ANoteThatWouldVanishKeepsOneTick",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x05, 0x80, 0x3C, 0x00})}),
     4,
     MidiFile(4, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x00})}),
     {3, 2, 0, 1, 0, 1, 19, 19.0 / 96 * 500}},
    // A note on 9n with velocity 0 ends a note too. A lengthened note off
    // moves alone: the controller and the next note stay at their nearest
    // tick, ahead of it, and the note off follows them, its running status
    // still in force after the next note on.
    {"ALengthenedNoteOffMovesAlone",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x05, 0x3C, 0x00, 0x00, 0xB0, 0x07, 0x64, 0x01,
                            0x90, 0x3E, 0x64, 0x05, 0x3E, 0x00})}),
     4,
     MidiFile(4, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xB0, 0x07, 0x64, 0x00, 0x90, 0x3E, 0x64,
                           0x01, 0x3C, 0x00, 0x00, 0x3E, 0x00})}),
     {6, 5, 1, 2, 0, 1, 19, 19.0 / 96 * 500}},
    // The lengthened note off comes after a controller that set no running
    // status for it: its status byte is written again.
    {"ARunningStatusLostInTheReorderIsWritten",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x05, 0x3C, 0x00, 0x00, 0xB0, 0x07, 0x64})}),
     4,
     MidiFile(4,
              {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xB0, 0x07, 0x64, 0x01, 0x90, 0x3C, 0x00})}),
     {4, 3, 0, 1, 0, 1, 19, 19.0 / 96 * 500}},
    // A controller numbered as the note's key is no note on: the note off
    // belongs to the note on at 48, and keeps that note one tick long.
    {"AControllerIsNoNoteOn",
     MidiFile(96,
              {WithEnd({0x00, 0xB0, 0x3C, 0x00, 0x30, 0x90, 0x3C, 0x64, 0x05, 0x80, 0x3C, 0x00})}),
     4,
     MidiFile(4,
              {WithEnd({0x00, 0xB0, 0x3C, 0x00, 0x02, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x00})}),
     {4, 2, 0, 1, 0, 1, 19, 19.0 / 96 * 500}},
    // Two notes of one key within one tick of 4: the first note's end stays
    // with its start rather than pass the second note on; the second keeps
    // one tick.
    {"TwoNotesOfOneKeyWithinOneTick",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x03, 0x80, 0x3C, 0x00, 0x03, 0x90, 0x3C, 0x64,
                            0x03, 0x80, 0x3C, 0x00})}),
     4,
     MidiFile(4, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3C, 0x64,
                           0x01, 0x80, 0x3C, 0x00})}),
     {5, 4, 1, 1, 1, 1, 15, 15.0 / 96 * 500}},
    // A note of no length in the file has none afterwards either.
    {"ANoteWithoutLengthStaysSo",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00})}),
     4,
     MidiFile(4, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00})}),
     {3, 0, 0, 0, 0, 0, 0, 0}},
    // Ticks are rounded from where each event stands, never delta by delta:
    // events one tick of 3 apart land at 1, 1, 2, 3 of 2, where rounding
    // each delta time of 2/3 would give 1, 2, 3, 4.
    {"ErrorsNeverAddUp",
     MidiFile(3,
              {WithEnd({0x01, 0xC0, 0x01, 0x01, 0xC0, 0x02, 0x01, 0xC0, 0x03, 0x01, 0xC0, 0x04})}),
     2,
     MidiFile(2,
              {WithEnd({0x01, 0xC0, 0x01, 0x00, 0xC0, 0x02, 0x01, 0xC0, 0x03, 0x01, 0xC0, 0x04})}),
     {5, 4, 0, 0, 0, 0, 0.5, 0.5 / 3 * 500}},
    // The second tempo (60 a minute) holds from tick 96 across the tracks.
    {"MillisecondsFromTheTempoMap",
     MidiFile(96, {WithEnd({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0xFF, 0x51, 0x03, 0x0F,
                            0x42, 0x40}),
                   WithEnd({0x01, 0xC0, 0x01, 0x60, 0xC0, 0x02})}),
     48,
     MidiFile(48, {WithEnd({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x30, 0xFF, 0x51, 0x03, 0x0F,
                            0x42, 0x40}),
                   WithEnd({0x01, 0xC0, 0x01, 0x30, 0xC0, 0x02})}),
     {6, 3, 0, 0, 0, 0, 1, 2 * kHalfTickAt48}},
    // A tempo set in a later track times the earlier tracks too (format 1):
    // the note at tick 97 of the first track plays at 60 a minute.
    {"ATempoInALaterTrackTimesTheEarlierOnes",
     MidiFile(96, {WithEnd({0x01, 0xC0, 0x01, 0x60, 0xC0, 0x02}),
                   WithEnd({0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40})}),
     48,
     MidiFile(48, {WithEnd({0x01, 0xC0, 0x01, 0x30, 0xC0, 0x02}),
                   WithEnd({0x30, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40})}),
     {5, 3, 0, 0, 0, 0, 1, 2 * kHalfTickAt48}},
    // Format 2: the first track's tempo is its own; the second plays at 120.
    {"FormatTwoTracksKeepTheirOwnTempo",
     WithFormat(MidiFile(96, {WithEnd({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}),
                              WithEnd({0x01, 0xC0, 0x01, 0x60, 0xC0, 0x02})}),
                2),
     48,
     WithFormat(MidiFile(48, {WithEnd({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}),
                              WithEnd({0x01, 0xC0, 0x01, 0x30, 0xC0, 0x02})}),
                2),
     {5, 3, 0, 0, 0, 0, 1, kHalfTickAt48}},
};

void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.name; }

class RoundRescaleTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundRescaleTest, WritesTheNearestTicksAndStatesTheCost) {
    const RoundCase& c = GetParam();
    RescaleReport report;
    EXPECT_EQ(Rescaled(c.input, c.to, true, &report), c.expected);
    const RoundingCost& cost = report.cost;
    EXPECT_EQ(cost.events, c.cost.events);
    EXPECT_EQ(cost.offGrid, c.cost.offGrid);
    EXPECT_EQ(cost.offGridNotes, c.cost.offGridNotes);
    EXPECT_EQ(cost.notesLengthened, c.cost.notesLengthened);
    EXPECT_EQ(cost.notesKeptShort, c.cost.notesKeptShort);
    EXPECT_EQ(cost.eventsPushed, c.cost.eventsPushed);
    EXPECT_NEAR(cost.maxError, c.cost.maxError, 1e-9);
    EXPECT_NEAR(cost.maxErrorMs, c.cost.maxErrorMs, 1e-9);
    EXPECT_EQ(report.exact, cost.offGrid == 0);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundRescaleTest, ::testing::ValuesIn(kRoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StrictCase {
    const char* name;
    Bytes input;
    Kind kind;
    std::int32_t track;
    std::int64_t offset;
};

Bytes WithHeaderLength(Bytes file, std::uint8_t length) {
    file[7] = length;
    return file;
}

Bytes WithTrackCount(Bytes file, std::uint8_t count) {
    file[11] = count;
    return file;
}

// Files the check reads its own way, which a writer would have to guess at.
const StrictCase kStrictCases[] = {
    // The check takes 0x10 0x3C as a meta event under running status 0xFF;
    // a player takes the 0x3C at offset 32 for a note off's key.
    {"DataAfterAMetaEvent",
     MidiFile(96,
              {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'a', 0x10, 0x3C, 0x00})}),
     Kind::DataAfterMetaOrSysex, 1, 32},
    {"DataAfterSystemExclusive",
     MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x10, 0x3C, 0x00})}),
     Kind::DataAfterMetaOrSysex, 1, 31},
    // The second track opens with a data byte: the check lends it the first
    // track's note on.
    {"RunningStatusFromAnotherTrack",
     MidiFile(960, {{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00},
                    WithEnd({0x83, 0x60, 0x3E, 0x64, 0x83, 0x60, 0x3E, 0x00})}),
     Kind::DataWithoutStatus, 2, 40},
    // The note on's data runs past the chunk's end; the check absorbs it.
    {"AnEventPastTheChunkEnd", MidiFile(96, {{0x00, 0x90, 0x3C}}), Kind::EventCutShort, 1, 23},
    // The last delta time's second byte is the next chunk's "M".
    {"ADeltaTimeIntoTheNextChunk",
     MidiFile(410, {{0x00, 0x90, 0x3C, 0x64, 0x81}, testing::kEndOfTrack}), Kind::EventCutShort, 1,
     27},
    // The chunk ends right after a delta time: an event with nothing to it,
    // where the check reads on into the next chunk under running status.
    {"ADeltaTimeAtTheChunksEnd",
     MidiFile(96, {{0x00, 0x90, 0x3C, 0x64, 0x10}, testing::kEndOfTrack}), Kind::EventCutShort, 1,
     27},
    {"MoreTrackChunksThanTheHeaderSays",
     WithTrackCount(MidiFile(96, {testing::kEndOfTrack, testing::kEndOfTrack}), 1),
     Kind::TrackCountMismatch, 0, 26},
    {"AStatusByteNoFileHolds", MidiFile(96, {WithEnd({0x00, 0xF4})}), Kind::UndefinedStatus, 1, 23},
    {"AStatusByteAmongData", MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x90})}), Kind::StatusInData,
     1, 25},
    // The check never reads the header's length and finds the track at 14.
    {"AHeaderLengthOtherThanSix", WithHeaderLength(MidiFile(96, {testing::kEndOfTrack}), 10),
     Kind::HeaderLength, 0, 4},
};

void PrintTo(const StrictCase& c, std::ostream* out) { *out << c.name; }

class StrictReadingTest : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictReadingTest, RefusesWithTheTrackAndOffsetAndWritesNothing) {
    const StrictCase& c = GetParam();
    ASSERT_TRUE(testing::WalkFile(c.input).outcome.completed) << "the check reads it";
    testing::TempDirectory dir;
    dir.Write("in.mid", c.input);
    for (const bool round : {false, true}) {
        const RescaleResult result =
            RescaleFile(Utf8FromPath(dir.path() / "in.mid"), Utf8FromPath(dir.path() / "out.mid"),
                        {std::nullopt, round, false});
        ASSERT_TRUE(std::holds_alternative<RescaleRefusal>(result));
        const RescaleRefusal& refusal = std::get<RescaleRefusal>(result);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.track, c.track);
        EXPECT_EQ(refusal.offset, c.offset);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StrictReadingTest, ::testing::ValuesIn(kStrictCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The strict reader says why it reads no header: too short, or no "MThd".
TEST(StrictReaderTest, RefusesWhatHasNoHeader) {
    for (const Bytes& bytes :
         {Bytes{'M', 'T', 'h'}, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}}) {
        StrictReader reader(bytes);
        EXPECT_FALSE(reader.ReadHeader());
        EXPECT_EQ(reader.Refusal().kind, Kind::HeaderLength);
        EXPECT_EQ(reader.Refusal().offset, 0);
        EXPECT_EQ(reader.Next(), StrictReader::Step::Refused);
    }
}

TEST(RescaleTest, ADeltaTimeBeyondTheLargestQuantityIsRefused) {
    // Division 1 and a delta time of 2^24 ticks: at 32 it would need 2^29.
    const Bytes file =
        MidiFile(1, {WithEnd({0x00, 0xC0, 0x01, 0x88, 0x80, 0x80, 0x00, 0xC0, 0x02})});
    const RescaleRefusal refusal = Refused(file, 32);
    EXPECT_EQ(refusal.kind, Kind::DeltaTooLarge);
    EXPECT_EQ(refusal.track, 1);
    EXPECT_EQ(refusal.tick, 1 << 24);
    // At 15 it fits: 2^24 × 15 < 0x0FFFFFFF.
    EXPECT_FALSE(Rescaled(file, 15).empty());
    // The largest delta time there is, 0x0FFFFFFF = 3 × 89478485, is written:
    // division 1 at 3.
    const Bytes largest =
        MidiFile(1, {WithEnd({0x00, 0xC0, 0x01, 0xAA, 0xD5, 0xAA, 0x55, 0xC0, 0x02})});
    const Bytes written = Rescaled(largest, 3);
    ASSERT_FALSE(written.empty());
    const Bytes delta{0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x02};
    EXPECT_NE(std::search(written.begin(), written.end(), delta.begin(), delta.end()),
              written.end());
    // And rounded: division 2 at 3, a program at tick 1 (1.5, so 2) and one at
    // 178956971 (268435456.5, so 268435457), the largest delta apart.
    const Bytes rounded =
        MidiFile(2, {WithEnd({0x01, 0xC0, 0x01, 0xD5, 0xAA, 0xD5, 0x2A, 0xC0, 0x02})});
    const Bytes roundedWritten = Rescaled(rounded, 3, true);
    ASSERT_FALSE(roundedWritten.empty());
    EXPECT_NE(std::search(roundedWritten.begin(), roundedWritten.end(), delta.begin(), delta.end()),
              roundedWritten.end());
}

// The programs refuse an empty output name as a usage error; the rescale
// refuses it too, for any caller.
TEST(RescaleTest, AnEmptyOutputIsRefused) {
    const auto refusal = RefusedOutput("in.mid", "", false);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->kind, Kind::NoOutput);
}

TEST(RescaleTest, AWrittenFileThatDiffersIsCaught) {
    const Bytes file =
        MidiFile(960, {WithEnd({0x83, 0x60, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00})});
    const Bytes good = Rescaled(file, std::nullopt);
    const TempoMap tempos;
    const auto estimate = EstimateRescaleBytes(testing::ImageOf(file), {2, true, false});
    ASSERT_TRUE(std::holds_alternative<RescaleReport>(estimate));
    const RoundingCost reported = std::get<RescaleReport>(estimate).cost;
    // Both re-checks: by the rounding's promises, and by delta times scaled alone.
    for (const bool exact : {false, true}) {
        ASSERT_EQ(VerifyRewritten(file, good, 2, tempos, exact, reported), std::nullopt) << exact;
        // Refused where the written file first differs: the event's delta
        // time, the header, the bytes after the last track.
        const auto expectCaught = [&](const char* what, Bytes written, std::int64_t offset) {
            const auto refusal = VerifyRewritten(file, written, 2, tempos, exact, reported);
            EXPECT_TRUE(refusal.has_value()) << what << " " << exact;
            if (refusal) {
                EXPECT_EQ(refusal->kind, Kind::WrittenFileDiffers) << what << " " << exact;
                EXPECT_EQ(refusal->offset, offset) << what << " " << exact;
            }
        };
        Bytes changedNote = good;
        changedNote[24] = 0x3D; // the note on's key
        expectCaught("another key", changedNote, 22);
        Bytes changedTick = good;
        changedTick[22] = 2; // the note on's delta time
        expectCaught("another tick", changedTick, 22);
        Bytes changedDivision = good;
        changedDivision[13] = 4;
        expectCaught("another division", changedDivision, 0);
        Bytes longer = good;
        longer.push_back(0);
        expectCaught("a byte more", longer, static_cast<std::int64_t>(good.size()));
    }
}

// Memory handed to the rewrite is written into as new memory would be: the
// same bytes whether it has the room asked for, too little or too much.
TEST(RescaleTest, MemoryHandedToTheRewriteChangesNothing) {
    const Bytes file =
        MidiFile(960, {WithEnd({0x83, 0x60, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00})});
    const TempoMap tempos;
    for (const bool exact : {true, false}) {
        const auto plain = RewriteAtResolution(file, 2, tempos, true, exact);
        ASSERT_TRUE(std::holds_alternative<Rewritten>(plain));
        for (const std::size_t size :
             {RewriteRoom(file.size()), file.size(), RewriteRoom(file.size()) + 100}) {
            const auto handed =
                RewriteAtResolution(file, 2, tempos, true, exact, FileImage(size, 0xEE));
            ASSERT_TRUE(std::holds_alternative<Rewritten>(handed));
            EXPECT_EQ(std::get<Rewritten>(handed).image, std::get<Rewritten>(plain).image)
                << exact << " " << size;
        }
    }
}

// What is read back must be exactly the bytes that were checked: the first
// offset where it is not, across the read-back's 1 MiB pieces too.
TEST(RescaleTest, AFileReadBackIsComparedByteForByte) {
    testing::TempDirectory dir;
    const std::size_t size = (std::size_t{3} << 20) / 2;
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    const auto changedAt = [&](std::size_t at) {
        Bytes changed = bytes;
        changed[at] ^= 1;
        return changed;
    };
    struct Case {
        const char* name;
        Bytes file;
        std::optional<std::int64_t> differsAt;
    };
    const Case cases[] = {
        {"the same", bytes, std::nullopt},
        {"a byte changed early", changedAt(5), 5},
        {"a byte changed in the second piece", changedAt(1'200'000), 1'200'000},
        {"the last byte changed", changedAt(size - 1), size - 1},
        {"shorter, ending with a piece", Bytes(bytes.begin(), bytes.begin() + (1 << 20)), 1 << 20},
        {"empty", Bytes(), 0},
        {"a byte longer",
         [&] {
             Bytes longer = bytes;
             longer.push_back(0);
             return longer;
         }(),
         size},
    };
    for (const Case& c : cases) {
        const auto path = dir.Write("written.mid", c.file);
        const ReadBack readBack = CompareWithFile(path, bytes);
        EXPECT_TRUE(readBack.readable) << c.name;
        EXPECT_EQ(readBack.differsAt, c.differsAt) << c.name;
    }
    EXPECT_FALSE(CompareWithFile(dir.path() / "missing.mid", bytes).readable);
    EXPECT_EQ(CompareWithFile(dir.Write("empty.mid", {}), {}).differsAt, std::nullopt);
}

// The check runs beside the write, on the bytes being written; what it
// refuses is not written, and nothing is left behind.
TEST(RescaleTest, WhatTheCheckRefusesIsNotWritten) {
    testing::TempDirectory dir;
    const auto input = dir.Write("in.mid", {1, 2, 3});
    const Bytes bytes = {4, 5, 6, 7};
    for (const bool refuse : {false, true}) {
        std::vector<std::uint8_t> seen;
        const auto refusal = WriteSafely(
            input, dir.path() / "out.mid", testing::ImageOf(bytes), false,
            [&](std::span<const std::uint8_t> written) -> std::optional<RescaleRefusal> {
                seen.assign(written.begin(), written.end());
                if (!refuse) {
                    return std::nullopt;
                }
                RescaleRefusal why;
                why.kind = Kind::WrittenFileDiffers;
                why.offset = 2;
                return why;
            });
        EXPECT_EQ(seen, bytes) << refuse;
        EXPECT_EQ(refusal.has_value(), refuse);
        EXPECT_EQ(std::filesystem::exists(dir.path() / "out.mid"), !refuse);
        if (refusal) {
            EXPECT_EQ(refusal->offset, 2);
            EXPECT_EQ(refusal->path, Utf8FromPath(dir.path() / "out.mid"));
        } else {
            std::ifstream out(dir.path() / "out.mid", std::ios::binary);
            EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(out), {}), bytes);
        }
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                           std::filesystem::directory_iterator());
        EXPECT_EQ(entries, refuse ? 1 : 2) << "nothing left behind";
        std::filesystem::remove(dir.path() / "out.mid");
    }
}

// A file's rescale from its path, at a resolution the user named, starts
// the rewrite before the check has ended, taking the resolution to be
// exact: what it writes, or why it refuses, must be what the rescale in
// memory, which starts it after, gives.
void ExpectFileAsInMemoryOnce(const Bytes& file, const RescaleOptions& options,
                              const std::string& name) {
    const auto inMemory = RescaleBytes(testing::ImageOf(file), options);
    testing::TempDirectory dir;
    dir.Write("in.mid", file);
    const RescaleResult result = RescaleFile(Utf8FromPath(dir.path() / "in.mid"),
                                             Utf8FromPath(dir.path() / "out.mid"), options);
    if (const auto* expected = std::get_if<RescaleRefusal>(&inMemory)) {
        ASSERT_TRUE(std::holds_alternative<RescaleRefusal>(result)) << name;
        const RescaleRefusal& refusal = std::get<RescaleRefusal>(result);
        EXPECT_EQ(refusal.kind, expected->kind) << name;
        EXPECT_EQ(std::tuple(refusal.resolution, refusal.division, refusal.divisor, refusal.track,
                             refusal.offset, refusal.tick, refusal.value),
                  std::tuple(expected->resolution, expected->division, expected->divisor,
                             expected->track, expected->offset, expected->tick, expected->value))
            << name;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.mid")) << name;
        return;
    }
    const RescaledBytes& expected = std::get<RescaledBytes>(inMemory);
    ASSERT_TRUE(std::holds_alternative<RescaleReport>(result)) << name;
    const RescaleReport& report = std::get<RescaleReport>(result);
    EXPECT_EQ(std::tuple(report.division, report.divisor, report.resolution, report.tracks,
                         report.exact, report.cost.events, report.cost.offGrid),
              std::tuple(expected.report.division, expected.report.divisor,
                         expected.report.resolution, expected.report.tracks, expected.report.exact,
                         expected.report.cost.events, expected.report.cost.offGrid))
        << name;
    std::ifstream out(dir.path() / "out.mid", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(out), {}),
              Bytes(expected.image.begin(), expected.image.end()))
        << name;
}

// The file with a text event of kSecondCoreFrom bytes first in its first
// track, where it has one at 14 whose length can grow by it: a file large
// enough for the rescale to hand work to a second core.
std::optional<Bytes> Enlarged(const Bytes& file) {
    constexpr std::size_t kTrackData = 22;
    if (file.size() < kTrackData || !std::equal(file.begin() + 14, file.begin() + 18, "MTrk")) {
        return std::nullopt;
    }
    Bytes text = {0x00, 0xFF, 0x01};
    for (int shift = 21; shift > 0; shift -= 7) {
        text.push_back(static_cast<std::uint8_t>(0x80 | ((kSecondCoreFrom >> shift) & 0x7F)));
    }
    text.push_back(static_cast<std::uint8_t>(kSecondCoreFrom & 0x7F));
    text.resize(text.size() + kSecondCoreFrom, 'x');
    const std::uint64_t length = (std::uint64_t{file[18]} << 24) | (std::uint64_t{file[19]} << 16) |
                                 (std::uint64_t{file[20]} << 8) | file[21];
    if (length + text.size() > 0xFFFFFFFF) {
        return std::nullopt;
    }
    Bytes out(file.begin(), file.begin() + 18);
    testing::AppendBigEndian32(out, static_cast<std::uint32_t>(length + text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), file.begin() + kTrackData, file.end());
    return out;
}

// As the file, and as the file made large enough for the rescale to work on
// two cores: the rewrite beside the check and the check beside the write.
void ExpectFileAsInMemory(const Bytes& file, const RescaleOptions& options,
                          const std::string& name) {
    ExpectFileAsInMemoryOnce(file, options, name);
    if (const std::optional<Bytes> large = Enlarged(file)) {
        ExpectFileAsInMemoryOnce(*large, options, name + ", enlarged");
    }
}

TEST(RescaleFileTest, WritesWhatTheRescaleInMemoryWrites) {
    for (const ExactCase& c : kExactCases) {
        for (const bool round : {false, true}) {
            ExpectFileAsInMemory(c.input, {c.to, round, false}, c.name);
        }
    }
    // Named resolutions that are not exact: the rewrite begun as if they
    // were stops, and the planner's rewrite, or the refusal, follows.
    for (const RoundCase& c : kRoundCases) {
        for (const bool round : {false, true}) {
            ExpectFileAsInMemory(c.input, {c.to, round, false}, c.name);
        }
    }
    for (const StrictCase& c : kStrictCases) {
        for (const std::optional<std::int32_t> to : {std::optional<std::int32_t>(), {96}}) {
            ExpectFileAsInMemory(c.input, {to, true, false}, c.name);
        }
    }
    const Bytes notes = WithEnd({0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00});
    // The divisor steps from 480 to 240 and, later, to 120: the optimal 4,
    // and 8, are exact; 2 is not.
    const Bytes laterStep = MidiFile(
        480, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x00, 0x83, 0x60, 0x90, 0x3E,
                       0x64, 0x83, 0x60, 0x3E, 0x00, 0x78, 0x90, 0x40, 0x64, 0x78, 0x40, 0x00})});
    // A step, then data after a meta event, which only the strict reading
    // refuses, then another step.
    const Bytes refusedAfterAStep =
        MidiFile(480, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C, 0x00, 0x00, 0xFF,
                                0x01, 0x00, 0x00, 0x3C, 0x00, 0x78, 0x3E, 0x00})});
    const struct {
        const char* name;
        Bytes input;
        std::optional<std::int32_t> to;
    } cases[] = {
        {"ALaterDivisorStep", laterStep, std::nullopt},
        {"ALaterDivisorStepNamed", laterStep, 8},
        {"ALaterDivisorStepNamedNotExact", laterStep, 2},
        {"RefusedAfterAStep", refusedAfterAStep, std::nullopt},
        // Refused before any rewrite: nothing may be rewritten on the guess.
        {"ZeroDivision", MidiFile(0, {notes}), 96},
        {"SmpteDivision", MidiFile(0xE728, {notes}), 96},
        {"NoResolution", MidiFile(96, {notes}), 0},
        {"TooFineAResolution", MidiFile(96, {notes}), kLargestResolution + 1},
        {"ATrackTheCheckRefuses", Join({testing::Header(1, 96), {'M', 'T', 'r', 'X', 0, 0, 0, 0}}),
         48},
        {"NoDivisorStep", MidiFile(96, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00})}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        for (const bool round : {false, true}) {
            ExpectFileAsInMemory(c.input, {c.to, round, false}, c.name);
        }
    }
}

// Scaling each delta time alone is the planner's own answer wherever every
// event lands on a whole tick; where one does not, it gives way to the
// planner.
TEST(ExactPlacerTest, AgreesWithThePlannerAndGivesWayWhereAnEventWouldMove) {
    std::mt19937 random(5);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const TempoMap tempos;
    for (int round = 0; round < 200; ++round) {
        const std::int32_t division = std::array{96, 120, 480, 960, 1000}[pick(0, 4)];
        const std::vector<std::int32_t> divisors = [&] {
            std::vector<std::int32_t> found;
            for (std::int32_t d = 1; d <= division; ++d) {
                if (division % d == 0) {
                    found.push_back(d);
                }
            }
            return found;
        }();
        const std::int32_t divisor =
            divisors[static_cast<std::size_t>(pick(0, static_cast<int>(divisors.size()) - 1))];
        const std::vector<std::int32_t> exact = ExactResolutions(division, divisor);
        std::vector<std::int32_t> resolutions = exact;
        resolutions.push_back(exact.back() * pick(2, 20));
        for (const std::int32_t resolution : resolutions) {
            TickPlanner planner(division, resolution, tempos);
            ExactPlacer placer(division, resolution);
            planner.StartTrack(1);
            placer.StartTrack(1);
            std::int64_t tick = 0;
            for (int e = 0; e < 100; ++e) {
                StrictEvent event;
                event.delta = static_cast<std::uint32_t>(divisor * pick(0, 8));
                tick += event.delta;
                event.tick = tick;
                event.status = e % 2 == 0 ? 0x90 : 0x80;
                event.data1 = 60;
                event.data2 = e % 2 == 0 ? 100 : 0;
                ASSERT_TRUE(planner.Place(event));
                ASSERT_EQ(planner.Ready().size(), 1u);
                ASSERT_EQ(placer.Place(event), planner.Ready()[0].tick)
                    << "round " << round << " at " << resolution << " event " << e;
            }
            EXPECT_EQ(placer.Cost(), planner.Cost());
        }
    }
    // 480 at 7 is not exact: a delta time of 120 would move.
    ExactPlacer placer(480, 7);
    placer.StartTrack(1);
    StrictEvent event;
    event.delta = 120;
    event.tick = 120;
    EXPECT_EQ(placer.Place(event), std::nullopt);
    const Bytes file = MidiFile(480, {WithEnd({0x78, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x00})});
    const auto rewritten = RewriteAtResolution(file, 7, tempos, true, true);
    ASSERT_TRUE(std::holds_alternative<Rewritten>(rewritten));
    const Rewritten& done = std::get<Rewritten>(rewritten);
    EXPECT_FALSE(done.scaledExactly);
    EXPECT_EQ(done.cost.offGrid, 3); // the planner's answer: both notes and the end move
    EXPECT_EQ(VerifyRewritten(file, done.image, 7, tempos, false, done.cost), std::nullopt);
}

// The rounded re-check holds what the rounding promises, not what the
// planner did: a planner that put one event two ticks late, or reported
// other figures than it wrote, or broke a key's order, makes a refusal.
TEST(RescaleTest, TheRoundedReCheckRefusesWhatAFaultyPlannerWouldWrite) {
    // Division 960 at 48 (20 ticks a tick): a program change at 0, a note
    // from 30 to 50 (ticks 2 and 3 at 48), a controller at 100 (tick 5).
    const Bytes file = MidiFile(960, {WithEnd({0x00, 0xC0, 0x05, 0x1E, 0x90, 0x3C, 0x64, 0x14, 0x80,
                                               0x3C, 0x00, 0x32, 0xB0, 0x07, 0x64})});
    const TempoMap tempos;
    const auto rewritten = RewriteAtResolution(file, 48, tempos, true, false);
    ASSERT_TRUE(std::holds_alternative<Rewritten>(rewritten));
    const Rewritten& done = std::get<Rewritten>(rewritten);
    ASSERT_EQ(VerifyRewritten(file, done.image, 48, tempos, false, done.cost), std::nullopt);
    // The written track: 00 C0 05, 02 90 3C 64, 01 80 3C 00, 02 B0 07 64, 00 FF 2F 00.
    const Bytes planned(done.image.begin(), done.image.end());
    const std::size_t events = smf::kHeaderSize + 8;
    ASSERT_EQ(planned[events + 3], 0x02);
    const auto expectRefused = [&](const char* what, const Bytes& written,
                                   const RoundingCost& reported) {
        const auto refusal = VerifyRewritten(file, written, 48, tempos, false, reported);
        ASSERT_TRUE(refusal.has_value()) << what;
        EXPECT_EQ(refusal->kind, Kind::WrittenFileDiffers) << what;
    };
    // The note on two ticks late (tick 4, exactly 1.5 + 1 from 1.5), the
    // note off after it: the rest keeps its ticks.
    Bytes late = planned;
    late[events + 3] = 0x04;
    late[events + 7] = 0x00;
    late[events + 11] = 0x01;
    expectRefused("an event two ticks late", late, done.cost);
    // The file as planned, with other figures reported.
    RoundingCost other = done.cost;
    ++other.notesLengthened;
    expectRefused("figures other than written", planned, other);
    // The note off before its note on, at the same tick.
    Bytes swapped = planned;
    std::swap_ranges(swapped.begin() + static_cast<std::ptrdiff_t>(events + 4),
                     swapped.begin() + static_cast<std::ptrdiff_t>(events + 7),
                     swapped.begin() + static_cast<std::ptrdiff_t>(events + 8));
    swapped[events + 7] = 0x00;
    swapped[events + 11] = 0x03;
    expectRefused("a key's events out of order", swapped, done.cost);
}

// The re-check's comparison of products says what placing the delta time
// says: the one delta time it becomes where it lands on a whole tick, and
// none where it does not.
TEST(ExactPlacerTest, ScalesAsItPlaces) {
    std::mt19937 random(11);
    for (const auto& [division, resolution] :
         {std::pair{480, 16}, {480, 960}, {480, 36}, {96, 96}, {1000, 7}, {32767, 1}}) {
        ExactPlacer placer(division, resolution);
        placer.StartTrack(1);
        std::int64_t previous = 0;
        for (int e = 0; e < 2000; ++e) {
            StrictEvent event;
            event.delta = e < 1000 ? static_cast<std::uint32_t>(random() % 5000)
                                   : static_cast<std::uint32_t>(random() & 0x0FFFFFFF);
            const auto placed = placer.Place(event);
            const std::uint64_t near = std::uint64_t{event.delta} *
                                       static_cast<std::uint64_t>(resolution) /
                                       static_cast<std::uint64_t>(division);
            for (std::uint64_t to = near > 0 ? near - 1 : 0; to <= near + 1; ++to) {
                const bool expected = placed && *placed - previous == static_cast<std::int64_t>(to);
                EXPECT_EQ(placer.Scales(event.delta, static_cast<std::uint32_t>(to)), expected)
                    << division << " at " << resolution << ": " << event.delta << " to " << to;
            }
            if (placed) {
                previous = *placed;
            }
        }
    }
}

// The planner keeps only the number of note ons placed before the latest
// tick, and holds back only the events of one tick behind a lengthened note
// off; held here against the plain form, which pairs every note on with its
// note off first in first out, decides every tick, then sorts the track, on
// random notes of few keys.
TEST(TickPlannerTest, AgreesWithThePlainForm) {
    std::mt19937 random(11);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const TempoMap tempos;
    std::int64_t lengthened = 0;
    std::int64_t keptShort = 0;
    for (int round = 0; round < 300; ++round) {
        const std::int32_t division = 96;
        const std::int32_t resolution = pick(1, 12);
        TickPlanner planner(division, resolution, tempos);
        planner.StartTrack(1);
        std::vector<StrictEvent> events;
        std::int64_t tick = 0;
        for (int e = 0; e < 200; ++e) {
            tick += pick(0, 1) == 0 ? 0 : pick(0, 40);
            StrictEvent event;
            event.tick = tick;
            event.deltaOffset = static_cast<std::size_t>(e); // names the event
            const int kind = pick(0, 2);
            event.status = kind == 0 ? 0x90 : kind == 1 ? 0x80 : 0xB0;
            event.data1 = static_cast<std::uint8_t>(60 + pick(0, 2));
            event.data2 = static_cast<std::uint8_t>(kind == 0 && pick(0, 4) != 0 ? 100 : 0);
            events.push_back(event);
        }
        std::vector<std::size_t> order;
        for (const StrictEvent& event : events) {
            ASSERT_TRUE(planner.Place(event));
            for (const PlacedEvent& placed : planner.Ready()) {
                order.push_back(placed.event.deltaOffset);
            }
        }
        planner.FinishTrack();
        for (const PlacedEvent& placed : planner.Ready()) {
            order.push_back(placed.event.deltaOffset);
        }
        // The plain form.
        const std::size_t count = events.size();
        std::vector<std::int64_t> nearest(count);
        std::vector<std::int64_t> placed(count);
        std::vector<bool> longer(count);
        std::map<int, std::vector<std::size_t>> sounding;
        for (std::size_t i = 0; i < count; ++i) {
            const StrictEvent& event = events[i];
            nearest[i] = placed[i] = (2 * event.tick * resolution + division) / (2 * division);
            const bool on = event.status == 0x90 && event.data2 != 0;
            const bool off = event.status == 0x80 || (event.status == 0x90 && event.data2 == 0);
            auto& notes = sounding[event.data1];
            if (off && !notes.empty()) {
                const std::size_t j = notes.front();
                notes.erase(notes.begin());
                if (event.tick > events[j].tick && nearest[i] == nearest[j]) {
                    placed[i] = nearest[i] + 1;
                    longer[i] = true;
                }
            } else if (on) {
                notes.push_back(i);
            }
        }
        // A lengthened note off stays where it was when a later note of its key
        // lands on its old tick; the later events are decided first.
        for (std::size_t i = count; i-- > 0;) {
            if (!longer[i]) {
                continue;
            }
            ++lengthened;
            for (std::size_t k = i + 1; k < count; ++k) {
                if (events[k].status != 0xB0 && events[k].data1 == events[i].data1 &&
                    placed[k] == nearest[i]) {
                    placed[i] = nearest[i];
                    ++keptShort;
                    break;
                }
            }
        }
        std::vector<std::size_t> expected(count);
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return placed[a] < placed[b]; });
        ASSERT_EQ(order, expected) << "round " << round << " at " << resolution;
    }
    // Both cases came up.
    EXPECT_GT(lengthened, 0);
    EXPECT_GT(keptShort, 0);
}

struct ChoiceCase {
    const char* name;
    CheckOutcome outcome;
    RescaleOptions options;
    std::variant<std::int32_t, Kind> expected;
};

CheckOutcome Completed(std::int32_t division, std::int32_t divisor) {
    CheckOutcome outcome;
    outcome.found = outcome.completed = true;
    outcome.division = division;
    outcome.tracks = 1;
    outcome.divisor = divisor;
    return outcome;
}

const ChoiceCase kChoiceCases[] = {
    {"OptimalByDefault", Completed(480, 120), {}, 4},
    {"ADivisor", Completed(480, 120), {160}, 160},
    {"FinerExact", Completed(96, 24), {960}, 960},
    {"TheLargest", Completed(96, 24), {32764}, 32764},
    {"AMultipleOfTheOptimalThatIsNoDivisor", Completed(480, 120), {64}, 64},
    {"NotAMultipleOfTheOptimal", Completed(480, 120), {66}, Kind::NotExact},
    {"CoarserThanTheOptimal", Completed(480, 120), {2}, Kind::NotExact},
    {"BetweenHalfTheDivisionAndIt", Completed(480, 1), {300}, Kind::NotExact},
    {"FinerButNotAMultiple", Completed(96, 1), {100}, Kind::NotExact},
    {"RoundingTakesAny", Completed(480, 1), {300, true}, 300},
    {"Zero", Completed(480, 120), {0, true}, Kind::ResolutionOutOfRange},
    {"SmpteSized", Completed(96, 24), {32768, true}, Kind::ResolutionOutOfRange},
    {"SmpteDivision", Completed(0xE728, 0xE728), {}, Kind::SmpteDivision},
    {"DivisionZero", Completed(0, 16), {}, Kind::ZeroDivision},
    {"AFailedCheck", CheckOutcome{}, {}, Kind::CheckFailed},
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ChooseResolutionTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseResolutionTest, ChoosesOrRefuses) {
    const ChoiceCase& c = GetParam();
    const auto chosen = ChooseResolution(c.outcome, c.options);
    if (const auto* resolution = std::get_if<std::int32_t>(&c.expected)) {
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(chosen));
        EXPECT_EQ(std::get<std::int32_t>(chosen), *resolution);
    } else {
        ASSERT_TRUE(std::holds_alternative<RescaleRefusal>(chosen));
        EXPECT_EQ(std::get<RescaleRefusal>(chosen).kind, std::get<Kind>(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ChooseResolutionTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RescaleTest, ExactResolutions) {
    EXPECT_EQ(ExactResolutions(480, 120),
              (std::vector<std::int32_t>{4, 8, 12, 16, 20, 24, 32, 40, 48, 60, 80, 96, 120, 160,
                                         240, 480}));
    EXPECT_EQ(ExactResolutions(96, 16), (std::vector<std::int32_t>{6, 12, 24, 48, 96}));
    EXPECT_TRUE(ExactResolutions(0, 16).empty());
    EXPECT_FALSE(IsExactResolution(96, 0, 4));
    EXPECT_TRUE(ExactResolutions(96, 0).empty());
}

// A random file that checks and reads strictly: events of every kind on
// delta times that are multiples of a unit, running status, notes of every
// length, bytes after End of Track and after the last track.
Bytes RandomFile(std::mt19937& random) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint16_t units[] = {1, 5, 24, 120, 480, 7 * 960};
    const std::uint16_t divisions[] = {96, 480, 960, 7 * 960, 0x4000, 0x7FFF};
    const auto division = divisions[pick(0, 5)];
    const auto unit = units[pick(0, 5)];
    const int tracks = pick(1, 4);
    Bytes file = testing::Header(static_cast<std::uint16_t>(tracks), division);
    for (int t = 0; t < tracks; ++t) {
        Bytes data;
        const int events = pick(0, 30);
        for (int e = 0; e < events; ++e) {
            const std::uint32_t delta =
                static_cast<std::uint32_t>(pick(0, 1) == 0 ? pick(0, 3) : pick(0, 3000)) * unit;
            Bytes quantity;
            for (std::uint32_t rest = delta >> 7; rest != 0; rest >>= 7) {
                quantity.insert(quantity.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
            }
            quantity.push_back(static_cast<std::uint8_t>(delta & 0x7F));
            data.insert(data.end(), quantity.begin(), quantity.end());
            const auto key = static_cast<std::uint8_t>(0x3C + pick(0, 2));
            switch (pick(0, 5)) {
            case 0: // a note on, and another under running status
                data.insert(data.end(),
                            {0x90, key, 0x64, 0x00, static_cast<std::uint8_t>(key + 3), 0x64});
                break;
            case 1:
                data.insert(data.end(), {static_cast<std::uint8_t>(0xC0 | pick(0, 15)), 0x05});
                break;
            case 2:
                data.insert(data.end(), {0xF0, 0x03, 0x7E, 0x09, 0xF7});
                break;
            case 3:
                data.insert(data.end(), {0xFF, 0x51, 0x03, 0x07,
                                         static_cast<std::uint8_t>(pick(0, 255)), 0x20});
                break;
            case 4:
                data.insert(data.end(), {0x90, key, 0x00});
                break;
            default:
                data.insert(data.end(), {0x80, key, 0x00});
                break;
            }
        }
        data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
        for (int tail = pick(0, 2); tail > 0; --tail) {
            data.push_back(static_cast<std::uint8_t>(pick(0, 255)));
        }
        const Bytes chunk = Track(data);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    for (int tail = pick(0, 3); tail > 0; --tail) {
        file.push_back(static_cast<std::uint8_t>(pick(0, 255)));
    }
    return file;
}

// What must hold of a file written at any resolution: the check's own walk
// finds the same bytes besides the division, lengths and delta times, where
// no event changed its place; UnsoundRescale's properties (the same
// messages, in each key's order, each near its exact time); and, for an
// exact resolution, the same file with and without rounding.
void ExpectSoundRescale(const Bytes& file, std::int32_t resolution, const std::string& name) {
    auto result = RescaleBytes(testing::ImageOf(file), {resolution, true, false});
    if (const auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        ASSERT_TRUE(CategoryOf(refusal->kind) == RefusalCategory::StrictReading ||
                    refusal->kind == Kind::CheckFailed || refusal->kind == Kind::SmpteDivision ||
                    refusal->kind == Kind::ZeroDivision || refusal->kind == Kind::DeltaTooLarge)
            << name << " at " << resolution << ": kind " << static_cast<int>(refusal->kind);
        return;
    }
    const RescaledBytes& rescaled = std::get<RescaledBytes>(result);
    const RoundingCost& cost = rescaled.report.cost;
    const Bytes output(rescaled.image.begin(), rescaled.image.end());
    const testing::WalkedFile walkedBefore = testing::WalkFile(file);
    const testing::WalkedFile walkedAfter = testing::WalkFile(output);
    ASSERT_TRUE(walkedAfter.outcome.completed) << name;
    ASSERT_EQ(*walkedAfter.outcome.division, resolution) << name;
    if (cost.notesLengthened == 0) {
        ASSERT_EQ(walkedBefore.kept, walkedAfter.kept) << name << " at " << resolution;
    }
    EXPECT_EQ(
        testing::UnsoundRescale(file, output, resolution, cost.notesLengthened + cost.eventsPushed),
        "")
        << name << " at " << resolution;
    EXPECT_EQ(cost.events, std::ssize(testing::MessagesOf(file))) << name;
    if (rescaled.report.exact) {
        auto plain = RescaleBytes(testing::ImageOf(file), {resolution, false, false});
        ASSERT_TRUE(std::holds_alternative<RescaledBytes>(plain)) << name;
        EXPECT_EQ(std::get<RescaledBytes>(plain).image, rescaled.image) << name;
        EXPECT_EQ(cost.offGrid, 0) << name;
        // The exact rescale's own loop writes what the planner's general
        // form writes.
        const TempoMap tempos;
        const auto planned = RewriteAtResolution(file, resolution, tempos, true, false);
        ASSERT_TRUE(std::holds_alternative<Rewritten>(planned)) << name;
        EXPECT_EQ(std::get<Rewritten>(planned).image, rescaled.image) << name;
    }
}

// A glissando of short notes, each starting 15 ticks of 480 after the last:
// at 24 two notes start on most ticks, and each keeps one tick by its note
// off alone. Rounding that pushed the events behind a lengthened note off
// carried the whole run later and later.
TEST(RescaleTest, AGlissandoNeverDrifts) {
    for (const std::int64_t length : {2, 12}) {
        std::vector<std::pair<std::int64_t, Bytes>> events;
        for (int note = 0; note < 60; ++note) {
            const auto key = static_cast<std::uint8_t>(36 + note);
            events.push_back({note * 15, {0x90, key, 0x64}});
            events.push_back({note * 15 + length, {0x80, key, 0x00}});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Bytes data;
        std::int64_t previous = 0;
        for (const auto& [tick, message] : events) {
            data.push_back(static_cast<std::uint8_t>(tick - previous)); // below 128
            data.insert(data.end(), message.begin(), message.end());
            previous = tick;
        }
        const Bytes file = MidiFile(480, {WithEnd(data)});
        ExpectSoundRescale(file, 24, "length " + std::to_string(length));
        auto result = RescaleBytes(testing::ImageOf(file), {24, true, false});
        ASSERT_TRUE(std::holds_alternative<RescaledBytes>(result));
        const RoundingCost& cost = std::get<RescaledBytes>(result).report.cost;
        // 1.5 ticks of 24 are 30 ticks of 480.
        EXPECT_LE(cost.maxError, 30) << "length " << length;
        EXPECT_GT(cost.notesLengthened, 0) << "length " << length;
    }
}

// Every exact resolution no finer than the division, a finer one, and
// lossy ones.
void ExpectSoundAtManyResolutions(const Bytes& file, const std::string& name) {
    const CheckOutcome outcome = testing::WalkFile(file).outcome;
    if (!outcome.completed || !outcome.Optimal() || *outcome.division > kLargestResolution) {
        return;
    }
    std::vector<std::int32_t> resolutions = ExactResolutions(*outcome.division, *outcome.divisor);
    for (const std::int32_t resolution : {1, 7, 48, 96, 100, 960, 32767}) {
        resolutions.push_back(resolution);
    }
    if (*outcome.Optimal() * 10 <= kLargestResolution) {
        resolutions.push_back(*outcome.Optimal() * 10);
    }
    for (const std::int32_t resolution : resolutions) {
        ExpectSoundRescale(file, resolution, name);
    }
}

TEST(RescalePropertyTest, GeneratedFilesAtAnyResolution) {
    std::mt19937 random(20261213);
    for (int i = 0; i < 200; ++i) {
        ExpectSoundAtManyResolutions(RandomFile(random), "file " + std::to_string(i));
    }
}

TEST(RescalePropertyTest, SharedFilesAtAnyResolution) {
    const std::filesystem::path suite = QUORVEL_SHARED_MIDI_DIR;
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << suite;
    }
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ExpectSoundAtManyResolutions(file, entry.path().filename().string());
    }
}

} // namespace
} // namespace quorvel

namespace quorvel {
namespace {

// Each event of a Standard MIDI File with its time in microseconds, read
// here on its own: the tempo events of every track make one map (format 1),
// each event keyed by its track, its bytes and which of those it is.
using EventKey = std::tuple<int, std::vector<std::uint8_t>, int>;
struct TimedEvent {
    std::int64_t tick = 0;
    double micros = 0;
};
std::map<EventKey, TimedEvent> TimedEvents(const Bytes& file) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(file.at(i)); };
    const std::int32_t division = static_cast<std::int32_t>(at(12) << 8 | at(13));
    std::vector<std::tuple<int, std::int64_t, std::vector<std::uint8_t>>> events;
    std::map<std::int64_t, std::uint32_t> tempos;
    std::size_t pos = 14;
    for (int track = 1; pos < file.size(); ++track) {
        const std::size_t end =
            pos + 8 + (at(pos + 4) << 24 | at(pos + 5) << 16 | at(pos + 6) << 8 | at(pos + 7));
        pos += 8;
        std::int64_t tick = 0;
        std::uint8_t status = 0;
        while (pos < end) {
            std::uint32_t delta = 0;
            do {
                delta = delta << 7 | (at(pos) & 0x7F);
            } while (at(pos++) & 0x80);
            tick += delta;
            if (at(pos) & 0x80) {
                status = file.at(pos++);
            }
            std::vector<std::uint8_t> bytes{status};
            std::size_t length = 0;
            if (status == 0xFF) {
                bytes.push_back(file.at(pos++));
                length = file.at(pos++);
            } else {
                length = (status & 0xE0) == 0xC0 ? 1 : 2;
            }
            bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(pos),
                         file.begin() + static_cast<std::ptrdiff_t>(pos + length));
            pos += length;
            if (status == 0xFF && bytes[1] == 0x51) {
                tempos[tick] = bytes[2] << 16 | bytes[3] << 8 | bytes[4];
            }
            events.emplace_back(track, tick, std::move(bytes));
        }
    }
    const auto micros = [&](std::int64_t tick) {
        double time = 0;
        std::int64_t from = 0;
        std::uint32_t tempo = 500000;
        for (const auto& [change, next] : tempos) {
            if (change > tick) {
                break;
            }
            time += static_cast<double>(change - from) * tempo / division;
            from = change;
            tempo = next;
        }
        return time + static_cast<double>(tick - from) * tempo / division;
    };
    std::map<EventKey, TimedEvent> timed;
    std::map<std::pair<int, std::vector<std::uint8_t>>, int> seen;
    for (const auto& [track, tick, bytes] : events) {
        const int which = seen[{track, bytes}]++;
        timed[{track, bytes, which}] = {tick, micros(tick)};
    }
    return timed;
}

// The largest error the rescale states is the largest move in time of an
// event it moves, each event's time taken from the file and from the
// written file's own tempo events: tempo events that move carry every event
// after them along.
TEST(RescaleTest, TheStatedErrorIsTheLargestMoveInTime) {
    // Division 96. Track 1: 120 quarter notes a minute, then 60 from tick
    // 7 and 90 from tick 101, ticks that rounding to 4 (24 ticks of 96)
    // moves. Track 2: notes off the grid of 24 throughout.
    const Bytes file = MidiFile(
        96, {{0x07, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x5E, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2A,
              0x00, 0xFF, 0x2F, 0x00},
             {0x1E, 0x90, 0x3C, 0x64, 0x0B, 0x80, 0x3C, 0x40, 0x34, 0x90, 0x3E, 0x64, 0x35, 0x80,
              0x3E, 0x40, 0x11, 0x90, 0x40, 0x64, 0x60, 0x80, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    for (const std::int32_t resolution : {1, 2, 3, 4, 5, 7, 12}) {
        SCOPED_TRACE(resolution);
        RescaleOptions options(resolution, true);
        const auto rescaled = RescaleBytes(testing::ImageOf(file), options);
        ASSERT_TRUE(std::holds_alternative<RescaledBytes>(rescaled));
        const RescaledBytes& written = std::get<RescaledBytes>(rescaled);
        const auto before = TimedEvents(file);
        const auto after = TimedEvents(Bytes(written.image.begin(), written.image.end()));
        ASSERT_EQ(before.size(), after.size());
        double largest = 0;
        double ownMovesOnly = 0; // at the tempo in force at each event, as if no tempo moved
        for (const auto& [key, was] : before) {
            const TimedEvent& is = after.at(key);
            if (is.tick * 96 == was.tick * resolution) {
                continue;
            }
            largest = std::max(largest, std::abs(is.micros - was.micros) / 1000);
            const std::uint32_t tempo = was.tick < 7 ? 500000 : was.tick < 101 ? 1000000 : 666666;
            ownMovesOnly =
                std::max(ownMovesOnly, std::abs(static_cast<double>(is.tick) * 96 / resolution -
                                                static_cast<double>(was.tick)) *
                                           tempo / 96 / 1000);
        }
        EXPECT_NEAR(written.report.cost.maxErrorMs, largest, 1e-6);
        if (resolution <= 4) {
            EXPECT_NE(largest, ownMovesOnly);
        }
    }
}

} // namespace
} // namespace quorvel
