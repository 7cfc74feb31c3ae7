#include "SafeWrite.h"

#include "FileLoading.h"
#include "TemporaryFile.h"

#include <system_error>

namespace quorvel {

namespace {

RescaleRefusal OutputRefusal(RescaleRefusalKind kind, const std::filesystem::path& path,
                             std::string reason = {}) {
    RescaleRefusal refusal;
    refusal.kind = kind;
    refusal.path = Utf8FromPath(path);
    refusal.reason = std::move(reason);
    return refusal;
}

} // namespace

std::optional<RescaleRefusal> RefusedOutput(const std::filesystem::path& input,
                                            const std::filesystem::path& output, bool replace) {
    if (output.empty()) {
        return OutputRefusal(RescaleRefusalKind::NoOutput, output);
    }
    std::error_code error;
    // A dangling link counts as there: renaming over it would replace it.
    if (std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
        // The identity of the files, not their names: another path or a link
        // to the input is still the input.
        if (std::filesystem::equivalent(input, output, error)) {
            return OutputRefusal(RescaleRefusalKind::OutputIsInput, output);
        }
        if (std::filesystem::is_directory(output, error)) {
            return OutputRefusal(RescaleRefusalKind::OutputIsFolder, output);
        }
        if (!replace) {
            return OutputRefusal(RescaleRefusalKind::OutputExists, output);
        }
        return std::nullopt;
    }
    if (!output.has_filename()) {
        return OutputRefusal(RescaleRefusalKind::OutputFolderMissing, output);
    }
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        return OutputRefusal(RescaleRefusalKind::OutputFolderMissing, folder);
    }
    return std::nullopt;
}

std::optional<RescaleRefusal> WriteSafely(const std::filesystem::path& input,
                                          const std::filesystem::path& output, FileImage bytes,
                                          bool replace, const WrittenCheck& check) {
    std::string failure;
    std::optional<TemporaryFile> temporary = TemporaryFile::CreateBeside(output, failure);
    if (!temporary) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    failure = temporary->WriteAll(bytes);
    if (!failure.empty()) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    // Read back over the bytes just written: never both at once, and no new
    // memory to fault in (40 ms of a 96 MiB file's rescale here).
    const std::size_t size = bytes.size();
    const std::optional<FileImage> written =
        ReadWholeFile(temporary->Path(), size, std::move(bytes));
    if (!written) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output,
                             "the written file cannot be read back");
    }
    if (std::optional<RescaleRefusal> refusal = check(*written)) {
        refusal->path = Utf8FromPath(output);
        return refusal;
    }
    // Again, just before the rename: the output may have come into being
    // while the input was read.
    if (std::optional<RescaleRefusal> refusal = RefusedOutput(input, output, replace)) {
        return refusal;
    }
    std::error_code error;
    if (replace && std::filesystem::exists(output, error)) {
        failure = temporary->TakePermissionsOf(output);
        if (!failure.empty()) {
            return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
        }
    }
    failure = temporary->MoveTo(output, replace);
    if (!failure.empty()) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    return std::nullopt;
}

} // namespace quorvel
