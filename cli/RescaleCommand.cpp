#include "RescaleCommand.h"

#include "CommandLine.h"
#include "FileLoading.h"
#include "FileReport.h"
#include "RescaleImage.h"
#include "RescalePlan.h"
#include "TemporaryFile.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

namespace quorvel::cli {

namespace {

constexpr std::string_view kProgram = "quorvel-rescale: ";

struct RescaleOptions {
    std::optional<std::int32_t> to;
    bool force = false;
    std::vector<std::string> paths;
};

struct ParsedRescale {
    Request request = Request::Run;
    RescaleOptions options;
    std::string error;
};

// A resolution as the header holds one: 1 to 65535, digits only.
std::optional<std::int32_t> ResolutionArgument(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > 0xFFFF || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

ParsedRescale ParseRescaleArguments(const std::vector<std::string>& arguments) {
    ParsedRescale parsed;
    RescaleOptions& options = parsed.options;
    const CommandLine line = ReadCommandLine(
        arguments,
        [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<std::string> {
            const std::string& argument = all[i];
            if (argument == "--force") {
                options.force = true;
                return std::string();
            }
            if (argument != "--to" && !argument.starts_with("--to=")) {
                return std::nullopt;
            }
            std::string value;
            if (argument != "--to") {
                value = argument.substr(5);
            } else if (i + 1 < all.size()) {
                value = all[++i];
            } else {
                return "--to needs a resolution";
            }
            options.to = ResolutionArgument(value);
            if (!options.to) {
                return "not a resolution from 1 to 65535: " + value;
            }
            return std::string();
        });
    parsed.request = line.request;
    parsed.error = line.error;
    options.paths = line.operands;
    if (parsed.request == Request::Run && options.paths.size() != 2) {
        parsed.request = Request::UsageError;
        parsed.error = "give the input file and the output file";
    }
    return parsed;
}

// Why OUT may not be written before anything is read, or empty.
std::string RefusedTarget(const std::filesystem::path& in, const std::filesystem::path& out,
                          bool force) {
    std::error_code error;
    // A dangling link counts as there: renaming over it would replace it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(out, error))) {
        return {};
    }
    // The identity of the files, not their names: another path or a link to
    // the input is still the input.
    if (std::filesystem::equivalent(in, out, error)) {
        return "the output is the input file";
    }
    if (std::filesystem::is_directory(out, error)) {
        return "the output is a directory";
    }
    if (!force) {
        return "the output exists (--force replaces it)";
    }
    return {};
}

// Writes image beside out, checks what reached the disk and renames it into
// place. The failure text, or empty; nothing is left behind on failure.
std::string WriteChecked(const FileImage& image, const std::filesystem::path& in,
                         const std::filesystem::path& out, const RescalePlan& plan,
                         const RescaledEvents& events, bool force) {
    std::string failure;
    std::optional<TemporaryFile> temporary = TemporaryFile::CreateBeside(out, failure);
    if (!temporary) {
        return "cannot write the output: " + failure;
    }
    failure = temporary->WriteAll(image);
    if (!failure.empty()) {
        return "cannot write the output: " + failure;
    }
    std::optional<FileImage> written = ReadWholeFile(temporary->Path(), image.size());
    if (!written) {
        return "cannot read the written file back";
    }
    failure = VerifyRescaled(std::move(*written), plan, events);
    if (!failure.empty()) {
        return failure;
    }
    // Again, just before the rename: the output may have come into being
    // while the input was read.
    failure = RefusedTarget(in, out, force);
    if (!failure.empty()) {
        return failure;
    }
    failure = temporary->MoveTo(out, force);
    if (!failure.empty()) {
        return "cannot write the output: " + failure;
    }
    return {};
}

int Rescale(const RescaleOptions& options, std::ostream& out, std::ostream& err) {
    const std::string& inText = options.paths[0];
    const std::string& outText = options.paths[1];
    const std::filesystem::path in = PathFromUtf8(inText);
    const std::filesystem::path target = PathFromUtf8(outText);
    const auto fail = [&](const std::string& text) {
        err << kProgram << text << '\n';
        return 1;
    };
    if (const std::string refused = RefusedTarget(in, target, options.force); !refused.empty()) {
        return fail(outText + ": " + refused);
    }
    LoadedFile loaded = CheckAndLoadFile(inText);
    if (!loaded.outcome.completed) {
        return fail(inText + ": " + loaded.outcome.failure);
    }
    const auto planned = PlanRescale(loaded.outcome, options.to);
    if (const auto* refusal = std::get_if<std::string>(&planned)) {
        return fail(inText + ": " + *refusal);
    }
    const RescalePlan& plan = std::get<RescalePlan>(planned);
    const RescaleResult result = RescaleImage(std::move(loaded.image), plan);
    if (!result.failure.empty()) {
        return fail(inText + ": " + result.failure);
    }
    if (const std::string failure =
            WriteChecked(result.image, in, target, plan, result.events, options.force);
        !failure.empty()) {
        return fail(outText + ": " + failure);
    }
    out << outText << ": resolution " << plan.resolution << " (was " << plan.division
        << ", delta times divided by " << plan.factor << ")\n";
    return 0;
}

} // namespace

std::string RescaleUsageText() {
    return "usage: quorvel-rescale [--to R] [--force] IN OUT\n"
           "Writes the Standard MIDI File IN to OUT at a coarser resolution without\n"
           "moving a single event: the division becomes R and every delta time is\n"
           "divided by division / R. Every other byte is kept as it is.\n"
           "\n"
           "  --to R     the resolution to write (default: the optimal resolution);\n"
           "             one that would move an event is refused, naming those that\n"
           "             would not\n"
           "  --force    replace OUT when it exists\n"
           "  --help     this text\n"
           "  --version  the version\n"
           "\n"
           "OUT is written beside itself under a temporary name, checked again, and\n"
           "only then renamed into place; it is never the input file.\n"
           "Exit status: 0 when OUT was written, 1 when it was refused or failed, 2 for\n"
           "a usage error.\n";
}

int RescaleCommand(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const ParsedRescale parsed = ParseRescaleArguments(arguments);
    switch (parsed.request) {
    case Request::Help:
        out << RescaleUsageText();
        return 0;
    case Request::Version:
        out << "quorvel-rescale " << QUORVEL_VERSION << '\n';
        return 0;
    case Request::UsageError:
        err << kProgram << parsed.error << "\n" << RescaleUsageText();
        return 2;
    case Request::Run:
        break;
    }
    return Rescale(parsed.options, out, err);
}

} // namespace quorvel::cli
