// The track walk keeps a few shortcuts because they pay for themselves in
// bench/; each is held here against the plain form it replaces.
#include "ByteReaders.h"
#include "DivisorSteps.h"
#include "FileCheck.h"
#include "MidiBytes.h"
#include "TrackWalk.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// The event skip as the rules state it: step back over a running-status data
// byte, then skip by the status, in two moves of the cursor.
void PlainPassEvent(AnalysisState& state) {
    std::uint8_t s = GetByteData(state);
    if (state.ReadFailed) {
        return;
    }
    if (s < 0x80) {
        s = state.RunStatus;
        AddOffset(state, -1);
    }
    state.RunStatus = s;
    const auto skipCounted = [&] {
        const std::int32_t length = CalcDelta(state);
        if (!state.ReadFailed) {
            AddOffset(state, length);
        }
    };
    if (s >= 0x80 && s < 0xF0) {
        AddOffset(state, (s >> 4) == 0xC || (s >> 4) == 0xD ? 1 : 2);
    } else if (s == 0xFF) {
        if (GetByteData(state) == 0x2F) {
            state.TrackEnded = true;
        }
        skipCounted();
    } else if (s == 0xF0 || s == 0xF7) {
        skipCounted();
    } else if (s == 0xF2) {
        AddOffset(state, 2);
    } else if (s == 0xF1 || s == 0xF3) {
        AddOffset(state, 1);
    }
}

TEST(PassEventShortcutTest, AgreesWithThePlainSkipOnRandomBytes) {
    std::mt19937 random(2);
    std::uniform_int_distribution<int> anyByte(0, 255);
    // Status bytes often, so that every kind of event comes up.
    const std::uint8_t statuses[] = {0x00, 0x3C, 0x90, 0xC0, 0xD0, 0xE0, 0xF0,
                                     0xF1, 0xF2, 0xF7, 0xF8, 0xFF, 0x2F};
    for (int round = 0; round < 20000; ++round) {
        testing::Bytes bytes;
        const int length = anyByte(random) % 8;
        for (int i = 0; i < length; ++i) {
            bytes.push_back(anyByte(random) < 128 ? statuses[anyByte(random) % 13]
                                                  : static_cast<std::uint8_t>(anyByte(random)));
        }
        AnalysisState shortcut;
        shortcut.FileData = testing::ImageOf(bytes);
        shortcut.RunStatus = statuses[anyByte(random) % 13];
        AnalysisState plain = shortcut;
        PassEvent(shortcut);
        PlainPassEvent(plain);
        ASSERT_EQ(shortcut.CurOffset, plain.CurOffset) << round;
        ASSERT_EQ(shortcut.RunStatus, plain.RunStatus) << round;
        ASSERT_EQ(shortcut.TrackEnded, plain.TrackEnded) << round;
        ASSERT_EQ(shortcut.ReadFailed, plain.ReadFailed) << round;
    }
}

// An observer that sees everything and changes nothing.
class CountingObserver : public WalkObserver {
public:
    explicit CountingObserver(bool everyEvent = true) : everyEvent_(everyEvent) {}
    bool WatchesEveryEvent() const override { return everyEvent_; }
    void OnEvent(const WalkedEvent& /*event*/) override { ++events; }
    void OnDivisorStep(const WalkedEvent& /*event*/) override { ++steps; }
    int events = 0;
    int steps = 0;

private:
    bool everyEvent_;
};

// Random track data in which every kind of event comes up: status bytes of
// each kind, meta and system exclusive lengths, long delta times, and data
// bytes for running status; and a starting divisor the deltas can bring down.
testing::Bytes RandomTrackData(std::mt19937& random) {
    std::uniform_int_distribution<int> anyByte(0, 255);
    const std::uint8_t statuses[] = {0x90, 0x80, 0xC0, 0xD0, 0xE0, 0xF0, 0xF7, 0xF2, 0xF1, 0xFF};
    testing::Bytes data;
    const int events = anyByte(random) % 12;
    for (int e = 0; e < events; ++e) {
        // A delta time of one to three bytes, often a multiple of 24.
        const int delta =
            anyByte(random) % 2 == 0 ? 24 * (anyByte(random) % 40) : anyByte(random) * 37;
        if (delta >= 128 * 128) {
            data.push_back(static_cast<std::uint8_t>(0x80 | ((delta >> 14) & 0x7F)));
        }
        if (delta >= 128) {
            data.push_back(static_cast<std::uint8_t>(0x80 | ((delta >> 7) & 0x7F)));
        }
        data.push_back(static_cast<std::uint8_t>(delta & 0x7F));
        if (anyByte(random) % 4 != 0) {
            data.push_back(statuses[anyByte(random) % 10]);
        }
        for (int i = anyByte(random) % 4; i > 0; --i) {
            data.push_back(static_cast<std::uint8_t>(anyByte(random) % 8));
        }
    }
    if (anyByte(random) % 3 == 0) {
        data.push_back(static_cast<std::uint8_t>(anyByte(random)));
    }
    return data;
}

// The walk is compiled once without observers, once for observers of the
// divisor steps and once for observers of every event; all three must leave
// the same state, and the observed ones must report the same steps, every
// event to the observers that ask for it and none to those that do not.
TEST(WalkShortcutTest, WalkWithoutObserversAgreesWithTheObservedWalks) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    int roundsWithSteps = 0;
    for (int round = 0; round < 5000; ++round) {
        const testing::Bytes chunk = testing::Track(RandomTrackData(random));
        AnalysisState unobserved;
        unobserved.FileData = testing::ImageOf(chunk);
        unobserved.CommonDiv = 96 * (1 + anyByte(random) % 10);
        unobserved.RunStatus = 0x90;
        AnalysisState everyEvent = unobserved;
        AnalysisState stepsOnly = unobserved;
        CountingObserver counter;
        CountingObserver stepsBeside(false);
        DivisorStepRecorder everyRecorder;
        DivisorStepRecorder stepsRecorder;
        WalkObserver* const all[] = {&stepsBeside, &counter, &everyRecorder};
        WalkObserver* const steps[] = {&stepsRecorder};
        const std::int32_t result = AnalizeTrack(unobserved);
        for (auto [observed, observers] :
             {std::pair{&everyEvent, std::span<WalkObserver* const>(all)},
              std::pair{&stepsOnly, std::span<WalkObserver* const>(steps)}}) {
            ASSERT_EQ(result, AnalizeTrack(*observed, observers)) << round;
            ASSERT_EQ(unobserved.CommonDiv, observed->CommonDiv) << round;
            ASSERT_EQ(unobserved.CurOffset, observed->CurOffset) << round;
            ASSERT_EQ(unobserved.RunStatus, observed->RunStatus) << round;
            ASSERT_EQ(unobserved.ReadFailed, observed->ReadFailed) << round;
            ASSERT_EQ(unobserved.TrackEnded, observed->TrackEnded) << round;
        }
        ASSERT_EQ(everyRecorder.Steps(), stepsRecorder.Steps()) << round;
        ASSERT_EQ(stepsBeside.steps, static_cast<int>(stepsRecorder.Steps().size())) << round;
        ASSERT_EQ(stepsBeside.events, 0) << round;
        ASSERT_GE(counter.events, counter.steps) << round;
        roundsWithSteps += stepsRecorder.Steps().empty() ? 0 : 1;
    }
    // The inputs exercise what the variants do differently.
    EXPECT_GT(roundsWithSteps, 1000);
}

// The grid is counted by a direct call from the walk; through the observer
// interface, as any other observer, it must count the same.
TEST(WalkShortcutTest, TheGridCalledDirectlyCountsAsThroughItsInterface) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        const int tracks = 1 + anyByte(random) % 3;
        testing::Bytes file =
            testing::Header(static_cast<std::uint16_t>(tracks),
                            static_cast<std::uint16_t>(24 * (1 + anyByte(random) % 40)));
        for (int t = 0; t < tracks; ++t) {
            testing::Bytes data = RandomTrackData(random);
            if (anyByte(random) % 2 == 0) {
                data.insert(data.begin(), {0x00, 0xFF, 0x51, 0x03, 0x07,
                                           static_cast<std::uint8_t>(anyByte(random)), 0x20});
            }
            const testing::Bytes chunk = testing::Track(data);
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        FileCheck direct;
        FileCheck throughInterface;
        ResolutionGrid directGrid;
        ResolutionGrid interfaceGrid;
        direct.AddObserver(directGrid);
        throughInterface.AddObserver(static_cast<WalkObserver&>(interfaceGrid));
        direct.CheckBytes(testing::ImageOf(file));
        throughInterface.CheckBytes(testing::ImageOf(file));
        ASSERT_EQ(direct.Outcome(), throughInterface.Outcome()) << round;
        ASSERT_EQ(directGrid.Rows(), interfaceGrid.Rows()) << round;
        ASSERT_EQ(directGrid.TemposComplete(), interfaceGrid.TemposComplete()) << round;
    }
}

} // namespace
} // namespace quorvel
