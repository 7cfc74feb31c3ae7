#include "RescaleFile.h"

#include "EarlyRewrite.h"
#include "FileCheck.h"
#include "MovedEvents.h"
#include "RescalePlan.h"
#include "RewriteCheck.h"
#include "SafeWrite.h"
#include "TickRewrite.h"
#include "Utf8Text.h"

#include <filesystem>
#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace quorvel {

namespace {

// Whether rounding the file to resolution moves an event that choice leaves
// out: the moves listed by the rescale's own planner, each asked of.
std::optional<RescaleRefusal> MovesUnchosen(std::span<const std::uint8_t> file,
                                            std::int32_t resolution, const MoveChoice& choice) {
    UnchosenMoves unchosen(choice, resolution);
    const auto refused =
        ForEachMovedEvent(file, resolution, [&](const MovedEvent& moved) { unchosen.Add(moved); });
    return refused ? refused : unchosen.Refusal();
}

struct Prepared {
    FileImage input;
    RescaleReport report;
    TempoMap tempos;
    MeterMap meters;
    FileImage output; // empty unless written
    bool scaledExactly = false;
    // With the division kept: the file at the resolution, which output
    // scales back up to the division, exactly.
    FileImage atResolution;
    RoundingCost scaledBack; // what scaling it back reported: nothing moved
};

// Whether written is what prepared promises: the file at its resolution, or,
// with the division kept, that file's ticks each scaled back to the
// division, the file at the resolution having been checked before.
std::optional<RescaleRefusal> VerifyPrepared(const Prepared& prepared,
                                             std::span<const std::uint8_t> written) {
    if (prepared.report.keptDivision) {
        return VerifyRewritten(prepared.atResolution, written, prepared.report.division, TempoMap(),
                               true, prepared.scaledBack);
    }
    return VerifyRewritten(prepared.input, written, prepared.report.resolution, prepared.tempos,
                           prepared.scaledExactly, prepared.report.cost);
}

// Chooses the resolution for a checked image, reads it strictly and, when
// asked to, writes it again in memory. A rewrite made early stands for the
// rewrite at the same resolution where the check found it exact, which is
// when the rewrite after the check would have been made the same way.
std::variant<Prepared, RescaleRefusal> Prepare(FileImage image, const CheckOutcome& outcome,
                                               const RescaleOptions& options, bool write,
                                               FileImage room = {},
                                               std::optional<EarlyRewritten> early = {}) {
    const auto chosen = ChooseResolution(outcome, options);
    if (const auto* refusal = std::get_if<RescaleRefusal>(&chosen)) {
        return *refusal;
    }
    Prepared prepared;
    prepared.input = std::move(image);
    RescaleReport& report = prepared.report;
    report.division = *outcome.division;
    report.divisor = *outcome.divisor;
    report.resolution = std::get<std::int32_t>(chosen);
    report.exact = IsExactResolution(report.division, report.divisor, report.resolution);
    if (options.keepDivision && report.division % report.resolution != 0) {
        RescaleRefusal refusal;
        refusal.kind = RescaleRefusalKind::DivisionNotMultiple;
        refusal.division = report.division;
        refusal.resolution = report.resolution;
        return refusal;
    }
    // Milliseconds and places are needed only for events that move: an
    // exact rescale skips the pass that reads the tempo map and the meters.
    if (!report.exact) {
        auto read = ReadStrictly(prepared.input, true);
        if (auto* refusal = std::get_if<RescaleRefusal>(&read)) {
            return std::move(*refusal);
        }
        prepared.tempos = std::move(std::get<StrictReading>(read).tempos);
        prepared.meters = std::move(std::get<StrictReading>(read).meters);
    }
    auto rewritten = report.exact && early && early->resolution == report.resolution
                         ? std::move(early->rewritten)
                         : RewriteAtResolution(prepared.input, report.resolution, prepared.tempos,
                                               write, report.exact, std::move(room));
    if (auto* refusal = std::get_if<RescaleRefusal>(&rewritten)) {
        return std::move(*refusal);
    }
    Rewritten& done = std::get<Rewritten>(rewritten);
    if (options.only && !done.cost.Exact()) {
        if (auto refusal = MovesUnchosen(prepared.input, report.resolution, *options.only)) {
            return std::move(*refusal);
        }
    }
    report.tracks = done.tracks;
    report.cost = done.cost;
    report.cost.tempoZero = prepared.tempos.HasTempo(0) && !report.cost.Exact();
    if (report.cost.first) {
        report.firstPlace =
            prepared.meters.At(report.cost.first->track, report.cost.first->tick, report.division);
    }
    prepared.output = std::move(done.image);
    prepared.scaledExactly = done.scaledExactly;
    if (options.keepDivision) {
        report.keptDivision = true;
        if (write) {
            // The file at the resolution is checked as any rescale is, then
            // scaled back up, which moves nothing.
            if (auto refusal =
                    VerifyRewritten(prepared.input, prepared.output, report.resolution,
                                    prepared.tempos, prepared.scaledExactly, report.cost)) {
                return std::move(*refusal);
            }
            prepared.atResolution = std::move(prepared.output);
            FileImage room;
            auto scaled = RewriteExactly(prepared.atResolution, report.division, true, room);
            if (!scaled) {
                RescaleRefusal refusal;
                refusal.kind = RescaleRefusalKind::WrittenFileDiffers;
                refusal.resolution = report.division;
                return refusal;
            }
            if (auto* refusal = std::get_if<RescaleRefusal>(&*scaled)) {
                return std::move(*refusal);
            }
            prepared.scaledBack = std::get<Rewritten>(*scaled).cost;
            prepared.output = std::move(std::get<Rewritten>(*scaled).image);
        }
    }
    return prepared;
}

// New memory of size bytes, each of its pages touched once: the system
// clears a page on its first touch, and 96 MiB of them take 34 ms here.
FileImage TouchedMemory(std::size_t size) {
    FileImage memory(size);
    constexpr std::size_t kPage = 4096;
    for (std::size_t at = 0; at < size; at += kPage) {
        memory[at] = 0;
    }
    return memory;
}

// Checks and loads the file at input, then prepares it. When it is to be
// written, the memory for the output is made ready on a second core while
// the input is checked, where the rewrite would otherwise wait for its pages
// to be cleared: a 96 MiB rescale took 0.430 s and takes 0.407 s (medians
// of 21 pairs). At a resolution the user named, the rewrite itself starts
// beside the check (EarlyRewrite), into that memory. Both only for a file
// of kSecondCoreFrom bytes or more.
std::variant<Prepared, RescaleRefusal> PrepareFile(const std::string& input,
                                                   const RescaleOptions& options, bool write) {
    std::future<FileImage> room;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(SystemPath(PathFromUtf8(input)), error);
    const bool large = !error && size >= kSecondCoreFrom;
    if (write && large && size <= static_cast<std::uintmax_t>(kMaxOffset)) {
        const std::size_t bytes = RewriteRoom(static_cast<std::size_t>(size));
        try {
            room = std::async(std::launch::async, TouchedMemory, bytes);
        } catch (const std::system_error&) {
            // Then the rewrite takes new memory as it goes.
        }
    }
    FileCheck check;
    // After the check, so that it is gone before the image it reads.
    std::optional<EarlyRewrite> early;
    if (write && large && options.resolution) {
        early.emplace(*options.resolution, room);
        check.AddObserver(*early);
    }
    check.CheckPath(PathFromUtf8(input));
    FileImage memory = room.valid() ? room.get() : FileImage();
    const CheckOutcome& outcome = check.Outcome();
    const bool exact = outcome.completed && outcome.division && outcome.divisor &&
                       options.resolution &&
                       IsExactResolution(*outcome.division, *outcome.divisor, *options.resolution);
    std::optional<EarlyRewritten> rewritten = early ? early->Finish(memory, exact) : std::nullopt;
    FileImage image = outcome.completed ? check.TakeImage() : FileImage();
    return Prepare(std::move(image), outcome, options, write, std::move(memory),
                   std::move(rewritten));
}

// Runs a job whose memory may run out on a file too large for the machine.
// Then that file alone fails: whatever was made for it is let go as the
// failure unwinds (the temporary beside an output removed with it), and the
// caller goes on with the next.
template <class Job> auto WithinMemory(Job job) -> decltype(job()) {
    try {
        return job();
    } catch (const std::bad_alloc&) {
        RescaleRefusal refusal;
        refusal.kind = RescaleRefusalKind::OutOfMemory;
        return refusal;
    }
}

RescaleResult Rescale(const std::string& input, const std::string& output,
                      const RescaleOptions& options) {
    const std::filesystem::path inputPath = PathFromUtf8(input);
    const std::filesystem::path outputPath = OutputThroughLinks(PathFromUtf8(output));
    if (auto refusal = RefusedOutput(inputPath, outputPath, options.replace)) {
        return std::move(*refusal);
    }
    auto prepared = PrepareFile(input, options, true);
    if (auto* refusal = std::get_if<RescaleRefusal>(&prepared)) {
        return std::move(*refusal);
    }
    Prepared& ready = std::get<Prepared>(prepared);
    const auto check = [&](std::span<const std::uint8_t> written) {
        return VerifyPrepared(ready, written);
    };
    // Handed over, so that the written bytes are let go before they are read back.
    if (auto refusal =
            WriteSafely(inputPath, outputPath, std::move(ready.output), options.replace, check)) {
        return std::move(*refusal);
    }
    return ready.report;
}

RescaleResult Estimate(const std::string& input, const RescaleOptions& options) {
    auto prepared = PrepareFile(input, options, false);
    if (auto* refusal = std::get_if<RescaleRefusal>(&prepared)) {
        return std::move(*refusal);
    }
    return std::get<Prepared>(prepared).report;
}

std::variant<RescaledBytes, RescaleRefusal> RescaleImage(FileImage bytes,
                                                         const RescaleOptions& options) {
    FileCheck check;
    check.CheckBytes(std::move(bytes));
    auto prepared = Prepare(check.TakeImage(), check.Outcome(), options, true);
    if (auto* refusal = std::get_if<RescaleRefusal>(&prepared)) {
        return std::move(*refusal);
    }
    Prepared& ready = std::get<Prepared>(prepared);
    if (auto refusal = VerifyPrepared(ready, ready.output)) {
        return std::move(*refusal);
    }
    return RescaledBytes{ready.report, std::move(ready.output)};
}

RescaleResult EstimateImage(FileImage bytes, const RescaleOptions& options) {
    FileCheck check;
    check.CheckBytes(std::move(bytes));
    auto prepared = Prepare(check.TakeImage(), check.Outcome(), options, false);
    if (auto* refusal = std::get_if<RescaleRefusal>(&prepared)) {
        return std::move(*refusal);
    }
    return std::get<Prepared>(prepared).report;
}

} // namespace

RescaleResult RescaleFile(const std::string& input, const std::string& output,
                          const RescaleOptions& options) {
    return WithinMemory([&] { return Rescale(input, output, options); });
}

RescaleResult EstimateRescale(const std::string& input, const RescaleOptions& options) {
    return WithinMemory([&] { return Estimate(input, options); });
}

std::variant<RescaledBytes, RescaleRefusal> RescaleBytes(FileImage bytes,
                                                         const RescaleOptions& options) {
    return WithinMemory([&] { return RescaleImage(std::move(bytes), options); });
}

RescaleResult EstimateRescaleBytes(FileImage bytes, const RescaleOptions& options) {
    return WithinMemory([&] { return EstimateImage(std::move(bytes), options); });
}

} // namespace quorvel
