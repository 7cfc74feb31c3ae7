// The rewrite's loop with what a test puts in it: a planner with a fault
// planted, which the re-check must refuse, and a limit on the size written.
#include "CostTally.h"
#include "ExactPlacer.h"
#include "MidiBytes.h"
#include "PlannedRewrite.h"
#include "RewriteCheck.h"
#include "TickPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace quorvel {
namespace {

using testing::Bytes;
using testing::MidiFile;
using testing::WithEnd;

// What a planted fault does to one track as the program's planner placed it
// (in the order it is to be written). It may change ticks or drop events,
// and the planted planner then puts the track in order again as the rule
// says (by tick, then the input's order, End of Track last), so that only
// the ticks are wrong; or it may change the order, which is then kept.
struct Fault {
    std::string name;
    std::function<void(std::vector<PlacedEvent>&, std::int32_t division, std::int32_t resolution)>
        plant;
    bool reorders = false;
    // Added to the figures the planted planner reports beside what it
    // counts, as a fault in shared counting code would.
    std::int64_t notesKeptShort = 0;
    std::int64_t eventsPushed = 0;
};

bool IsNoteOn(const StrictEvent& event) { return (event.status >> 4) == 0x9 && event.data2 != 0; }
bool IsNoteOff(const StrictEvent& event) {
    return (event.status >> 4) == 0x8 || ((event.status >> 4) == 0x9 && event.data2 == 0);
}
std::int64_t Nearest(const PlacedEvent& placed, std::int32_t division, std::int32_t resolution) {
    return NearestTick(placed.event.tick, resolution, division);
}

// A planner with one fault planted: it has the program's planner place each
// track whole, plants the fault, and reports the figures of what it hands
// back as counted by the shared tally, as a faulty planner that believes its
// own placing would. So the report always agrees with the file, and only
// the re-check's own reading of the rule can find the fault.
class PlantedPlanner {
public:
    PlantedPlanner(std::int32_t division, std::int32_t resolution, const TempoMap& tempos,
                   const Fault& fault)
        : division_(division), resolution_(resolution), tempos_(tempos), fault_(fault),
          tally_(division, resolution, tempos) {}

    void StartTrack(std::int32_t track) {
        track_ = track;
        events_.clear();
        ready_.clear();
    }
    bool Place(const StrictEvent& event) {
        events_.push_back(event);
        return true;
    }
    void FinishTrack() {
        TickPlanner planner(division_, resolution_, tempos_);
        planner.StartTrack(track_);
        ready_.clear();
        for (const StrictEvent& event : events_) {
            planner.Place(event);
            ready_.insert(ready_.end(), planner.Ready().begin(), planner.Ready().end());
        }
        planner.FinishTrack();
        ready_.insert(ready_.end(), planner.Ready().begin(), planner.Ready().end());
        fault_.plant(ready_, division_, resolution_);
        if (!fault_.reorders) {
            std::sort(ready_.begin(), ready_.end(), [](const auto& a, const auto& b) {
                return std::tuple(a.event.endsTrack, a.tick, a.event.deltaOffset) <
                       std::tuple(b.event.endsTrack, b.tick, b.event.deltaOffset);
            });
        }
        for (const PlacedEvent& placed : ready_) {
            tally_.Add(cost_, track_, placed.event, placed.tick);
        }
        cost_.notesKeptShort += planner.Cost().notesKeptShort;
    }
    std::span<const PlacedEvent> Ready() const { return ready_; }
    RoundingCost Cost() const {
        RoundingCost cost = cost_;
        cost.notesKeptShort += fault_.notesKeptShort;
        cost.eventsPushed += fault_.eventsPushed;
        return cost;
    }

private:
    std::int32_t division_;
    std::int32_t resolution_;
    const TempoMap& tempos_;
    const Fault& fault_;
    CostTally tally_;
    std::int32_t track_ = 0;
    std::vector<StrictEvent> events_;
    std::vector<PlacedEvent> ready_;
    RoundingCost cost_;
};

// Division 480 at 24, twenty ticks to a tick. Track 1, by tick: a program
// change at 0; note ons of keys 60 at 10 and 62 at 30 (ties, to ticks 1 and
// 2); 60 off at 47 (tick 2); 64 and 65 on at 60 (tick 3); 64 off at 65 and
// 65 off at 66 (on their note on's tick: 64's is lengthened, 65's is left
// short, as 65 plays again at 67, on that tick); 62 and 65 off at 100 (tick 5).
// Track 2: key 70 on at 0 and off at 5, lengthened to tick 1, and End of
// Track pushed behind it.
Bytes Song() {
    return MidiFile(480, {WithEnd({0x00, 0xC0, 0x05, 0x0A, 0x90, 0x3C, 0x64, 0x14, 0x90, 0x3E, 0x64,
                                   0x11, 0x80, 0x3C, 0x00, 0x0D, 0x90, 0x40, 0x64, 0x00, 0x90, 0x41,
                                   0x64, 0x05, 0x80, 0x40, 0x00, 0x01, 0x80, 0x41, 0x00, 0x01, 0x90,
                                   0x41, 0x64, 0x21, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x41, 0x00}),
                          WithEnd({0x00, 0x90, 0x46, 0x64, 0x05, 0x80, 0x46, 0x00})});
}

// The first event of the track for which pick is true, or nothing.
template <class Pick> PlacedEvent* Find(std::vector<PlacedEvent>& track, Pick pick) {
    const auto found = std::find_if(track.begin(), track.end(), pick);
    return found == track.end() ? nullptr : &*found;
}

std::vector<Fault> Faults() {
    using Track = std::vector<PlacedEvent>;
    return {
        {"ties to the earlier tick",
         [](Track& track, std::int32_t division, std::int32_t resolution) {
             for (PlacedEvent& placed : track) {
                 const std::int64_t twice = 2 * placed.event.tick * resolution;
                 if (twice % (2 * division) == division) {
                     --placed.tick;
                 }
             }
         }},
        {"a note on a tick late, counted there",
         [](Track& track, std::int32_t, std::int32_t) {
             if (PlacedEvent* on = Find(track, [](auto& p) { return IsNoteOn(p.event); })) {
                 ++on->tick;
             }
         }},
        {"a note lengthened that did not need it",
         [](Track& track, std::int32_t division, std::int32_t resolution) {
             // Key 60's note off, a tick after its note on at 24 already.
             if (PlacedEvent* off = Find(track, [&](auto& p) {
                     return IsNoteOff(p.event) && p.tick == Nearest(p, division, resolution);
                 })) {
                 ++off->tick;
             }
         }},
        {"two keys' events swapped within a tick",
         [](Track& track, std::int32_t, std::int32_t) {
             for (std::size_t i = 0; i + 1 < track.size(); ++i) {
                 if (track[i].tick == track[i + 1].tick && IsNoteOn(track[i].event) &&
                     IsNoteOn(track[i + 1].event) &&
                     track[i].event.data1 != track[i + 1].event.data1) {
                     std::swap(track[i], track[i + 1]);
                     return;
                 }
             }
         },
         true},
        {"a note left short with no reason",
         [](Track& track, std::int32_t division, std::int32_t resolution) {
             // Key 64's note off at 65, lengthened to tick 4.
             if (PlacedEvent* off = Find(track, [&](auto& p) {
                     return IsNoteOff(p.event) && p.event.data1 == 0x40 &&
                            p.tick > Nearest(p, division, resolution);
                 })) {
                 off->tick = Nearest(*off, division, resolution);
             }
         },
         false, 1},
        {"a note lengthened where its key plays again on the tick",
         [](Track& track, std::int32_t division, std::int32_t resolution) {
             // Key 65's note off at 66, left short by the note on at 67.
             if (PlacedEvent* off = Find(track, [&](auto& p) {
                     return IsNoteOff(p.event) && p.event.data1 == 0x41 &&
                            p.tick == Nearest(p, division, resolution) && p.event.tick == 66;
                 })) {
                 ++off->tick;
             }
         },
         false, -1},
        {"an event two ticks late",
         [](Track& track, std::int32_t, std::int32_t) { track.front().tick += 2; }},
        {"a key's note off before its note on",
         [](Track& track, std::int32_t, std::int32_t) {
             for (std::size_t i = 0; i + 1 < track.size(); ++i) {
                 if (track[i].tick == track[i + 1].tick && IsNoteOff(track[i].event) &&
                     IsNoteOn(track[i + 1].event) &&
                     track[i].event.data1 == track[i + 1].event.data1) {
                     std::swap(track[i], track[i + 1]);
                     return;
                 }
             }
         },
         true},
        {"an event dropped",
         [](Track& track, std::int32_t, std::int32_t) { track.erase(track.begin()); }},
        {"End of Track a tick later than it has to be",
         [](Track& track, std::int32_t, std::int32_t) { ++track.back().tick; }},
        {"a figure the shared tally gets wrong", [](Track&, std::int32_t, std::int32_t) {}, false,
         0, 1},
    };
}

// The program's planner passes; each planted fault writes another file, or
// reports other figures, and the re-check refuses it, so nothing is written.
TEST(PlantedPlannerTest, TheReCheckRefusesEveryPlantedFault) {
    const Bytes file = Song();
    const TempoMap tempos;
    const std::int32_t resolution = 24;
    const Fault none{"none", [](std::vector<PlacedEvent>&, std::int32_t, std::int32_t) {}};
    const auto rewrite = [&](const Fault& fault) {
        auto rewritten = rewrite::RewriteWith<PlantedPlanner>(
            file, resolution, true,
            [&](std::int32_t division) {
                return PlantedPlanner(division, resolution, tempos, fault);
            },
            {});
        EXPECT_TRUE(std::holds_alternative<Rewritten>(rewritten)) << fault.name;
        return std::get<Rewritten>(std::move(rewritten));
    };
    const Rewritten planned = rewrite(none);
    ASSERT_EQ(VerifyRewritten(file, planned.image, resolution, tempos, false, planned.cost),
              std::nullopt);
    // The song has what each fault needs.
    EXPECT_EQ(planned.cost.notesLengthened, 2);
    EXPECT_EQ(planned.cost.notesKeptShort, 1);
    EXPECT_EQ(planned.cost.eventsPushed, 1);
    for (const Fault& fault : Faults()) {
        const Rewritten faulty = rewrite(fault);
        EXPECT_TRUE(faulty.image != planned.image || faulty.cost != planned.cost)
            << fault.name << ": nothing was planted";
        const auto refusal =
            VerifyRewritten(file, faulty.image, resolution, tempos, false, faulty.cost);
        if (!refusal) {
            ADD_FAILURE() << fault.name << ": written";
            continue;
        }
        EXPECT_EQ(refusal->kind, RescaleRefusalKind::WrittenFileDiffers) << fault.name;
    }
}

// What the check would refuse to read is not written: a file that grows past
// the largest the check reads is refused as it grows, whether placed exactly
// or rounded, and one that stays within it is written.
TEST(RewriteSizeTest, AFileLargerThanTheCheckReadsIsRefused) {
    // Delta times of 127 at 96: one byte each; at 192 they take two.
    Bytes events;
    for (int i = 0; i < 100; ++i) {
        events.insert(events.end(), {0x7F, 0xC0, 0x05});
    }
    const Bytes file = MidiFile(96, {WithEnd(events), WithEnd(events)});
    const TempoMap tempos;
    const auto rewrite = [&](bool exact, std::size_t largest) {
        const auto planner = [&](std::int32_t division) {
            return TickPlanner(division, 192, tempos);
        };
        const auto placer = [&](std::int32_t division) { return ExactPlacer(division, 192); };
        return exact ? rewrite::RewriteWith<ExactPlacer>(file, 192, true, placer, {}, nullptr,
                                                         largest)
                     : rewrite::RewriteWith<TickPlanner>(file, 192, true, planner, {}, nullptr,
                                                         largest);
    };
    for (const bool exact : {true, false}) {
        const auto whole = rewrite(exact, rewrite::kLargestFile);
        ASSERT_TRUE(std::holds_alternative<Rewritten>(whole)) << exact;
        const std::size_t size = std::get<Rewritten>(whole).image.size();
        EXPECT_GT(size, file.size() + 150);
        EXPECT_TRUE(std::holds_alternative<Rewritten>(rewrite(exact, size))) << exact;
        for (const std::size_t largest : {size - 1, file.size()}) {
            const auto refused = rewrite(exact, largest);
            ASSERT_TRUE(std::holds_alternative<RescaleRefusal>(refused)) << exact << " " << largest;
            EXPECT_EQ(std::get<RescaleRefusal>(refused).kind, RescaleRefusalKind::OutputTooLarge);
        }
    }
}

} // namespace
} // namespace quorvel
