#pragma once

#include <cstdint>

namespace quorvel {

// Divides delta times, which four bytes of a variable-length quantity keep
// below 2^28, by one divisor many times over: a multiplication and a shift
// where the exact rewrite made a division for every event (the in-memory
// rescale of bench/ from 76 to 71 ms on running-status notes, best of six
// runs of nine). For N-bit dividends, with l = ceil(log2 d)
// and m = ceil(2^(N + l) ÷ d), n ÷ d = (m × n) >> (N + l) for every n below
// 2^N (Granlund and Montgomery); m is below 2^(N + 1), so m × n fits 64
// bits. Held against the plain division in tests/DeltaDividerTest.cpp.
class DeltaDivider {
public:
    static constexpr int kBits = 28;

    // divisor is 1 to 2^kBits.
    explicit DeltaDivider(std::uint32_t divisor) {
        int ceilingLog = 0;
        while ((std::uint64_t{1} << ceilingLog) < divisor) {
            ++ceilingLog;
        }
        shift_ = kBits + ceilingLog;
        multiplier_ = ((std::uint64_t{1} << shift_) + divisor - 1) / divisor;
    }

    // n ÷ the divisor, rounded down, for n below 2^kBits.
    std::uint32_t operator()(std::uint32_t n) const {
        return static_cast<std::uint32_t>((multiplier_ * n) >> shift_);
    }

private:
    std::uint64_t multiplier_ = 1;
    int shift_ = 0;
};

} // namespace quorvel
