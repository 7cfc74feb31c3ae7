#pragma once

#include "FileCheck.h"
#include "MidiBytes.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace quorvel::testing {

// A file as a fresh check walks it, split into what a rescale rewrites (the
// division, each walked chunk's length field, each delta time) and the
// pieces of bytes between, which it must keep as they are.
struct WalkedFile {
    CheckOutcome outcome;
    std::vector<Bytes> kept;
    // Each event's track, tick and status, in file order.
    std::vector<std::tuple<std::int32_t, std::int64_t, std::uint8_t>> events;
};

inline WalkedFile WalkFile(const Bytes& file) {
    struct Spans : WalkObserver {
        std::vector<std::pair<std::int32_t, std::int32_t>> rewritten{{12, 14}};
        WalkedFile* walked = nullptr;
        std::int32_t track = 0;
        void OnTrackStart(const TrackChunk& chunk) override {
            ++track;
            rewritten.emplace_back(chunk.dataStart - 4, chunk.dataStart);
        }
        bool WatchesEveryEvent() const override { return true; }
        void OnEvent(const WalkedEvent& event) override {
            rewritten.emplace_back(event.deltaOffset, event.eventOffset);
            walked->events.emplace_back(track, event.tick, event.status);
        }
    };
    WalkedFile walked;
    Spans spans;
    spans.walked = &walked;
    FileCheck check;
    check.AddObserver(spans);
    check.CheckBytes(ImageOf(file));
    walked.outcome = check.Outcome();
    // Clamped to the file: a file that failed its check may be shorter than
    // a header.
    const auto at = [&](std::int32_t offset) {
        return file.begin() + std::min<std::ptrdiff_t>(offset, std::ssize(file));
    };
    std::int32_t from = 0;
    for (const auto& [begin, end] : spans.rewritten) {
        walked.kept.emplace_back(at(from), at(std::max(from, begin)));
        from = std::max(from, end);
    }
    walked.kept.emplace_back(at(from), file.end());
    return walked;
}

// Why rescaled is not input at 1 ÷ factor of its ticks with every other byte
// kept, or empty.
inline std::string RescaleMismatch(const Bytes& input, const Bytes& rescaled, std::int32_t factor) {
    const WalkedFile before = WalkFile(input);
    const WalkedFile after = WalkFile(rescaled);
    if (!after.outcome.completed) {
        return "the rescaled file does not check";
    }
    if (before.kept != after.kept) {
        return "bytes other than the division, lengths and delta times differ";
    }
    if (before.events.size() != after.events.size()) {
        return "the number of events differs";
    }
    for (std::size_t i = 0; i < before.events.size(); ++i) {
        auto [track, tick, status] = before.events[i];
        if (std::tuple(track, tick / factor, status) != after.events[i] || tick % factor != 0) {
            return "event " + std::to_string(i) + " differs";
        }
    }
    return {};
}

} // namespace quorvel::testing
