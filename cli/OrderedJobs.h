#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::cli {

// Runs work(i) for every i below count on up to `jobs` threads, and hands
// each result to emit(i, result) on the calling thread in the order of i, as
// soon as it and every one before it are done: a batch writes its records in
// the same order, byte for byte, however many threads made them. At most a
// few dozen results a job wait to be emitted, and one item a job is being
// made, so memory stays bounded by the jobs, not by the count. emit returns false to stop: no
// further work starts, and what is under way is finished and dropped.
// With one job, or one item, everything runs on the calling thread.
template <class Result, class Work, class Emit>
void RunInOrder(std::size_t count, unsigned jobs, Work work, Emit emit) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!emit(i, work(i))) {
                return;
            }
        }
        return;
    }
    // Work is claimed a few items at a time, and published a few at a time:
    // a small file is checked in tens of microseconds, about what handing
    // one item between threads costs. Once fewer items remain than the jobs
    // could claim so, one at a time, so that a short batch is shared between
    // the jobs and each line comes as soon as it can.
    constexpr std::size_t kChunk = 16;
    const std::size_t window = kChunk * jobs * 2;
    const auto claim = [&](std::size_t first) {
        return count - first >= kChunk * jobs ? kChunk : std::size_t{1};
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> done(window);
    std::size_t next = 0;    // the next item to start
    std::size_t emitted = 0; // items handed to emit
    bool stop = false;
    const auto worker = [&] {
        std::vector<Result> results;
        for (;;) {
            std::size_t first = 0;
            std::size_t last = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock,
                             [&] { return stop || next >= count || next < emitted + window; });
                if (stop || next >= count) {
                    return;
                }
                first = next;
                last = std::min({count, first + claim(first), emitted + window});
                next = last;
            }
            results.clear();
            for (std::size_t item = first; item < last; ++item) {
                results.push_back(work(item));
            }
            {
                const std::lock_guard lock(mutex);
                for (std::size_t item = first; item < last; ++item) {
                    done[item % window] = std::move(results[item - first]);
                }
            }
            changed.notify_all();
        }
    };
    // Joined on every way out, before the state they share goes. (Not
    // std::jthread: the page's standard library has none.)
    std::vector<std::thread> threads;
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } joinAll{threads};
    // A thread the system will not start leaves the work to fewer; with none
    // started, the calling thread does it all, and the output is the same.
    const std::size_t wanted = std::min<std::size_t>(jobs, count);
    for (std::size_t t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!emit(i, work(i))) {
                return;
            }
        }
        return;
    }
    while (emitted < count) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done[emitted % window].has_value(); });
            result = std::move(done[emitted % window]);
            done[emitted % window].reset();
        }
        const bool goOn = emit(emitted, std::move(*result));
        bool wake = false;
        {
            const std::lock_guard lock(mutex);
            ++emitted;
            stop = !goOn;
            // Only a worker waiting for room needs to hear of it.
            wake = stop || next == emitted + window - 1;
        }
        if (wake) {
            changed.notify_all();
        }
        if (!goOn) {
            break;
        }
    }
    // The threads end as they are joined here.
}

} // namespace quorvel::cli
