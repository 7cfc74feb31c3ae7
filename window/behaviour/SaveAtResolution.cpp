#include "SaveAtResolution.h"

#include "FileLoading.h"
#include "RescaleFile.h"
#include "RescaleMessages.h"
#include "RescalePlan.h"

#include <filesystem>
#include <variant>

namespace quorvel::window {

namespace {

// The rescale as the face runs busy work: off the window's thread where it
// has one.
template <class Job> RescaleResult WhileBusy(SaveQuestions& questions, Job job) {
    std::optional<RescaleResult> result;
    questions.RunBusy([&] { result = job(); });
    return std::move(*result);
}

} // namespace

std::thread StartBusyWork(const std::function<void()>& work, std::exception_ptr& failure,
                          std::function<void()> over) {
    return std::thread([&work, &failure, over = std::move(over)] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        over();
    });
}

SaveResult SaveAtResolution(const GridComparison& comparison, std::int32_t resolution,
                            SaveQuestions& questions) {
    // Rounding is asked for once, here; an exact resolution writes the very
    // same file either way.
    const RescaleOptions options{resolution, true, true};
    const RescaleResult estimate =
        WhileBusy(questions, [&] { return EstimateRescale(comparison.path, options); });
    if (const auto* refusal = std::get_if<RescaleRefusal>(&estimate)) {
        return {RescaleRefusalMessage(*refusal), true, std::nullopt};
    }
    const RescaleReport& cost = std::get<RescaleReport>(estimate);
    if (!cost.exact && !questions.ConfirmRounding(RoundingQuestion(cost))) {
        return {"", false, cost};
    }
    const std::filesystem::path input = PathFromUtf8(comparison.path);
    const std::string suggested = Utf8FromPath(
        input.parent_path() /
        PathFromUtf8(SuggestedRescaleName(Utf8FromPath(input.filename()), resolution)));
    const std::optional<std::string> output = questions.AskOutputPath(suggested);
    if (!output || output->empty()) {
        return {"", false, cost};
    }
    const RescaleResult written =
        WhileBusy(questions, [&] { return RescaleFile(comparison.path, *output, options); });
    if (const auto* refusal = std::get_if<RescaleRefusal>(&written)) {
        return {RescaleRefusalMessage(*refusal), true, cost};
    }
    const std::string name = Utf8FromPath(PathFromUtf8(*output).filename());
    return {RescaleDoneMessage(name, std::get<RescaleReport>(written)), false, cost};
}

} // namespace quorvel::window
