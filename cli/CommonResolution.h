#pragma once

#include "FileReport.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::cli {

// One resolution for a set of files, as a game's songs or a device's set are
// played or stored at one: the smallest at which every file is exact, and the
// coarsest within a tolerance for every file.
struct CommonResolution {
    std::size_t files = 0; // checked, with a division that counts quarter notes
    // The files left out, in their order, each with why: a stable English
    // kind, the rescale's refusal kind where it would not write the file
    // ("check-failed", "smpte-division", "zero-division", "status-in-data",
    // ...), so that no resolution is offered for a file it cannot reach.
    struct LeftOut {
        std::string path;
        std::string kind;
    };
    std::vector<LeftOut> leftOut;
    // Files whose tempo of 0 gives their errors no milliseconds: held to the
    // exact resolution, never to the tolerance, which they do not limit.
    std::vector<std::string> tempoZero;
    // The least common multiple of the files' optimal resolutions; none when
    // it passes what 63 bits hold.
    std::optional<std::int64_t> leastCommonMultiple;
    // That multiple, where a file can be written at it (up to 32767).
    std::optional<std::int32_t> exact;

    // With a tolerance: the coarsest resolution every file lists whose
    // largest error is within it for every file, or the exact one; and what
    // keeps the next coarser one out, the file with the largest error there.
    std::optional<double> withinMs;
    std::optional<std::int32_t> coarsestWithin;
    // Of the resolutions within the tolerance for every file and coarser
    // than the exact one, the one a single file's recommendation would pick
    // over the set's summed moves (RecommendedWritable's rule), and why.
    std::optional<std::int32_t> recommended;
    std::string recommendedBecause;
    struct Limit {
        std::string path;
        std::int32_t resolution = 0;
        double maxErrorMs = 0;
    };
    std::optional<Limit> limitedBy;

    // Over the set at the recommended resolution: what writing every file
    // there costs.
    struct Cost {
        std::size_t filesExact = 0;
        std::int64_t eventsMoved = 0;
        std::int64_t notesMoved = 0;
        double maxErrorMs = 0;
        // Files the rescale would refuse at it, by kind, in the order each
        // kind first comes.
        std::vector<std::pair<std::string, std::size_t>> refused;
    };
    std::optional<Cost> cost;
};

// Counts of kinds (of refusal, of failure), in the order each kind first
// comes: one more of kind.
using KindCounts = std::vector<std::pair<std::string, std::size_t>>;
void CountKind(KindCounts& counts, const std::string& kind);

// Gathers the files' reports one by one, in the order they are printed.
class CommonResolutionFinder {
public:
    explicit CommonResolutionFinder(std::optional<double> withinMs) : withinMs_(withinMs) {}

    void Add(const FileReport& report);
    CommonResolution Result() const;

private:
    // What the files say of one resolution, gathered as they come: memory
    // grows with the resolutions listed, not with the files.
    struct Resolution {
        std::size_t listedBy = 0;
        std::size_t notWithin = 0;
        // Of the files not within, the first with the largest error.
        std::optional<CommonResolution::Limit> worst;
        GridRow summed; // moves summed, the largest error the largest
        std::size_t filesExact = 0;
        std::vector<std::pair<std::string, std::size_t>> refused;
    };
    std::optional<double> withinMs_;
    std::size_t files_ = 0;
    std::map<std::int32_t, Resolution> resolutions_;
    std::vector<CommonResolution::LeftOut> leftOut_;
    std::vector<std::string> tempoZero_;
    std::int64_t multiple_ = 1;
    bool tooLarge_ = false;
};

// The record of the set, after the files' records: text and JSON.
std::string CommonText(const CommonResolution& common);
std::string CommonJson(const CommonResolution& common);

} // namespace quorvel::cli
