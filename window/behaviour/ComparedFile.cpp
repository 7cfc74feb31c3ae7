/*
 * Answers the comparison's questions about one file from either of two sources. FileOnDisk hands
 * its path to the rescale and move-finding functions at each call, and puts suggested names in the
 * input's own folder. HandedBytes works from bytes in memory: Hand has to come before Moves,
 * Estimate and Write, which otherwise return the refusal Unread makes. Write uses the bytes up, so
 * a further question needs them handed again.
 */
#include "ComparedFile.h"

#include "RescalePlan.h"
#include "SafeWrite.h"
#include "Utf8Text.h"

#include <filesystem>
#include <string_view>

namespace quorvel::window {

namespace {

// Bytes not handed over are a file that could not be read, said as the check
// says it.
RescaleRefusal Unread(const std::string& name) {
    RescaleRefusal refusal;
    refusal.kind = RescaleRefusalKind::CheckFailed;
    refusal.check.path = name;
    refusal.check.failureKind = CheckFailureKind::NoFile;
    return refusal;
}

} // namespace

RowMoves FileOnDisk::Moves(const GridComparison& comparison, std::int32_t resolution) {
    return FindRowMoves(comparison, resolution);
}

RescaleResult FileOnDisk::Estimate(const RescaleOptions& options) {
    return EstimateRescale(path_, options);
}

std::string FileOnDisk::SuggestedOutput(std::int32_t resolution) const {
    // Paths go through the UTF-8 helpers because a path made straight from a std::string is read
    // in the system's narrow encoding on Windows.
    const std::filesystem::path input = PathFromUtf8(path_);
    return Utf8FromPath(input.parent_path() / PathFromUtf8(SuggestedRescaleName(
                                                  Utf8FromPath(input.filename()), resolution)));
}

RescaleResult FileOnDisk::Write(const std::string& output, const RescaleOptions& options) {
    return RescaleFile(path_, output, options);
}

namespace {

// "曲-96-moves.csv" for 曲.mid at 96.
std::string ListName(const std::string& fileName, std::int32_t resolution) {
    // stem drops the last extension alone: "a.b.mid" at 96 gives "a.b-96-moves.csv".
    const std::filesystem::path name = PathFromUtf8(fileName);
    return Utf8FromPath(name.stem()) + "-" + std::to_string(resolution) + "-moves.csv";
}

} // namespace

std::string FileOnDisk::SuggestedList(std::int32_t resolution) const {
    const std::filesystem::path input = PathFromUtf8(path_);
    return Utf8FromPath(input.parent_path() /
                        PathFromUtf8(ListName(Utf8FromPath(input.filename()), resolution)));
}

std::optional<RescaleRefusal> FileOnDisk::WriteList(const std::string& output,
                                                    const std::string& text) {
    // As a rescale writes: beside its place under a temporary name, read
    // back, renamed into place; never over the MIDI file itself.
    return WriteSafely(PathFromUtf8(path_), OutputThroughLinks(PathFromUtf8(output)),
                       FileImage(text.begin(), text.end()), true,
                       [](std::span<const std::uint8_t>) -> std::optional<RescaleRefusal> {
                           return std::nullopt; // a list, not a MIDI file: nothing to check
                       });
}

std::string HandedBytes::SuggestedList(std::int32_t resolution) const {
    return DownloadName(ListName(name_, resolution));
}

std::optional<RescaleRefusal> HandedBytes::WriteList(const std::string& output,
                                                     const std::string& text) {
    // The text is complete already, so bytes_ need not be held. A delivery returns nothing, so no
    // refusal can come from here.
    deliver_(output, FileImage(text.begin(), text.end()));
    return std::nullopt;
}

RowMoves HandedBytes::Moves(const GridComparison& comparison, std::int32_t resolution) {
    if (!bytes_) {
        RowMoves moves;
        // Set on a refusal too: the presenter compares it with the chosen row, and so does not ask
        // again for a row it already lists.
        moves.resolution = resolution;
        moves.refused = Unread(name_);
        return moves;
    }
    return FindRowMoves(comparison, *bytes_, resolution);
}

RescaleResult HandedBytes::Estimate(const RescaleOptions& options) {
    if (!bytes_) {
        return Unread(name_);
    }
    return EstimateRescaleBytes(*bytes_, options);
}

std::string HandedBytes::SuggestedOutput(std::int32_t resolution) const {
    return DownloadName(SuggestedRescaleName(name_, resolution));
}

RescaleResult HandedBytes::Write(const std::string& output, const RescaleOptions& options) {
    if (!bytes_) {
        return Unread(name_);
    }
    // The bytes are of no more use once written: the copy is not made.
    auto result = RescaleBytes(std::move(*bytes_), options);
    // After the move the optional still holds an image, though not the file's. Emptied before the
    // result is looked at, it makes another Write return Unread after a refusal as after a
    // success.
    bytes_.reset();
    if (auto* refusal = std::get_if<RescaleRefusal>(&result)) {
        return std::move(*refusal);
    }
    RescaledBytes& rescaled = std::get<RescaledBytes>(result);
    // The image lives in the local result, so a delivery that needs it after the call must copy
    // it.
    deliver_(output, rescaled.image);
    return rescaled.report;
}

std::string DownloadName(std::string name) {
    for (char& c : name) {
        // Where char is signed, the bytes of "曲" are negative and would pass as controls below
        // 0x20. Unsigned they are 0x80 or more, so UTF-8 letters stay whole.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return name;
}

} // namespace quorvel::window
