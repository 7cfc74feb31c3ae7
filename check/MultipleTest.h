#pragma once

#include <cstdint>

namespace quorvel {

// Whether a value is a multiple of a fixed positive divisor, by one
// multiplication instead of a division (Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019). The track walk meets every delta
// time but the divisor changes at most about 17 times in a file, and most
// deltas are multiples of it: this test is what keeps the walk near the speed
// of reading the bytes.
class MultipleTest {
public:
    explicit MultipleTest(std::int32_t divisor) { Reset(divisor); }

    // A divisor of 0 or below makes every test false, so that the caller
    // falls back to Euclid.
    void Reset(std::int32_t divisor) {
        usable_ = divisor > 0;
        // For a divisor of 1 the factor wraps to 0, and the test below then
        // holds for every value, as it should.
        factor_ =
            usable_ ? UINT64_C(0xFFFFFFFFFFFFFFFF) / static_cast<std::uint64_t>(divisor) + 1 : 0;
    }

    // value must not be negative.
    bool IsMultiple(std::int32_t value) const {
        return usable_ && static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) * factor_ <=
                              factor_ - 1;
    }

private:
    bool usable_ = false;
    std::uint64_t factor_ = 0;
};

} // namespace quorvel
