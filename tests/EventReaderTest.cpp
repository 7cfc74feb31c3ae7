// The one reader of events, read both ways: where the format defines the
// bytes, the check's reading and the strict one must find the same events;
// where it does not, each must read as it promises.
#include "EventReader.h"
#include "MidiBytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace quorvel {
namespace {

using testing::Bytes;

struct Read {
    EventFault fault = EventFault::None;
    std::size_t pos = 0;
    std::uint8_t running = 0;
    EventHead head;
    bool endsTrack = false;
};

template <Strictness kStrictness>
Read ReadOne(const Bytes& bytes, std::size_t pos, std::uint8_t running) {
    Read read;
    read.pos = pos;
    read.running = running;
    read.fault =
        ReadEventHead<kStrictness>(bytes, read.pos, read.running, read.head, read.endsTrack);
    return read;
}

// Events as the format defines them, with and without running status.
Bytes WellFormedEvents(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> any(0, 127);
    Bytes out;
    std::uint8_t running = 0;
    for (int i = 0; i < count; ++i) {
        const int kind = any(random) % 6;
        if (kind < 3) {
            const auto status =
                static_cast<std::uint8_t>(0x80 + (any(random) % 7) * 0x10 + any(random) % 16);
            if (status != running || any(random) % 2 == 0) {
                out.push_back(status);
            }
            running = status;
            out.push_back(static_cast<std::uint8_t>(any(random)));
            if ((status & 0xE0) != 0xC0) {
                out.push_back(static_cast<std::uint8_t>(any(random)));
            }
            continue;
        }
        running = 0;
        // A meta event (its type below 0x2F, so that none ends the track), or
        // a system exclusive message; lengths of one and two bytes.
        const int length = kind == 5 ? 130 + any(random) : any(random) % 5;
        if (kind == 3) {
            out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(any(random) % 0x2F)});
        } else {
            out.push_back(kind == 4 ? 0xF0 : 0xF7);
        }
        if (length >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (length >> 7)));
        }
        out.push_back(static_cast<std::uint8_t>(length & 0x7F));
        out.insert(out.end(), static_cast<std::size_t>(length), 0x41);
    }
    return out;
}

TEST(EventReaderTest, BothReadingsFindTheSameEventsWhereTheFormatDefinesThem) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const Bytes bytes = WellFormedEvents(random, 40);
        std::size_t asChecked = 0;
        std::size_t asWritten = 0;
        std::uint8_t checkedRunning = 0;
        std::uint8_t writtenRunning = kNoRunningStatus;
        int events = 0;
        while (asWritten < bytes.size()) {
            const Read checked = ReadOne<Strictness::AsChecked>(bytes, asChecked, checkedRunning);
            const Read written = ReadOne<Strictness::AsWritten>(bytes, asWritten, writtenRunning);
            ASSERT_EQ(written.fault, EventFault::None) << round << " event " << events;
            ASSERT_EQ(checked.fault, EventFault::None) << round << " event " << events;
            EXPECT_EQ(checked.pos, written.pos) << round << " event " << events;
            EXPECT_EQ(checked.head.status, written.head.status) << round << " event " << events;
            EXPECT_EQ(checked.head.data, written.head.data) << round << " event " << events;
            EXPECT_EQ(checked.head.type, written.head.type) << round << " event " << events;
            EXPECT_EQ(checked.head.length, written.head.length) << round << " event " << events;
            asChecked = checked.pos;
            asWritten = written.pos;
            checkedRunning = checked.running;
            writtenRunning = written.running;
            ++events;
        }
        ASSERT_EQ(events, 40) << round;
    }
}

struct ApartCase {
    std::string name;
    Bytes bytes;
    // Running status before: each reading keeps its own (the strict one
    // never holds a meta event's status, but that one was cancelled).
    std::uint8_t checkedRunning;
    std::uint8_t writtenRunning;
    // The check's reading: where it stops, the status it finds.
    std::size_t checkedPos;
    std::uint8_t checkedStatus;
    bool checkedEndsTrack;
    // The strict reading: its fault and where.
    EventFault writtenFault;
    std::size_t writtenAt;
};

void PrintTo(const ApartCase& c, std::ostream* out) { *out << c.name; }

class ReadingsApartTest : public ::testing::TestWithParam<ApartCase> {};

TEST_P(ReadingsApartTest, EachReadsAsItPromises) {
    const ApartCase& c = GetParam();
    const Read checked = ReadOne<Strictness::AsChecked>(c.bytes, 0, c.checkedRunning);
    EXPECT_EQ(checked.fault, EventFault::None);
    EXPECT_EQ(checked.pos, c.checkedPos);
    EXPECT_EQ(checked.head.status, c.checkedStatus);
    EXPECT_EQ(checked.endsTrack, c.checkedEndsTrack);
    const Read written = ReadOne<Strictness::AsWritten>(c.bytes, 0, c.writtenRunning);
    EXPECT_EQ(written.fault, c.writtenFault);
    EXPECT_EQ(written.head.faultAt, c.writtenAt);
    EXPECT_EQ(written.pos, 0U) << "a refused event moves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingsApartTest,
    ::testing::Values(
        // No status yet: the check takes no byte, and the next delta time
        // starts on this one.
        ApartCase{"data first",
                  {0x3C, 0x40},
                  kNoRunningStatus,
                  kNoRunningStatus,
                  0,
                  0x00,
                  false,
                  EventFault::DataWithoutStatus,
                  0},
        // After a meta event the check runs on its status: 2F is End of
        // Track's type.
        ApartCase{"data after meta",
                  {0x2F, 0x00},
                  0xFF,
                  kNoneAfterCounted,
                  2,
                  0xFF,
                  true,
                  EventFault::DataAfterMetaOrSysex,
                  0},
        // The wire's song position pointer: two data bytes on the wire.
        ApartCase{"wire message",
                  {0xF2, 0x01, 0x02, 0x00},
                  0x90,
                  0x90,
                  3,
                  0xF2,
                  false,
                  EventFault::UndefinedStatus,
                  0},
        ApartCase{"status among data",
                  {0x90, 0x3C, 0x90},
                  0,
                  0,
                  3,
                  0x90,
                  false,
                  EventFault::StatusInData,
                  2},
        // A channel message cut by the bytes' end: the check steps past it.
        ApartCase{"cut note", {0x90, 0x3C}, 0, 0, 3, 0x90, false, EventFault::CutShort, 0},
        // A meta event whose length runs past the bytes: the check ends it
        // where the length says.
        ApartCase{
            "long meta", {0xFF, 0x2F, 0x05, 0x00}, 0, 0, 8, 0xFF, true, EventFault::CutShort, 0}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ' || c == ',') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace quorvel
