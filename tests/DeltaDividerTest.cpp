#include "DeltaDivider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quorvel {
namespace {

constexpr std::uint32_t kLargestDelta = (std::uint32_t{1} << DeltaDivider::kBits) - 1;

// Every divisor a rewrite can divide by (a division over a common factor,
// 1 to 32767), some larger ones, and the largest: at the edges where a
// quotient steps, at the ends of the range, and at random.
TEST(DeltaDividerTest, DividesAsTheDivisionDoes) {
    std::mt19937 random(28);
    std::uniform_int_distribution<std::uint32_t> anyDelta(0, kLargestDelta);
    std::vector<std::uint32_t> divisors;
    for (std::uint32_t d = 1; d <= 32767; ++d) {
        divisors.push_back(d);
    }
    for (const std::uint32_t d : {65535U, 65536U, 1000003U, kLargestDelta, kLargestDelta + 1}) {
        divisors.push_back(d);
    }
    for (const std::uint32_t d : divisors) {
        const DeltaDivider divide(d);
        std::vector<std::uint32_t> deltas = {
            0, 1, d - 1, d, d + 1, kLargestDelta, kLargestDelta - 1};
        const std::uint32_t lastMultiple = kLargestDelta / d * d;
        deltas.insert(deltas.end(), {lastMultiple, lastMultiple - 1});
        for (int i = 0; i < 40; ++i) {
            deltas.push_back(anyDelta(random));
        }
        for (const std::uint32_t n : deltas) {
            if (n > kLargestDelta) {
                continue;
            }
            ASSERT_EQ(divide(n), n / d) << n << " ÷ " << d;
        }
    }
}

} // namespace
} // namespace quorvel
