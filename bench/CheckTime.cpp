// The native check of one file in memory, as the browser page runs it (with
// the grid, each track's resolution and the comparison made of them), for
// comparing the WebAssembly build with the native one: the median of several
// runs, each on a fresh copy of the file's bytes.
//   quorvel_check_time FILE [RUNS]
#include "FileCheck.h"
#include "FileLoading.h"
#include "GridComparison.h"
#include "ResolutionGrid.h"
#include "TrackResolutions.h"
#include "Utf8Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel_check_time FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const auto image = quorvel::ReadWholeFile(quorvel::PathFromUtf8(argv[1]), 1ULL << 31);
    if (!image) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        quorvel::FileCheck check;
        quorvel::ResolutionGrid grid;
        quorvel::TrackResolutions tracks(quorvel::kDefaultToleranceMs);
        check.AddObserver(grid);
        check.AddObserver(tracks);
        const auto start = std::chrono::steady_clock::now();
        check.CheckBytes(quorvel::FileImage(image->begin(), image->end()));
        const auto comparison = quorvel::window::MakeGridComparison(check, grid, {});
        const auto& rows = comparison.rows;
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!check.Outcome().completed || rows.empty()) {
            std::fprintf(stderr, "the file did not check\n");
            return 1;
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%.2f\n", milliseconds[milliseconds.size() / 2]);
    return 0;
}
