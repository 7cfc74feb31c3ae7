#pragma once

#include <chrono>

// Decides which of the check's per-track pauses really run the window's
// events. Running them repaints the progress line, which costs far more than
// walking a short track; once a frame is as often as a user can see it, and
// keeps the window answering.
class PauseThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFrame{16};

    // True for the first pause, then once at least a frame has passed.
    bool Due(Clock::time_point now = Clock::now()) {
        if (started_ && now - last_ < kFrame) {
            return false;
        }
        started_ = true;
        last_ = now;
        return true;
    }

private:
    bool started_ = false;
    Clock::time_point last_{};
};
