#include "MidiBytes.h"
#include "RescaleImage.h"
#include "RescalePlan.h"
#include "WalkedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace quorvel {
namespace {

using testing::Bytes;
using testing::Join;
using testing::MidiFile;
using testing::Track;
using testing::WithEnd;

CheckOutcome CheckBytes(const Bytes& file) { return testing::WalkFile(file).outcome; }

// The plan for a file, which must have one.
RescalePlan PlanFor(const Bytes& file, std::optional<std::int32_t> to) {
    auto planned = PlanRescale(CheckBytes(file), to);
    if (auto* refusal = std::get_if<std::string>(&planned)) {
        ADD_FAILURE() << "refused: " << *refusal;
        return {};
    }
    return std::get<RescalePlan>(planned);
}

Bytes Rescaled(const Bytes& file, const RescalePlan& plan) {
    RescaleResult result = RescaleImage(testing::ImageOf(file), plan);
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(VerifyRescaled(result.image, plan, result.events), "");
    return Bytes(result.image.begin(), result.image.end());
}

struct RescaleCase {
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

const RescaleCase kRescaleCases[] = {
    {"RunningStatusWithinATrack",
     MidiFile(960, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00, 0x00, 0x40, 0x64, 0x83,
                             0x60, 0x40, 0x00})}),
     std::nullopt,
     MidiFile(2, {WithEnd({0x00, 0x90, 0x3C, 0x64, 0x01, 0x3C, 0x00, 0x00, 0x40, 0x64, 0x01, 0x40,
                           0x00})})},
    // The second track opens with a data byte: the first track's note on.
    {"RunningStatusAcrossTracks",
     MidiFile(960, {{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00},
                    WithEnd({0x83, 0x60, 0x3E, 0x64, 0x83, 0x60, 0x3E, 0x00})}),
     std::nullopt,
     MidiFile(2, {{0x00, 0x90, 0x3C, 0x64, 0x01, 0x3C, 0x00},
                  WithEnd({0x01, 0x3E, 0x64, 0x01, 0x3E, 0x00})})},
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
};

void PrintTo(const RescaleCase& c, std::ostream* out) { *out << c.name; }

class RescaleCaseTest : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(RescaleCaseTest, WritesTheExpectedBytes) {
    const RescaleCase& c = GetParam();
    const RescalePlan plan = PlanFor(c.input, c.to);
    const Bytes output = Rescaled(c.input, plan);
    EXPECT_EQ(output, c.expected);
    EXPECT_EQ(testing::RescaleMismatch(c.input, output, plan.factor), "");
}

INSTANTIATE_TEST_SUITE_P(Files, RescaleCaseTest, ::testing::ValuesIn(kRescaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RescaleTest, ADeltaTimeRunningIntoTheNextChunkIsNotRewritten) {
    // The first track's last delta time ends on the second chunk's "M"
    // (0x4D): 1 × 128 + 77 = 205 ticks.
    const Bytes file = MidiFile(410, {{0x00, 0x90, 0x3C, 0x64, 0x81}, testing::kEndOfTrack});
    const RescalePlan plan = PlanFor(file, std::nullopt);
    ASSERT_EQ(plan.factor, 205);
    const RescaleResult result = RescaleImage(testing::ImageOf(file), plan);
    EXPECT_EQ(result.failure, "the delta time at offset 26 runs over the end of its track chunk");
    EXPECT_TRUE(result.image.empty());
}

TEST(RescaleTest, AWrittenFileThatDiffersIsCaught) {
    const Bytes file = MidiFile(960, {WithEnd({0x83, 0x60, 0x90, 0x3C, 0x64})});
    const RescalePlan plan = PlanFor(file, std::nullopt);
    RescaleResult result = RescaleImage(testing::ImageOf(file), plan);
    ASSERT_EQ(VerifyRescaled(result.image, plan, result.events), "");
    FileImage changedNote = result.image;
    changedNote[changedNote.size() - 7] = 0x80; // note on becomes note off
    EXPECT_EQ(VerifyRescaled(changedNote, plan, result.events),
              "the written file's events differ from the input's");
    FileImage changedDivision = result.image;
    changedDivision[13] = 4;
    EXPECT_EQ(VerifyRescaled(changedDivision, plan, result.events),
              "the written file checks to other numbers than expected");
    FileImage cut = result.image;
    cut.resize(cut.size() - 2);
    EXPECT_EQ(VerifyRescaled(cut, plan, result.events).rfind("the written file does not check", 0),
              0U);
}

struct PlanCase {
    const char* name;
    CheckOutcome outcome;
    std::optional<std::int32_t> to;
    std::variant<RescalePlan, std::string> expected;
};

CheckOutcome Completed(std::int32_t division, std::int32_t divisor) {
    return {true, true, division, 1, divisor, ""};
}

const PlanCase kPlanCases[] = {
    {"OptimalByDefault", Completed(480, 120), std::nullopt, RescalePlan{480, 120, 4, 120}},
    {"ExactButCoarserThanTheDivision", Completed(480, 120), 160, RescalePlan{480, 120, 160, 3}},
    {"TheDivisionItself", Completed(480, 120), 480, RescalePlan{480, 120, 480, 1}},
    {"NotADivisorOfTheDivision", Completed(480, 120), 64,
     "64 would move events (division 480, common divisor 120); exact resolutions: 4, 8, 12, "
     "16, 20, 24, 32, 40, 48, 60, 80, 96, 120, 160, 240, 480"},
    {"FinerThanTheOptimal", Completed(480, 120), 2,
     "2 would move events (division 480, common divisor 120); exact resolutions: 4, 8, 12, 16, "
     "20, 24, 32, 40, 48, 60, 80, 96, 120, 160, 240, 480"},
    // Finer than the optimal 6, and a divisor of 96, yet not a multiple of 6.
    {"ADivisorOfTheDivisionThatMovesEvents", Completed(96, 16), 8,
     "8 would move events (division 96, common divisor 16); exact resolutions: 6, 12, 24, 48, 96"},
    {"SmpteDivision", Completed(0xE728, 0xE728), std::nullopt,
     "the division counts SMPTE frames, not ticks per quarter note"},
    {"DivisionZero", Completed(0, 16), std::nullopt,
     "the division is 0: there is no resolution to divide"},
    {"AFailedCheck",
     {true, false, 96, 2, std::nullopt, "トラック番号 2が異常です"},
     std::nullopt,
     "トラック番号 2が異常です"},
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class PlanCaseTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanCaseTest, PlansOrRefuses) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(PlanRescale(c.outcome, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, PlanCaseTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A random file that checks: events of every kind on delta times that are
// multiples of a unit, running status, bytes after End of Track and after
// the last track.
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
            const std::uint32_t delta = static_cast<std::uint32_t>(pick(0, 3000)) * unit;
            Bytes quantity;
            for (std::uint32_t rest = delta >> 7; rest != 0; rest >>= 7) {
                quantity.insert(quantity.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
            }
            quantity.push_back(static_cast<std::uint8_t>(delta & 0x7F));
            data.insert(data.end(), quantity.begin(), quantity.end());
            switch (pick(0, 4)) {
            case 0: // running status, when there is one
                data.insert(data.end(), {0x90, 0x3C, 0x64});
                data.insert(data.end(), {0x00, 0x3E, 0x64});
                break;
            case 1:
                data.insert(data.end(), {static_cast<std::uint8_t>(0xC0 | pick(0, 15)), 0x05});
                break;
            case 2:
                data.insert(data.end(), {0xF0, 0x03, 0x7E, 0x09, 0xF7});
                break;
            case 3:
                data.insert(data.end(), {0xFF, 0x01, 0x02, 'h', 'i'});
                break;
            default:
                data.insert(data.end(), {0x80, 0x3C, 0x00});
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

// Every exact resolution of a file that checks keeps its events and bytes.
void ExpectEveryExactResolutionKeepsTheEvents(const Bytes& file, const std::string& name) {
    const CheckOutcome outcome = CheckBytes(file);
    if (!std::holds_alternative<RescalePlan>(PlanRescale(outcome, std::nullopt))) {
        return;
    }
    for (const std::int32_t resolution : ExactResolutions(*outcome.division, *outcome.divisor)) {
        const RescalePlan plan = std::get<RescalePlan>(PlanRescale(outcome, resolution));
        RescaleResult result = RescaleImage(testing::ImageOf(file), plan);
        if (result.failure.find("runs over the end of its track chunk") != std::string::npos) {
            continue;
        }
        ASSERT_EQ(result.failure, "") << name;
        ASSERT_EQ(VerifyRescaled(result.image, plan, result.events), "") << name;
        const Bytes output(result.image.begin(), result.image.end());
        ASSERT_EQ(testing::RescaleMismatch(file, output, plan.factor), "")
            << name << " at " << resolution;
        const CheckOutcome written = CheckBytes(output);
        ASSERT_EQ(written.Optimal(), outcome.Optimal()) << name;
    }
}

TEST(RescalePropertyTest, GeneratedFilesKeepTheirEventsAtEveryExactResolution) {
    std::mt19937 random(20261213);
    for (int i = 0; i < 300; ++i) {
        ExpectEveryExactResolutionKeepsTheEvents(RandomFile(random), "file " + std::to_string(i));
    }
}

TEST(RescalePropertyTest, SharedFilesKeepTheirEventsAtEveryExactResolution) {
    const std::filesystem::path suite = QUORVEL_SHARED_MIDI_DIR;
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << suite;
    }
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ExpectEveryExactResolutionKeepsTheEvents(file, entry.path().filename().string());
    }
}

} // namespace
} // namespace quorvel
