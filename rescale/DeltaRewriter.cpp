/*
 * Writes a copy of the loaded file with its delta times divided by factor_, and the track lengths
 * and division set to match. The callbacks must come in file order: each copies the input from
 * copied_ up to its own offset, so that whatever lies between delta times is kept as it was. A
 * track's length is filled in when the next track starts or Finish is called.
 */
#include "DeltaRewriter.h"

#include <array>

namespace quorvel {

namespace {

constexpr std::size_t kDivisionOffset = 12;
constexpr std::size_t kLengthFieldSize = 4;

// Splits value from its lowest seven bits up, then writes the groups highest first: 480 = 3 × 128
// + 96 gives 0x83 0x60. The do loop gives 0 its one byte.
void AppendQuantity(FileImage& out, std::uint32_t value) {
    std::array<std::uint8_t, 5> groups{};
    std::size_t count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

} // namespace

DeltaRewriter::DeltaRewriter(const AnalysisState& state, std::int32_t factor,
                             std::int32_t resolution)
    : state_(state), factor_(factor), resolution_(resolution) {}

void DeltaRewriter::OnCalculationStart(std::int32_t /*division*/) {
    output_.clear();
    // Never larger than the input: a quotient needs no more bytes than its
    // dividend.
    output_.reserve(state_.FileData.size());
    copied_ = 0;
    inTrack_ = false;
    failure_.clear();
}

void DeltaRewriter::CopyInputUpTo(std::int32_t offset) {
    if (offset <= copied_) {
        return;
    }
    const auto& input = state_.FileData;
    const auto end = static_cast<std::size_t>(offset);
    output_.insert(output_.end(), input.begin() + copied_,
                   input.begin() + static_cast<std::ptrdiff_t>(end));
    copied_ = offset;
}

void DeltaRewriter::CloseTrack() {
    if (!inTrack_) {
        return;
    }
    // Bytes after End of Track, and those an absorbed event ran over, belong
    // to the chunk as they did.
    CopyInputUpTo(chunk_.dataEnd);
    // Known only now that the track's data is written; it replaces the old length, copied into the
    // four bytes before outputDataStart_.
    const std::size_t length = output_.size() - outputDataStart_;
    std::size_t field = outputDataStart_ - kLengthFieldSize;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output_[field++] = static_cast<std::uint8_t>(length >> shift);
    }
    inTrack_ = false;
}

void DeltaRewriter::OnTrackStart(const TrackChunk& chunk) {
    CloseTrack();
    CopyInputUpTo(chunk.dataStart);
    chunk_ = chunk;
    outputDataStart_ = output_.size();
    inTrack_ = true;
}

void DeltaRewriter::OnEvent(const WalkedEvent& event) {
    if (!failure_.empty()) {
        return;
    }
    // A delta time whose last bytes are the next chunk's identifier cannot be
    // shortened without changing that identifier.
    if (event.eventOffset > chunk_.dataEnd) {
        failure_ = "the delta time at offset " + std::to_string(event.deltaOffset) +
                   " runs over the end of its track chunk";
        return;
    }
    CopyInputUpTo(event.deltaOffset);
    AppendQuantity(output_, static_cast<std::uint32_t>(event.delta / factor_));
    // Skips the old delta time in the input: with a factor of 120, 0x83 0x60 (480) has become
    // 0x04, and copying resumes at the event itself.
    copied_ = event.eventOffset;
}

// Returns an empty image after a failure or for input too short to hold a division.
FileImage DeltaRewriter::Finish() {
    if (!failure_.empty() || state_.FileData.size() < kDivisionOffset + 2) {
        return {};
    }
    CloseTrack();
    CopyInputUpTo(static_cast<std::int32_t>(state_.FileData.size()));
    output_[kDivisionOffset] = static_cast<std::uint8_t>(resolution_ >> 8);
    output_[kDivisionOffset + 1] = static_cast<std::uint8_t>(resolution_);
    return std::move(output_);
}

} // namespace quorvel
