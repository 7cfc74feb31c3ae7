// Speed of the calculation on images already in memory, against the floor of
// reading every byte of the same image once.
#include "BenchInputs.h"
#include "CheckWindow.h"
#include "DivisorSteps.h"
#include "FloorWalk.h"
#include "PauseThrottle.h"
#include "RescaleFile.h"
#include "ResolutionCheck.h"
#include "ResolutionGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <variant>

namespace quorvel::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A window that shows nothing. Its pause does nothing, or spins for as long as
// running the toolkit's events might take; throttled, it spins only when the
// real window's throttle would let the events run.
class BenchWindow : public CheckWindow {
public:
    explicit BenchWindow(std::chrono::nanoseconds pause, bool throttled = false)
        : pause_(pause), throttled_(throttled) {}
    std::string FileListDirectory() const override { return {}; }
    std::string SelectedFileName() const override { return {}; }
    void SetDisplayLine(int, std::string_view text) override { benchmark::DoNotOptimize(text); }
    void Beep() override {}
    void ProcessPendingEvents() override {
        if (throttled_ && !throttle_.Due()) {
            return;
        }
        if (pause_.count() > 0) {
            const auto until = Clock::now() + pause_;
            while (Clock::now() < until) {
            }
        }
    }

private:
    std::chrono::nanoseconds pause_;
    bool throttled_;
    PauseThrottle throttle_;
};

// The floor: one plain pass over every byte.
double BaselineSeconds(const std::vector<std::uint8_t>& image) {
    double best = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
        const auto start = Clock::now();
        const std::uint64_t sum = std::accumulate(image.begin(), image.end(), std::uint64_t{0});
        benchmark::DoNotOptimize(sum);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The floor for a walk: the unchecked walker of FloorWalk.h over the image.
double FloorSeconds(const std::vector<std::uint8_t>& image) {
    double best = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
        const auto start = Clock::now();
        const FloorResult result = FloorWalk(image.data(), image.size());
        benchmark::DoNotOptimize(result);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// A fresh copy of the input's bytes, standing in for reading the file.
FileImage CopyOf(const BenchInput& input) {
    FileImage image(input.image.size());
    std::memcpy(image.data(), input.image.data(), image.size());
    return image;
}

// The bytes and events a second of the runs, which took total seconds, and
// one run's time against the floor walker's; returns that time.
double ReportRuns(benchmark::State& state, const BenchInput& input, double total) {
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(input.image.size()));
    state.SetItemsProcessed(iterations * input.events);
    const double perRun = total / static_cast<double>(iterations);
    state.counters["x_floor"] = perRun / FloorSeconds(input.image);
    return perRun;
}

enum class Observing { Nothing, Steps, Grid };

void MeasureCheck(benchmark::State& state, const BenchInput& input, Observing observing,
                  std::chrono::nanoseconds pause = {}, bool throttled = false) {
    BenchWindow window(pause, throttled);
    DivisorStepRecorder recorder;
    ResolutionGrid grid;
    double total = 0;
    bool completed = true;
    for (auto _ : state) {
        // Reading the file is not measured here: the copy stands in for it.
        // A check of its own for every run, so that freeing the previous
        // image is not measured either.
        ResolutionCheck check(window);
        if (observing == Observing::Steps) {
            check.AddObserver(recorder);
        } else if (observing == Observing::Grid) {
            check.AddObserver(grid);
        }
        FileImage image = CopyOf(input);
        const auto start = Clock::now();
        check.CheckImage(std::move(image));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        completed = completed && check.Outcome().completed;
    }
    if (!completed) {
        state.SkipWithError("the benchmark input did not check");
        return;
    }
    const double perRun = ReportRuns(state, input, total);
    state.counters["x_baseline"] = perRun / BaselineSeconds(input.image);
}

// The rescale in memory, at the optimal resolution: the check, the strict
// rewrite and the strict re-check of what was written, without the disk.
void MeasureRescale(benchmark::State& state, const BenchInput& input) {
    double total = 0;
    bool written = true;
    for (auto _ : state) {
        FileImage image = CopyOf(input);
        const auto start = Clock::now();
        auto result = RescaleBytes(std::move(image), {});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        written = written && std::holds_alternative<RescaledBytes>(result);
    }
    if (!written) {
        state.SkipWithError("the benchmark input was not rescaled");
        return;
    }
    ReportRuns(state, input, total);
}

const BenchInput& Notes() {
    static const BenchInput input = RunningStatusNotes(8'000'000);
    return input;
}
const BenchInput& Tracks() {
    static const BenchInput input = ManyTracks(4096, 2000);
    return input;
}
const BenchInput& Fibonacci() {
    static const BenchInput input = FibonacciDeltas(4'000'000);
    return input;
}
const BenchInput& Mix() {
    static const BenchInput input = RealisticMix(4'000'000);
    return input;
}

void BM_RunningStatusNotes(benchmark::State& state) {
    MeasureCheck(state, Notes(), Observing::Nothing);
}
void BM_RunningStatusNotesRecording(benchmark::State& state) {
    MeasureCheck(state, Notes(), Observing::Steps);
}
void BM_ManyTracksNoPause(benchmark::State& state) {
    MeasureCheck(state, Tracks(), Observing::Nothing);
}
void BM_ManyTracksPause2us(benchmark::State& state) {
    MeasureCheck(state, Tracks(), Observing::Nothing, std::chrono::microseconds(2));
}
// As the window pauses: a repaint's worth of work, at most once a frame.
void BM_ManyTracksWindowPause(benchmark::State& state) {
    MeasureCheck(state, Tracks(), Observing::Nothing, std::chrono::microseconds(200), true);
}
void BM_FibonacciDeltas(benchmark::State& state) {
    MeasureCheck(state, Fibonacci(), Observing::Nothing);
}
void BM_RealisticMix(benchmark::State& state) { MeasureCheck(state, Mix(), Observing::Nothing); }
void BM_RealisticMixRecording(benchmark::State& state) {
    MeasureCheck(state, Mix(), Observing::Steps);
}
void BM_RunningStatusNotesGrid(benchmark::State& state) {
    MeasureCheck(state, Notes(), Observing::Grid);
}
void BM_RealisticMixGrid(benchmark::State& state) { MeasureCheck(state, Mix(), Observing::Grid); }
void BM_RunningStatusNotesRescale(benchmark::State& state) { MeasureRescale(state, Notes()); }
void BM_RealisticMixRescale(benchmark::State& state) { MeasureRescale(state, Mix()); }

} // namespace

BENCHMARK(BM_RunningStatusNotes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningStatusNotesRecording)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyTracksNoPause)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyTracksPause2us)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyTracksWindowPause)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibonacciDeltas)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealisticMix)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealisticMixRecording)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningStatusNotesGrid)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealisticMixGrid)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningStatusNotesRescale)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealisticMixRescale)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace quorvel::bench

BENCHMARK_MAIN();
