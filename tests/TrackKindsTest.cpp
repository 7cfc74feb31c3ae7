// What holds a file at its resolution, by kind of event and track, and how
// each track's notes were put down: small files built here, and random ones
// held to the identities the figures must keep.
#include "FileCheck.h"
#include "MidiBytes.h"
#include "ShapeFiles.h"
#include "TrackResolutions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using testing::Bytes;

// An event at an absolute tick: its bytes after the delta time.
struct Placed {
    std::int64_t tick;
    Bytes bytes;
};

// Track data of the events in tick order (stable), then End of Track at end.
Bytes TrackOf(std::vector<Placed> events, std::int64_t end) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Placed& a, const Placed& b) { return a.tick < b.tick; });
    Bytes data;
    std::int64_t at = 0;
    for (const Placed& event : events) {
        shapes::detail::Quantity(data, static_cast<std::uint32_t>(event.tick - at));
        at = event.tick;
        data.insert(data.end(), event.bytes.begin(), event.bytes.end());
    }
    shapes::detail::Quantity(data, static_cast<std::uint32_t>(std::max(end, at) - at));
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    return data;
}

Bytes FileOf(std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out = testing::Header(static_cast<std::uint16_t>(tracks.size()), division);
    for (const Bytes& data : tracks) {
        const Bytes chunk = testing::Track(data);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

struct Checked {
    CheckOutcome outcome;
    std::vector<TrackResolution> tracks;
    FileKinds file;
};

Checked Check(const Bytes& bytes, double toleranceMs = 1.0) {
    TrackResolutions resolutions(toleranceMs);
    FileCheck check;
    check.AddObserver(resolutions);
    Checked checked;
    checked.outcome = check.CheckBytes(testing::ImageOf(bytes));
    checked.tracks = resolutions.Tracks();
    checked.file = resolutions.File();
    return checked;
}

Placed NoteOn(std::int64_t tick, std::uint8_t key) { return {tick, {0x90, key, 0x64}}; }
Placed NoteOff(std::int64_t tick, std::uint8_t key) { return {tick, {0x80, key, 0x40}}; }

// A quantised part at 480: a note each eighth (240 ticks), each 200 long,
// and its tempo and meter at 0.
std::vector<Placed> Melody(int notes) {
    std::vector<Placed> events{{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                               {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}}};
    for (int i = 0; i < notes; ++i) {
        const auto key = static_cast<std::uint8_t>(60 + i % 12);
        events.push_back(NoteOn(240 * i, key));
        events.push_back(NoteOff(240 * i + 120, key));
    }
    return events;
}

constexpr std::int64_t kSongEnd = 240 * 16;

// One kind of a second track's events off the quantised grid by a tick
// holds the file at 480, and the file would need 4 without them.
TEST(TrackKindsTest, OneKindOfOneTrackHoldsTheFileBack) {
    struct Case {
        const char* what;
        std::vector<Placed> second;
        std::int64_t secondEnd;
        EventKind holding;
        std::int32_t notesOptimal;
    };
    const std::vector<Case> cases{
        {"sustain pedal a tick late",
         {NoteOn(0, 40), NoteOff(960, 40), {1, {0xB0, 64, 127}}, {961, {0xB0, 64, 0}}},
         kSongEnd,
         EventKind::Pedal,
         1},
        {"pitch bends a tick late",
         {NoteOn(0, 40), NoteOff(960, 40), {481, {0xE0, 0x00, 0x50}}, {721, {0xE0, 0x00, 0x40}}},
         kSongEnd,
         EventKind::PitchBend,
         1},
        {"note ends a tick late (legato)",
         {NoteOn(0, 40), NoteOff(961, 40)},
         kSongEnd,
         EventKind::NoteEnd,
         480},
        {"a tempo change off the grid",
         {NoteOn(0, 40), NoteOff(960, 40), {1201, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}},
         kSongEnd,
         EventKind::TempoMeter,
         1},
        {"End of Track off the grid",
         {NoteOn(0, 40), NoteOff(960, 40)},
         kSongEnd + 7,
         EventKind::EndOfTrack,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checked checked =
            Check(FileOf(480, {TrackOf(Melody(16), kSongEnd), TrackOf(c.second, c.secondEnd)}));
        ASSERT_TRUE(checked.outcome.completed);
        EXPECT_EQ(checked.outcome.Optimal(), 480);
        // The notes need an eighth's grid, 2 a quarter, but for legato ends.
        EXPECT_EQ(checked.file.notes.startsOptimal, 2);
        EXPECT_EQ(checked.file.notes.optimal, c.holding == EventKind::NoteEnd ? 480 : 4);
        ASSERT_EQ(checked.file.heldBackBy.size(), 1u);
        EXPECT_EQ(checked.file.heldBackBy[0].track, 2);
        EXPECT_EQ(checked.file.heldBackBy[0].kind, c.holding);
        EXPECT_EQ(checked.file.optimalWithout, 4);
        EXPECT_EQ(checked.tracks[1].kinds[IndexOf(c.holding)].optimal, 480);
        EXPECT_EQ(checked.tracks[1].notes.optimal, c.notesOptimal);
        EXPECT_EQ(checked.tracks[0].notes.count, 16);
    }
}

// Two kinds that each need only part of the resolution, 3 and 160, together
// need 480: neither alone needs it, and each is what the file would lose.
TEST(TrackKindsTest, KindsThatNeedTheResolutionTogetherBothHoldItBack) {
    const Checked checked =
        Check(FileOf(480, {TrackOf({NoteOn(0, 60), NoteOff(160, 60)}, 480),
                           TrackOf({NoteOn(0, 62), NoteOff(480, 62), {3, {0xB0, 64, 127}}}, 480)}));
    EXPECT_EQ(checked.outcome.Optimal(), 480);
    ASSERT_EQ(checked.file.heldBackBy.size(), 2u);
    EXPECT_EQ(checked.file.heldBackBy[0].kind, EventKind::NoteEnd);
    EXPECT_EQ(checked.file.heldBackBy[1].kind, EventKind::Pedal);
    EXPECT_EQ(checked.file.optimalWithout, 1);
}

// Where no kind alone, nor any one left out, makes the file need less, the
// kinds of the track that holds it back are named, but not those the file
// could keep: here the note ends and End of Track (5 each) together need
// 20 with the note starts and a pitch bend on sixteenths (4), which stay.
TEST(TrackKindsTest, AHoldingTracksKindsAreNamedOnlyWhereTheyNeedMore) {
    const Checked checked = Check(FileOf(
        480, {TrackOf({NoteOn(0, 60), NoteOff(480, 60)}, 480), TrackOf({NoteOn(0, 62),
                                                                        NoteOff(96, 62),
                                                                        NoteOn(120, 64),
                                                                        NoteOff(192, 64),
                                                                        {120, {0xE0, 0x00, 0x40}}},
                                                                       288)}));
    EXPECT_EQ(checked.outcome.Optimal(), 20);
    ASSERT_EQ(checked.file.heldBackBy.size(), 2u);
    EXPECT_EQ(checked.file.heldBackBy[0].kind, EventKind::NoteEnd);
    EXPECT_EQ(checked.file.heldBackBy[1].kind, EventKind::EndOfTrack);
    EXPECT_EQ(checked.file.optimalWithout, 4);
}

std::int32_t Lcm(std::int32_t a, std::int32_t b) {
    return a == 0 ? b : b == 0 ? a : std::lcm(a, b);
}

// Over random files of every kind of event: the kinds of a track combine by
// least common multiple to the track's resolution, the tracks to the file's,
// and a kind of the file is the least common multiple of its tracks'.
TEST(TrackKindsTest, KindsCombineToTheTrackAndTheTracksToTheFile) {
    const std::vector<Bytes> kinds{{0x90, 60, 100},
                                   {0x80, 60, 0},
                                   {0x90, 61, 0},
                                   {0xB0, 64, 127},
                                   {0xB0, 67, 1},
                                   {0xB0, 7, 100},
                                   {0xE0, 0, 64},
                                   {0xC0, 5},
                                   {0xD0, 9},
                                   {0xA0, 60, 9},
                                   {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                   {0xFF, 0x01, 0x01, 0x41},
                                   {0xF0, 0x01, 0xF7}};
    std::mt19937 random(47);
    for (int file = 0; file < 300; ++file) {
        const std::uint16_t division = std::uniform_int_distribution<int>(1, 960)(random);
        std::vector<Bytes> tracks;
        const int trackCount = std::uniform_int_distribution<int>(1, 4)(random);
        for (int t = 0; t < trackCount; ++t) {
            std::vector<Placed> events;
            const int count = std::uniform_int_distribution<int>(0, 12)(random);
            for (int e = 0; e < count; ++e) {
                const std::int64_t step =
                    std::uniform_int_distribution<int>(0, 3)(random) == 0
                        ? std::uniform_int_distribution<int>(0, 2000)(random)
                        : division / 4 * std::uniform_int_distribution<int>(0, 8)(random);
                events.push_back({step, kinds[std::uniform_int_distribution<std::size_t>(
                                            0, kinds.size() - 1)(random)]});
            }
            tracks.push_back(TrackOf(events, std::uniform_int_distribution<int>(0, 4000)(random)));
        }
        const Checked checked = Check(FileOf(division, tracks));
        ASSERT_TRUE(checked.outcome.completed);
        std::int32_t fileLcm = 0;
        std::array<std::int32_t, kEventKinds> kindLcm{};
        for (const TrackResolution& track : checked.tracks) {
            std::int32_t trackLcm = 0;
            for (std::size_t k = 0; k < kEventKinds; ++k) {
                trackLcm = Lcm(trackLcm, track.kinds[k].optimal);
                kindLcm[k] = Lcm(kindLcm[k], track.kinds[k].optimal);
                EXPECT_EQ(track.kinds[k].events == 0, track.kinds[k].optimal == 0);
            }
            EXPECT_EQ(trackLcm, track.optimal) << "file " << file << " track " << track.track;
            fileLcm = Lcm(fileLcm, track.optimal);
        }
        EXPECT_EQ(fileLcm, *checked.outcome.Optimal()) << "file " << file;
        for (std::size_t k = 0; k < kEventKinds; ++k) {
            EXPECT_EQ(checked.file.kinds[k].optimal, kindLcm[k]) << "file " << file;
        }
        // Without what holds it back, the file needs less; with nothing
        // held back, nothing is named.
        if (checked.file.optimalWithout) {
            EXPECT_LT(*checked.file.optimalWithout, *checked.outcome.Optimal());
            EXPECT_FALSE(checked.file.heldBackBy.empty());
        } else {
            EXPECT_TRUE(checked.file.heldBackBy.empty());
        }
    }
}

} // namespace
} // namespace quorvel
