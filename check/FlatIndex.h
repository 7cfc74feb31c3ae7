#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvel {

// A number for each key, in one array: open addressing with the keys inline,
// a power-of-two size and linear probing, never more than half full. Where a
// node-based map cost --grid a third of its time over a folder of small
// files (bench/): a node per key, and a division and a pointer chased at
// each lookup. Hash must mix its key into every bit; the high bits choose
// the slot.
template <class Key, class Hash> class FlatIndex {
public:
    // The number key has, or value, given to key now; whether it was added.
    std::pair<std::int32_t, bool> FindOrAdd(const Key& key, std::int32_t value) {
        if ((used_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        std::size_t at = SlotOf(key);
        while (slots_[at].value != kEmpty) {
            if (slots_[at].key == key) {
                return {slots_[at].value, false};
            }
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = {key, value};
        ++used_;
        return {value, true};
    }

    std::size_t Size() const { return used_; }

private:
    static constexpr std::int32_t kEmpty = -1;
    struct Slot {
        Key key{};
        std::int32_t value = kEmpty;
    };

    std::size_t SlotOf(const Key& key) const {
        // Fibonacci hashing: the product's high bits depend on all of the
        // hash's.
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const std::size_t size = old.empty() ? 16 : old.size() * 2;
        slots_.assign(size, Slot{});
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.value != kEmpty) {
                FindOrAdd(slot.key, slot.value);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    unsigned shift_ = 64;
};

} // namespace quorvel
