#include "SafeWrite.h"

#include "TemporaryFile.h"
#include "Utf8Text.h"
#include "WriteFailure.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace quorvel {

namespace {

RescaleRefusal OutputRefusal(RescaleRefusalKind kind, const std::filesystem::path& path,
                             std::error_code reason = {}) {
    RescaleRefusal refusal;
    refusal.kind = kind;
    refusal.path = Utf8FromPath(path);
    refusal.reason = reason;
    return refusal;
}

} // namespace

std::filesystem::path OutputThroughLinks(const std::filesystem::path& output) {
    std::filesystem::path path = output;
    // A loop of links ends where the system would give up on it.
    constexpr int kMostLinks = 40;
    for (int link = 0; link < kMostLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(
                std::filesystem::symlink_status(SystemPath(path), error))) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(SystemPath(path), error);
        if (error) {
            return path;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::optional<RescaleRefusal> RefusedOutput(const std::filesystem::path& input,
                                            const std::filesystem::path& output, bool replace) {
    if (output.empty()) {
        return OutputRefusal(RescaleRefusalKind::NoOutput, output);
    }
    std::error_code error;
    // A dangling link counts as there: renaming over it would replace it.
    if (std::filesystem::exists(std::filesystem::symlink_status(SystemPath(output), error))) {
        // The identity of the files, not their names: another path or a link
        // to the input is still the input.
        if (std::filesystem::equivalent(SystemPath(input), SystemPath(output), error)) {
            return OutputRefusal(RescaleRefusalKind::OutputIsInput, output);
        }
        if (std::filesystem::is_directory(SystemPath(output), error)) {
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
    if (!std::filesystem::is_directory(SystemPath(folder), error)) {
        return OutputRefusal(RescaleRefusalKind::OutputFolderMissing, folder);
    }
    return std::nullopt;
}

ReadBack CompareWithFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    TemporaryFile::Reader file(path);
    if (!file.Opened()) {
        return {false, std::nullopt};
    }
    // A piece at a time, through a buffer that stays in the cache.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<char> piece(kPiece);
    std::size_t at = 0;
    for (;;) {
        const std::size_t count = file.Read(piece);
        if (count == 0) {
            break;
        }
        const std::size_t expected = std::min(count, bytes.size() - at);
        const auto* read = reinterpret_cast<const std::uint8_t*>(piece.data());
        // Compared whole first, as the library compares memory; looked into
        // byte by byte only where they differ.
        const bool same = std::memcmp(read, bytes.data() + at, expected) == 0;
        const auto* mismatch =
            same ? read + expected : std::mismatch(read, read + expected, bytes.data() + at).first;
        if (!same || expected < count) {
            return {true,
                    static_cast<std::int64_t>(at + static_cast<std::size_t>(mismatch - read))};
        }
        at += count;
    }
    if (file.Failed()) {
        return {false, std::nullopt};
    }
    if (at != bytes.size()) {
        return {true, static_cast<std::int64_t>(at)};
    }
    return {true, std::nullopt};
}

std::optional<RescaleRefusal> WriteSafely(const std::filesystem::path& input,
                                          const std::filesystem::path& output, FileImage bytes,
                                          bool replace, const WrittenCheck& check) {
    std::error_code failure;
    std::optional<TemporaryFile> temporary = TemporaryFile::CreateBeside(output, failure);
    if (!temporary) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    // The bytes are checked on a second core while they are written, flushed
    // and read back, and what is read back must be those bytes: what reached
    // the disk is what was checked, and the check, the longest of the three,
    // costs no time of its own. Where no thread can be started, or the file
    // is small, it runs here.
    std::future<std::optional<RescaleRefusal>> checked;
    if (bytes.size() >= kSecondCoreFrom) {
        try {
            checked = std::async(std::launch::async, [&check, &bytes] { return check(bytes); });
        } catch (const std::system_error&) {
        }
    }
    if (!checked.valid()) {
        checked = std::async(std::launch::deferred, [&check, &bytes] { return check(bytes); });
    }
    failure = temporary->WriteAll(bytes);
    ReadBack readBack;
    if (!failure) {
        readBack = CompareWithFile(temporary->Path(), bytes);
        if (!readBack.readable) {
            failure = WriteFailureReason::CannotReadBack;
        }
    }
    std::optional<RescaleRefusal> refusal = checked.get();
    if (failure) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    if (!refusal && readBack.differsAt) {
        refusal = RescaleRefusal();
        refusal->kind = RescaleRefusalKind::WrittenFileDiffers;
        refusal->offset = *readBack.differsAt;
    }
    if (refusal) {
        refusal->path = Utf8FromPath(output);
        return refusal;
    }
    // Again, just before the rename: the output may have come into being
    // while the input was read.
    if (std::optional<RescaleRefusal> refusal = RefusedOutput(input, output, replace)) {
        return refusal;
    }
    std::error_code error;
    if (replace && std::filesystem::exists(SystemPath(output), error)) {
        failure = temporary->TakePermissionsOf(output);
        if (failure) {
            return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
        }
    }
    failure = temporary->MoveTo(output, replace);
    if (failure) {
        return OutputRefusal(RescaleRefusalKind::CannotWrite, output, failure);
    }
    return std::nullopt;
}

} // namespace quorvel
