#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// Asks the system to back the memory from begin, bytes long, with huge
// pages where it has them; only a hint, which changes nothing elsewhere.
void AskForHugePages(void* begin, std::size_t bytes) noexcept;

// Leaves new elements uninitialised: a file is read straight over its
// buffer, so clearing the buffer first would only cost time.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>& /*other*/) noexcept {}

    template <class U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <class U, class... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    // A buffer of a huge page or more starts on a huge page's boundary and
    // takes whole huge pages, which the system is asked to back it with:
    // filling a buffer in 4 KiB pages costs a fault for each, and faults are
    // slow on this kind of machine. From the usual allocator the first and
    // last megabytes of a file's image came in 4 KiB pages and cost the
    // 9 MiB check a third of its time; the rescale's output, all of it
    // (bench/).
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t HugePagesFor(std::size_t bytes) {
        return (bytes + kHugePage - 1) / kHugePage * kHugePage;
    }

    T* allocate(std::size_t n) {
        if (n > (std::numeric_limits<std::size_t>::max() - kHugePage) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (n * sizeof(T) < kHugePage) {
            return std::allocator<T>::allocate(n);
        }
        const std::size_t bytes = HugePagesFor(n * sizeof(T));
        void* memory = ::operator new (bytes, std::align_val_t{kHugePage});
        AskForHugePages(memory, bytes);
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHugePage) {
            std::allocator<T>::deallocate(p, n);
            return;
        }
        // Unsized: clang declares the sized form only when asked to.
        ::operator delete (p, std::align_val_t{kHugePage});
    }
};

// A vector that may grow as large as the file: a Set Tempo or Time Signature
// for every few bytes of it. Grown in 4 KiB pages, a million changes cost
// --grid two thirds of its time in page faults (bench/run-shapes: a million
// meters 0.186 s, 0.061 s so).
template <class T> using FileSizedVector = std::vector<T, UninitializedAllocator<T>>;

// The largest offset into an image, and the most bytes an image may hold:
// the state's positions are 32 bits wide.
inline constexpr std::int32_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// The bytes of a loaded file.
using FileImage = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// The one record a check works on: the loaded file's image and the walk's
// variables. The window owns exactly one and keeps it for its lifetime.
struct AnalysisState {
    FileImage FileData;
    std::int32_t Resolution = 0;
    std::int32_t CommonDiv = 0;
    std::int32_t CurOffset = 0;
    bool TrackEnded = false;
    // Deliberately never reset: running status carries across tracks and
    // across files, which is how the walk treats a track that opens with a
    // data byte.
    std::uint8_t RunStatus = 0;
    // Sticky until the next calculation starts: a read ran past the image or
    // met a variable-length quantity longer than four bytes. The readers set
    // it instead of reading; the track walk turns it into a refused track.
    bool ReadFailed = false;
};

// The walk's variables while it walks one track, held in locals: stores to
// them cannot alias the image or its bounds, as stores through the one
// AnalysisState can, so the compiler keeps the cursor, the bounds and the
// running status in registers instead of reloading them after every event.
// Its members are named as AnalysisState's, for the same readers.
struct WalkCursor {
    std::span<const std::uint8_t> FileData;
    std::int32_t CommonDiv = 0;
    // Wider than the state's: a skip the file asks for can never overflow it,
    // so the walk moves without the clamp the state's 32 bits need, and the
    // position is clamped once, where it is written back.
    std::int64_t CurOffset = 0;
    bool TrackEnded = false;
    std::uint8_t RunStatus = 0;
    bool ReadFailed = false;
    // The sum of the delta times from the track's start, for a walk that
    // goes on where it paused.
    std::int64_t Tick = 0;

    static WalkCursor Of(const AnalysisState& state) {
        return {state.FileData,
                state.CommonDiv,
                state.CurOffset,
                state.TrackEnded,
                state.RunStatus,
                state.ReadFailed,
                0};
    }
    void WriteBack(AnalysisState& state) const {
        state.CommonDiv = CommonDiv;
        state.CurOffset =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(CurOffset, 0, kMaxOffset));
        state.TrackEnded = TrackEnded;
        state.RunStatus = RunStatus;
        state.ReadFailed = ReadFailed;
    }
};

} // namespace quorvel
