#include "FlatIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

struct Key {
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const Key&) const = default;
};

// A poor hash on purpose, many keys to one value: the probing must still
// find each key, and the index hold as many as the map.
struct FewValues {
    std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(key.a % 7); }
};

struct Mixed {
    std::size_t operator()(const Key& key) const {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(key.a) * 0x9E3779B97F4A7C15ULL ^
                                        static_cast<std::uint32_t>(key.b));
    }
};

// The index numbers keys as a map that gives each new key the next number
// does, through growing, whatever the hash.
template <class Hash> void NumbersAsTheMapDoes(int keys) {
    quorvel::FlatIndex<Key, Hash> index;
    std::unordered_map<Key, std::int32_t, Mixed> plain;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> value(0, keys);
    for (int i = 0; i < keys * 4; ++i) {
        const Key key{value(random), value(random) % 5};
        const auto [expected, expectedAdded] =
            plain.try_emplace(key, static_cast<std::int32_t>(plain.size()));
        const auto [id, added] = index.FindOrAdd(key, static_cast<std::int32_t>(index.Size()));
        ASSERT_EQ(id, expected->second) << i;
        ASSERT_EQ(added, expectedAdded) << i;
    }
    EXPECT_EQ(index.Size(), plain.size());
}

TEST(FlatIndexTest, NumbersKeysAsAMapDoes) {
    NumbersAsTheMapDoes<Mixed>(20000);
    NumbersAsTheMapDoes<FewValues>(300);
}

} // namespace
