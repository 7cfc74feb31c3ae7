#include "GridCosts.h"
#include "MidiBytes.h"
#include "MovedEvents.h"
#include "RescaleFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace quorvel {
namespace {

using testing::Bytes;
using testing::MidiFile;
using testing::WithEnd;

// Events at absolute ticks, written in tick order (ties in the order given)
// as one track.
Bytes TrackOf(std::vector<std::pair<std::int64_t, Bytes>> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes data;
    std::int64_t previous = 0;
    for (const auto& [tick, message] : events) {
        auto delta = static_cast<std::uint32_t>(tick - previous);
        Bytes quantity{static_cast<std::uint8_t>(delta & 0x7F)};
        for (delta >>= 7; delta != 0; delta >>= 7) {
            quantity.insert(quantity.begin(), static_cast<std::uint8_t>(0x80 | (delta & 0x7F)));
        }
        data.insert(data.end(), quantity.begin(), quantity.end());
        data.insert(data.end(), message.begin(), message.end());
        previous = tick;
    }
    return WithEnd(data);
}

Bytes Note(bool on, int key) {
    return {static_cast<std::uint8_t>(on ? 0x90 : 0x80), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(on ? 0x64 : 0x00)};
}

// A humanised part: notes a little before or after the beat, some short,
// some overlapping, chords of short notes, a key struck again at once, and
// two tempo changes, one off the beat, over two tracks.
Bytes Humanised(std::mt19937& random, std::int32_t division) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::array<Bytes, 2> tracks;
    for (int t = 0; t < 2; ++t) {
        std::vector<std::pair<std::int64_t, Bytes>> events;
        if (t == 0) {
            events.push_back({division * pick(0, 8), {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}});
            // A tempo change off the beat, which rounding moves: the events
            // after it move in time by more than their own moves.
            events.push_back({division * pick(2, 8) + pick(1, division - 1),
                              {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}});
        }
        for (int n = 0; n < 40; ++n) {
            const std::int64_t start =
                std::max<std::int64_t>(0, n * division / 4 + pick(-division / 20, division / 20));
            const int chord = pick(0, 3) == 0 ? 3 : 1;
            const int key = 48 + pick(0, 12);
            for (int c = 0; c < chord; ++c) {
                const std::int64_t length =
                    pick(0, 2) == 0 ? pick(1, division / 8 + 1) : pick(division / 8, division);
                events.push_back({start, Note(true, key + 4 * c)});
                events.push_back({start + length, Note(false, key + 4 * c)});
            }
            if (pick(0, 5) == 0) { // struck again within a few ticks
                events.push_back({start + 2, Note(true, key)});
                events.push_back({start + 3, Note(false, key)});
            }
        }
        tracks[static_cast<std::size_t>(t)] = TrackOf(events);
    }
    return MidiFile(static_cast<std::uint16_t>(division), {tracks[0], tracks[1]});
}

// A glissando of short notes, one every 15 ticks of 480.
Bytes Glissando(std::int64_t length) {
    std::vector<std::pair<std::int64_t, Bytes>> events;
    for (int note = 0; note < 60; ++note) {
        events.push_back({note * 15, Note(true, 36 + note)});
        events.push_back({note * 15 + length, Note(false, 36 + note)});
    }
    return MidiFile(480, {TrackOf(events)});
}

// Every row the grid gives is what the rescale reports for its resolution:
// the same events, notes, lengthened notes, errors and first event.
void ExpectRowsAsRescaled(const Bytes& file, const std::string& name) {
    FileCheck check;
    ResolutionGrid grid;
    check.AddObserver(grid);
    check.CheckBytes(testing::ImageOf(file));
    ASSERT_TRUE(check.Outcome().completed) << name;
    const std::vector<std::int32_t> targets{7, 100, 1000, 32767};
    const std::vector<GridRow> rows = check.GridRows(targets);
    ASSERT_FALSE(rows.empty()) << name;
    for (const GridRow& row : rows) {
        const auto estimate =
            EstimateRescaleBytes(testing::ImageOf(file), {row.resolution, true, false});
        ASSERT_TRUE(std::holds_alternative<RescaleReport>(estimate)) << name;
        const RescaleReport& report = std::get<RescaleReport>(estimate);
        GridRow rescaled = RowOfCost(row.resolution, report.cost);
        // The same figures, the milliseconds within rounding of the sums.
        EXPECT_NEAR(row.maxErrorMs, rescaled.maxErrorMs, 1e-9) << name << " at " << row.resolution;
        rescaled.maxErrorMs = row.maxErrorMs;
        EXPECT_EQ(row, rescaled) << name << " at " << row.resolution;
        // The events the row moves, listed one by one, add up to it too.
        GridRow listed;
        listed.resolution = row.resolution;
        const auto refused = ForEachMovedEvent(file, row.resolution, [&](const MovedEvent& moved) {
            ++listed.offGrid;
            listed.offGridNotes += (moved.event.status & 0xF0) == 0x90 && moved.event.data2 != 0;
            listed.notesLengthened += moved.lengthened ? 1 : 0;
            listed.maxErrorMs = std::max(listed.maxErrorMs, moved.errorMs.value_or(0));
            const GridPosition at{moved.track, moved.event.tick};
            if (!listed.first ||
                std::tie(at.tick, at.track) < std::tie(listed.first->tick, listed.first->track)) {
                listed.first = at;
            }
        });
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(listed.offGrid, row.offGrid) << name << " at " << row.resolution;
        EXPECT_EQ(listed.offGridNotes, row.offGridNotes) << name << " at " << row.resolution;
        EXPECT_EQ(listed.notesLengthened, row.notesLengthened) << name << " at " << row.resolution;
        EXPECT_NEAR(listed.maxErrorMs, row.maxErrorMs, 1e-9) << name << " at " << row.resolution;
        EXPECT_EQ(listed.first, row.first) << name << " at " << row.resolution;
    }
}

TEST(GridCostsTest, EveryRowIsWhatTheRescaleReports) {
    std::mt19937 random(30);
    for (int i = 0; i < 40; ++i) {
        const std::int32_t division = std::array{96, 120, 384, 480, 960}[i % 5];
        ExpectRowsAsRescaled(Humanised(random, division), "humanised " + std::to_string(i));
    }
    ExpectRowsAsRescaled(Glissando(2), "glissando of 2-tick notes");
    ExpectRowsAsRescaled(Glissando(12), "glissando of 12-tick notes");
    // A chord of short notes, and a note on before the note off of its key
    // at the same tick.
    ExpectRowsAsRescaled(MidiFile(480, {TrackOf({{0, Note(true, 60)},
                                                 {0, Note(true, 64)},
                                                 {0, Note(true, 67)},
                                                 {7, Note(false, 60)},
                                                 {7, Note(false, 64)},
                                                 {7, Note(false, 67)},
                                                 {240, Note(true, 60)},
                                                 {480, Note(true, 60)},
                                                 {480, Note(false, 60)},
                                                 {481, Note(false, 60)}})}),
                         "chord");
    // A track of short notes of one key, a division or more apart, that an
    // End of Track long after them does not see; then a track whose End of
    // Track follows its short note at once, and is pushed behind it. The
    // second track looks back at its own notes only, from its own start.
    std::vector<std::pair<std::int64_t, Bytes>> spaced;
    for (int n = 0; n < 10; ++n) {
        spaced.push_back({n * 1000, Note(true, 60)});
        spaced.push_back({n * 1000 + 5, Note(false, 60)});
    }
    spaced.push_back({20000, {0xC0, 0x05}});
    ExpectRowsAsRescaled(
        MidiFile(480, {TrackOf(spaced), TrackOf({{0, Note(true, 62)}, {5, Note(false, 62)}})}),
        "a track after one of spaced short notes");
}

TEST(GridCostsTest, SharedFilesRowsAreWhatTheRescaleReports) {
    const std::filesystem::path suite = QUORVEL_SHARED_MIDI_DIR;
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "no edge-case MIDI files at " << suite;
    }
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Only files the rescale writes: the others have no cost to agree on.
        const auto estimate = EstimateRescaleBytes(testing::ImageOf(file), {std::nullopt, true});
        if (std::holds_alternative<RescaleReport>(estimate)) {
            ExpectRowsAsRescaled(file, entry.path().filename().string());
        }
    }
}

} // namespace
} // namespace quorvel

namespace quorvel {
namespace {

// A row that moves these note starts, note ends and other events, by at most
// ms milliseconds.
GridRow Moving(std::int32_t resolution, std::int64_t starts, std::int64_t ends, std::int64_t others,
               double ms) {
    GridRow row;
    row.resolution = resolution;
    row.offGridByKind[IndexOf(EventKind::NoteStart)] = starts;
    row.offGridByKind[IndexOf(EventKind::NoteEnd)] = ends;
    row.offGridByKind[IndexOf(EventKind::Pedal)] = others;
    row.offGrid = starts + ends + others;
    row.offGridNotes = starts;
    row.maxErrorMs = ms;
    return row;
}

// The recommendation weighs what a row moves: of the rows coarser than the
// optimal and within the tolerance, the fewest note starts, then note ends,
// then other events, then the coarser; where none is within, the optimal.
TEST(GridCostsTest, TheRecommendationMovesTheFewestNotes) {
    struct Case {
        const char* what;
        std::vector<GridRow> rows;
        double toleranceMs;
        std::optional<std::int32_t> recommended;
        std::optional<std::int32_t> coarsest;
    };
    const std::vector<Case> cases{
        {"a bass part: 64 moves note starts, 96 only note ends",
         {Moving(32, 40, 40, 0, 9), Moving(64, 16, 16, 114, 2.6), Moving(96, 0, 16, 0, 2.6),
          Moving(480, 0, 0, 0, 0)},
         3,
         96,
         64},
        {"a waltz: 144 moves tempo and pedal events, 240 the pedal alone",
         {Moving(48, 30, 0, 0, 20), Moving(144, 0, 0, 353, 4.9), Moving(240, 0, 0, 92, 1.04),
          Moving(480, 0, 0, 0, 0)},
         5,
         240,
         144},
        {"the same moves: the coarser",
         {Moving(4, 0, 2, 1, 1), Moving(8, 0, 2, 1, 1), Moving(16, 0, 0, 0, 0)},
         2,
         4,
         4},
        {"nothing coarser within: the optimal",
         {Moving(1, 3, 0, 0, 90), Moving(2, 0, 0, 0, 0)},
         1,
         2,
         2},
        {"note ends before other events",
         {Moving(8, 0, 1, 0, 1), Moving(12, 0, 0, 5, 1), Moving(24, 0, 0, 0, 0)},
         2,
         12,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecommendedWritable(c.rows, c.toleranceMs, {}), c.recommended);
        EXPECT_EQ(CoarsestWritable(c.rows, c.toleranceMs, {}), c.coarsest);
    }
    // A row the rescale would not write is never recommended.
    Writability refusing;
    RescaleRefusal refusal;
    refusal.kind = RescaleRefusalKind::DeltaTooLarge;
    refusal.resolution = 96;
    refusing.rows.push_back(refusal);
    EXPECT_EQ(RecommendedWritable(cases[0].rows, 3, refusing), 64);
}

} // namespace
} // namespace quorvel
