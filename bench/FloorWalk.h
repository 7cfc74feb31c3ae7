#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>

// The floor the check is measured against: the least a walk of a Standard
// MIDI File can do. It trusts every byte (no bounds checks, no refusals, no
// observers, no window) and folds each delta time into the divisor. Only for
// measuring: it reads past the end of a broken file.
//
// Why nothing simpler is faster: every byte of a delta time and of a status
// must be looked at to find the next event, and that is all it looks at;
// the data of channel messages is stepped over by their length, that of
// meta and system exclusive events by theirs. The divisor costs one
// remainder an event, since most delta times are multiples of the divisor
// found so far; gcd, a loop of remainders, runs only where one is not
// (calling it for every delta time took 1.2 times as long on the 96 MiB
// file: the base floor of bench/run-ratios). How the
// file comes into memory is the caller's: bench/run-ratios times it read
// into huge pages, mapped, and mapped with every page brought in at once,
// and takes the fastest of the sitting.
namespace quorvel::bench {

struct FloorResult {
    std::uint32_t division = 0;
    std::uint32_t divisor = 0;
};

inline FloorResult FloorWalk(const std::uint8_t* file, std::size_t size) {
    const auto be32 = [](const std::uint8_t* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | p[3];
    };
    const auto quantity = [](const std::uint8_t*& p) {
        std::uint32_t value = 0;
        std::uint8_t byte = 0;
        do {
            byte = *p++;
            value = (value << 7) | (byte & 0x7Fu);
        } while ((byte & 0x80u) != 0);
        return value;
    };
    FloorResult result;
    const unsigned tracks = (unsigned{file[10]} << 8) | file[11];
    result.division = (std::uint32_t{file[12]} << 8) | file[13];
    result.divisor = result.division;
    const std::uint8_t* p = file + 14;
    std::uint8_t running = 0;
    for (unsigned t = 0; t < tracks && p + 8 <= file + size; ++t) {
        const std::uint8_t* end = p + 8 + be32(p + 4);
        p += 8;
        bool ended = false;
        while (p < end && !ended) {
            // Most delta times are multiples of the divisor found so far,
            // and a remainder is one division where gcd is a loop of them.
            const std::uint32_t delta = quantity(p);
            if (result.divisor == 0 || delta % result.divisor != 0) {
                result.divisor = std::gcd(result.divisor, delta);
            }
            std::uint8_t status = *p;
            if (status < 0x80) {
                status = running;
            } else {
                ++p;
            }
            running = status;
            if (status < 0xF0) {
                p += ((status >> 4) == 0xC || (status >> 4) == 0xD) ? 1 : 2;
            } else if (status == 0xFF) {
                ended = *p++ == 0x2F;
                p += quantity(p);
            } else if (status == 0xF0 || status == 0xF7) {
                p += quantity(p);
            }
        }
        p = end;
    }
    return result;
}

} // namespace quorvel::bench
