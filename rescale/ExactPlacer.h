#pragma once

#include "StrictReader.h"
#include "TickPlanner.h"

#include <cstdint>
#include <numeric>
#include <optional>

namespace quorvel {

// Where each event goes at a resolution at which every event of the file
// lands on a whole tick (its divisor × resolution is a multiple of the
// division). Then every delta time is a multiple of division ÷ g, where g is
// gcd(division, resolution), and moves to delta ÷ (division ÷ g) ×
// (resolution ÷ g) exactly: nothing rounds, no note gets shorter, so the
// planner's nearest ticks and its note keeping have nothing to do, and one
// division of a delta time an event does their work. It agrees with the
// planner wherever it answers (held in the tests).
class ExactPlacer {
public:
    ExactPlacer(std::int32_t division, std::int32_t resolution)
        : down_(static_cast<std::uint32_t>(division / std::gcd(division, resolution))),
          up_(resolution / std::gcd(division, resolution)) {}

    void StartTrack(std::int32_t /*track*/) { placed_ = 0; }

    // The event's tick at the new resolution, or nothing when its delta time
    // does not move to a whole tick: the resolution is not exact for this
    // file after all, and the planner must place it.
    std::optional<std::int64_t> Place(const StrictEvent& event) {
        const std::optional<std::int64_t> scaled = Scaled(event.delta);
        if (!scaled) {
            return std::nullopt;
        }
        ++cost_.events;
        placed_ += *scaled;
        return placed_;
    }

    // A delta time at the new resolution, or nothing when it does not move
    // to a whole tick: what Place() adds to the tick.
    std::optional<std::int64_t> Scaled(std::uint32_t delta) const {
        const std::uint32_t whole = delta / down_;
        if (whole * down_ != delta) {
            return std::nullopt;
        }
        return std::int64_t{whole} * up_;
    }

    // For a loop of its own that scales delta times as Scaled() does, with
    // the divisor and the multiplier in its locals, and counts the events it
    // placed so (AddEvents).
    std::uint32_t Down() const { return down_; }
    std::uint32_t Up() const { return static_cast<std::uint32_t>(up_); }
    void AddEvents(std::int64_t events) { cost_.events += events; }

    // Whether delta time `from` becomes `to`, as Scaled() would have it, in
    // one comparison of products: Down() and Up() have no common factor, so
    // from × Up() = to × Down() only where Down() divides from, and then to
    // is from ÷ Down() × Up().
    bool Scales(std::uint32_t from, std::uint32_t to) const {
        return std::uint64_t{from} * static_cast<std::uint64_t>(up_) == std::uint64_t{to} * down_;
    }

    const RoundingCost& Cost() const { return cost_; }

private:
    std::uint32_t down_;
    std::int64_t up_;
    std::int64_t placed_ = 0;
    RoundingCost cost_;
};

} // namespace quorvel
