#include "OrderedJobs.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace quorvel::cli {
namespace {

// A short batch is shared between the jobs: the first item waits for the
// second to start, which only another job can do. Claimed sixteen at a time,
// both would fall to one job, and the first would wait in vain.
TEST(OrderedJobsTest, AShortBatchIsSharedBetweenTheJobs) {
    std::mutex mutex;
    std::condition_variable started;
    bool secondStarted = false;
    bool metTheSecond = false;
    std::vector<std::size_t> emitted;
    RunInOrder<std::size_t>(
        8, 2,
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 1) {
                secondStarted = true;
                started.notify_all();
            } else if (i == 0) {
                metTheSecond =
                    started.wait_for(lock, std::chrono::seconds(10), [&] { return secondStarted; });
            }
            return i * 10;
        },
        [&](std::size_t i, std::size_t result) {
            EXPECT_EQ(result, i * 10);
            emitted.push_back(i);
            return true;
        });
    EXPECT_TRUE(metTheSecond);
    EXPECT_EQ(emitted, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

#ifdef __linux__
// With no -j, as many jobs as the cores the process may run on, not the
// machine's: taskset and containers give a process fewer.
TEST(UsableCoresTest, CountsTheCoresTheProcessMayRunOn) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned usable = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, 1U);
}
#endif

} // namespace
} // namespace quorvel::cli
