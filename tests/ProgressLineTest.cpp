#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel::cli {
namespace {

// The clock the line reads, moved by the test.
ProgressLine::Clock::time_point testNow{};
ProgressLine::Clock::time_point TestClock() { return testNow; }

// Drawn at most ten times a second however many files go by, the first at
// once, and each drawing erased before the next and at the end.
TEST(ProgressLineTest, DrawsAtMostTenTimesASecondAndErasesAtTheEnd) {
    std::ostringstream err;
    {
        ProgressLine line(err, true, 80, &TestClock);
        for (int file = 0; file < 1000; ++file) {
            line.Show(static_cast<std::size_t>(file), 1000, "a.mid");
            testNow += std::chrono::microseconds(500); // 2,000 files a second
        }
    }
    const std::string drawn = err.str();
    std::size_t drawings = 0;
    for (std::size_t at = drawn.find("/1000  "); at != std::string::npos;
         at = drawn.find("/1000  ", at + 1)) {
        ++drawings;
    }
    // Half a second: five drawings, each over the last, then the erasing at
    // the end (spaces on Windows, where a console may not read the sequence).
#ifdef _WIN32
    const std::string erase = "\r" + std::string(79, ' ') + "\r";
#else
    const std::string erase = "\r\033[K";
#endif
    EXPECT_EQ(drawings, 5U) << drawn;
    EXPECT_TRUE(drawn.starts_with(erase + "0/1000  a.mid")) << drawn;
    EXPECT_TRUE(drawn.ends_with("a.mid" + erase)) << drawn;
}

TEST(ProgressLineTest, NotShownDrawsNothing) {
    std::ostringstream err;
    {
        ProgressLine line(err, false, 80, &TestClock);
        line.Show(0, 2, "a.mid");
        line.Erase();
    }
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(ProgressShown(ProgressMode::Auto, false, 10));
    EXPECT_TRUE(ProgressShown(ProgressMode::Auto, true, 10));
    EXPECT_FALSE(ProgressShown(ProgressMode::Always, true, 1));
    EXPECT_TRUE(ProgressShown(ProgressMode::Always, false, 2));
    EXPECT_FALSE(ProgressShown(ProgressMode::Never, true, 10));
}

// The text within the width: the rate once there is one, a long name's end
// after three dots, a character that is not ASCII taken as two columns.
TEST(ProgressLineTest, TextFitsTheWidth) {
    EXPECT_EQ(ProgressLine::Text(3, 10, 0, "songs/a.mid", 80), "3/10  songs/a.mid");
    EXPECT_EQ(ProgressLine::Text(3, 10, 241.6, "a.mid", 80), "3/10  242 files/s  a.mid");
    EXPECT_EQ(ProgressLine::Text(3, 10, 0, "songs/abcdefgh.mid", 16), "3/10  ...gh.mid");
    EXPECT_EQ(ProgressLine::Text(3, 10, 0, "曲曲曲曲.mid", 17), "3/10  ...曲.mid");
    EXPECT_EQ(ProgressLine::Text(123456, 999999, 0, "a.mid", 8), "/999999");
}

} // namespace
} // namespace quorvel::cli
