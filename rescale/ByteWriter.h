#pragma once

#include "AnalysisState.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace quorvel {

// The rewritten file as it is written: bytes with a write position, the
// buffer grown only when full and never cleared. The hot loop holds the
// position as a Cursor in its locals: a position kept in the writer itself
// would be read again after every byte stored, since a byte store may alias
// anything whose address has escaped, and the buffer's growth lets it
// escape.
class ByteWriter {
public:
    struct Cursor {
        std::uint8_t* at = nullptr;
        std::uint8_t* end = nullptr;
    };

    // Writes into room where it holds capacity bytes, into new memory
    // otherwise.
    explicit ByteWriter(std::size_t capacity, FileImage room = {}) : bytes_(std::move(room)) {
        if (bytes_.size() != capacity) {
            bytes_ = FileImage(capacity);
        }
    }

    Cursor Open() { return {bytes_.data() + size_, bytes_.data() + bytes_.size()}; }
    void Close(Cursor cursor) { size_ = static_cast<std::size_t>(cursor.at - bytes_.data()); }

    // A cursor with room for count bytes at its position.
    Cursor Room(Cursor cursor, std::size_t count) {
        if (static_cast<std::size_t>(cursor.end - cursor.at) >= count) {
            return cursor;
        }
        return Grow(cursor, count);
    }

    std::size_t Size() const { return size_; }
    std::uint8_t& At(std::size_t at) { return bytes_[at]; }

    void Append(std::span<const std::uint8_t> file, std::size_t from, std::size_t to) {
        Cursor cursor = Room(Open(), to - from);
        cursor.at = Copy(cursor.at, file, from, to);
        Close(cursor);
    }

    // The shortest variable-length quantity for value (at most 0x0FFFFFFF),
    // at `at`, which has room for four bytes; returns the position after it.
    static std::uint8_t* Quantity(std::uint8_t* at, std::uint32_t value) {
        // Most delta times take one byte (the 9 MiB file's rewrite: 11.7 ms
        // without this, 10.8 ms with it).
        if (value < 0x80) {
            *at = static_cast<std::uint8_t>(value);
            return at + 1;
        }
        std::size_t count = 1;
        for (std::uint32_t rest = value >> 7; rest != 0; rest >>= 7) {
            ++count;
        }
        for (std::size_t i = count; i-- > 0; value >>= 7) {
            at[i] = static_cast<std::uint8_t>((value & 0x7F) | (i + 1 < count ? 0x80 : 0));
        }
        return at + count;
    }

    // The file's bytes from `from` up to `to`, at `at`, which has room for
    // them; returns the position after them.
    static std::uint8_t* Copy(std::uint8_t* at, std::span<const std::uint8_t> file,
                              std::size_t from, std::size_t to) {
        const std::size_t count = to - from;
        // A channel message is one to three bytes: copied in place, not
        // through a call (which a loop would be compiled into).
        if (count <= 3) {
            if (count > 0) {
                at[0] = file[from];
            }
            if (count > 1) {
                at[1] = file[from + 1];
            }
            if (count > 2) {
                at[2] = file[from + 2];
            }
        } else {
            std::memcpy(at, file.data() + from, count);
        }
        return at + count;
    }

    // Out of the loop's way: the growth's code, inlined into it, took the
    // registers the loop keeps its values in (the rewrite of a 9 MiB file in
    // memory: 15.1 ms with it inlined, 13.1 ms without).
    [[gnu::noinline]] Cursor Grow(Cursor cursor, std::size_t count) {
        Close(cursor);
        bytes_.resize(std::max(bytes_.size() * 2, size_ + count));
        return Open();
    }

    FileImage Take() {
        bytes_.resize(size_);
        return std::move(bytes_);
    }

    // The memory whole, what was written and the room after it, for another
    // writer to write over.
    FileImage Release() {
        size_ = 0;
        return std::move(bytes_);
    }

private:
    FileImage bytes_;
    std::size_t size_ = 0;
};

} // namespace quorvel
