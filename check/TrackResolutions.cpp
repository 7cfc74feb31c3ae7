#include "TrackResolutions.h"

#include "CountedEvents.h"
#include "TrackWalk.h"

#include <cstddef>
#include <optional>

namespace quorvel {

namespace {

constexpr std::uint8_t kTrackNameType = 0x03;

// The text of a Sequence/Track Name event as the walk read it, when its
// data lies whole inside the image.
std::optional<std::string> TrackNameOf(std::span<const std::uint8_t> image,
                                       const WalkedEvent& event) {
    if (event.status != 0xFF || event.type != kTrackNameType) {
        return std::nullopt;
    }
    const auto data = WholeData(image, static_cast<std::size_t>(event.dataOffset), event.length);
    if (!data) {
        return std::nullopt;
    }
    return std::string(data->begin(), data->end());
}

} // namespace

void TrackResolutions::OnCalculationStart(std::span<const std::uint8_t> image,
                                          std::int32_t division) {
    image_ = image;
    division_ = division;
    tracks_.clear();
}

void TrackResolutions::OnTrackStart(const TrackChunk& /*chunk*/) {
    TrackResolution track;
    track.track = static_cast<std::int32_t>(tracks_.size()) + 1;
    track.divisor = division_;
    tracks_.push_back(std::move(track));
    named_ = false;
}

void TrackResolutions::OnEvent(const WalkedEvent& event) {
    TrackResolution& track = tracks_.back();
    ++track.events;
    if (track.divisor == 0 || event.delta % track.divisor != 0) {
        track.divisor = GetGCD(track.divisor, event.delta);
    }
    if (!named_) {
        if (auto name = TrackNameOf(image_, event)) {
            track.name = std::move(*name);
            named_ = true;
        }
    }
}

void TrackResolutions::OnCalculationComplete() {
    // The divisor of every track but one, from the gcds before it and after it.
    const std::size_t count = tracks_.size();
    std::vector<std::int32_t> before(count + 1, division_);
    std::vector<std::int32_t> after(count + 1, division_);
    for (std::size_t i = 0; i < count; ++i) {
        before[i + 1] = GetGCD(before[i], tracks_[i].divisor);
        after[count - i - 1] = GetGCD(after[count - i], tracks_[count - i - 1].divisor);
    }
    const std::int32_t whole = before[count];
    for (std::size_t i = 0; i < count; ++i) {
        TrackResolution& track = tracks_[i];
        track.optimal = track.divisor == 0 ? 0 : division_ / track.divisor;
        const std::int32_t others = GetGCD(before[i], after[i + 1]);
        track.holdsBack = whole != 0 && others != whole;
    }
}

} // namespace quorvel
