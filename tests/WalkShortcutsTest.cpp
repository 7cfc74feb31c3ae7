// The track walk keeps a few shortcuts because they pay for themselves in
// bench/; each is held here against the plain form it replaces.
#include "DivisorSteps.h"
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
    bool WatchesEveryEvent() const override { return true; }
    void OnEvent(const WalkedEvent& /*event*/) override { ++events; }
    int events = 0;
};

// The walk is compiled once without observers, once for observers of the
// divisor steps and once for observers of every event; all three must agree.
TEST(WalkShortcutTest, WalkWithoutObserversAgreesWithTheObservedWalks) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 5000; ++round) {
        testing::Bytes data;
        const int length = anyByte(random) % 40;
        for (int i = 0; i < length; ++i) {
            // Mostly small bytes, so that deltas end and events are short.
            data.push_back(static_cast<std::uint8_t>(anyByte(random) % (i % 3 == 0 ? 256 : 100)));
        }
        const testing::Bytes chunk = testing::Track(data);
        AnalysisState unobserved;
        unobserved.FileData = testing::ImageOf(chunk);
        unobserved.CommonDiv = 1 + anyByte(random) * 4;
        unobserved.RunStatus = 0x90;
        AnalysisState everyEvent = unobserved;
        AnalysisState stepsOnly = unobserved;
        CountingObserver counter;
        DivisorStepRecorder recorder;
        WalkObserver* const both[] = {&counter, &recorder};
        WalkObserver* const steps[] = {&recorder};
        const std::int32_t result = AnalizeTrack(unobserved);
        for (auto [observed, observers] :
             {std::pair{&everyEvent, std::span<WalkObserver* const>(both)},
              std::pair{&stepsOnly, std::span<WalkObserver* const>(steps)}}) {
            ASSERT_EQ(result, AnalizeTrack(*observed, observers)) << round;
            ASSERT_EQ(unobserved.CommonDiv, observed->CommonDiv) << round;
            ASSERT_EQ(unobserved.CurOffset, observed->CurOffset) << round;
            ASSERT_EQ(unobserved.RunStatus, observed->RunStatus) << round;
            ASSERT_EQ(unobserved.ReadFailed, observed->ReadFailed) << round;
        }
    }
}

} // namespace
} // namespace quorvel
