#include "BenchInputs.h"

#include <array>

namespace quorvel::bench {

namespace {

class ImageWriter {
public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // A loop rather than insert(): GCC 12 warns falsely on the inlined memmove.
    void Bytes(std::initializer_list<std::uint8_t> values) {
        for (const std::uint8_t value : values) {
            bytes_.push_back(value);
        }
    }
    void Quantity(std::uint32_t value) {
        std::array<std::uint8_t, 4> groups{};
        int count = 0;
        do {
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count-- > 1) {
            Byte(static_cast<std::uint8_t>(groups[static_cast<std::size_t>(count)] | 0x80));
        }
        Byte(groups[0]);
    }
    void Header(std::uint16_t tracks, std::uint16_t division) {
        Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
        Bytes({static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
               static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
    }
    // Starts a chunk; EndTrack writes End of Track and fills in its length.
    void BeginTrack() {
        Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 0});
        trackStart_ = bytes_.size();
    }
    void EndTrack() {
        Bytes({0x00, 0xFF, 0x2F, 0x00});
        const std::size_t length = bytes_.size() - trackStart_;
        for (int i = 0; i < 4; ++i) {
            bytes_[trackStart_ - 4 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(length >> (24 - 8 * i));
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t trackStart_ = 0;
};

// Delta times on a grid of 30 ticks, one byte each, so that the divisor
// settles at 30 and every event still costs a division.
constexpr std::array<std::uint8_t, 8> kDeltas{0, 30, 60, 0, 90, 120, 30, 0};

void Notes(ImageWriter& out, std::int64_t events) {
    out.Bytes({0x00, 0x90, 0x3C, 0x64});
    for (std::int64_t i = 1; i < events; ++i) {
        out.Bytes({kDeltas[static_cast<std::size_t>(i) % kDeltas.size()],
                   static_cast<std::uint8_t>(0x30 + i % 40),
                   static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
    }
}

} // namespace

BenchInput RunningStatusNotes(std::int64_t events) {
    ImageWriter out;
    out.Reserve(static_cast<std::size_t>(events) * 3 + 64);
    out.Header(1, 480);
    out.BeginTrack();
    Notes(out, events);
    out.EndTrack();
    return {out.Take(), events + 1};
}

BenchInput ManyTracks(int tracks, int eventsPerTrack) {
    ImageWriter out;
    out.Header(static_cast<std::uint16_t>(tracks), 480);
    for (int t = 0; t < tracks; ++t) {
        out.BeginTrack();
        Notes(out, eventsPerTrack);
        out.EndTrack();
    }
    return {out.Take(), static_cast<std::int64_t>(tracks) * (eventsPerTrack + 1)};
}

BenchInput FibonacciDeltas(std::int64_t events) {
    // The divisor only ever shrinks, at most 16 times from a 16-bit division,
    // so Euclid's longest run (consecutive Fibonacci numbers, here 46368 and
    // 28657) can happen only once per file. What stays hard is a large divisor
    // that every delta, a 3-byte quantity, must be divided by.
    ImageWriter out;
    out.Header(1, 46368);
    out.BeginTrack();
    out.Bytes({0x00, 0x90, 0x3C, 0x64});
    constexpr std::array<std::uint32_t, 2> kPair{46368 * 2, 46368 * 3};
    for (std::int64_t i = 1; i < events; ++i) {
        out.Quantity(kPair[static_cast<std::size_t>(i) % 2]);
        out.Bytes({0x3C, static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
    }
    out.Quantity(28657);
    out.Bytes({0x3C, 0x00});
    out.EndTrack();
    return {out.Take(), events + 2};
}

BenchInput RealisticMix(std::int64_t events) {
    ImageWriter out;
    out.Header(1, 480);
    out.BeginTrack();
    std::int64_t written = 0;
    out.Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    out.Bytes({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    written += 2;
    while (written < events) {
        const auto channel = static_cast<std::uint8_t>(written % 16);
        out.Bytes({0x00, static_cast<std::uint8_t>(0xB0 | channel), 0x07, 0x64});
        out.Bytes({0x00, static_cast<std::uint8_t>(0xC0 | channel), 0x05});
        out.Bytes({0x00, 0xFF, 0x01, 0x04, 'n', 'o', 't', 'e'});
        for (int n = 0; n < 12; ++n) {
            out.Quantity(n % 3 == 0 ? 480 : 120);
            out.Bytes({static_cast<std::uint8_t>(0x90 | channel),
                       static_cast<std::uint8_t>(0x3C + n), 0x64});
            out.Quantity(60);
            out.Bytes({static_cast<std::uint8_t>(0x80 | channel),
                       static_cast<std::uint8_t>(0x3C + n), 0x00});
        }
        written += 27;
    }
    out.EndTrack();
    return {out.Take(), written + 1};
}

} // namespace quorvel::bench
