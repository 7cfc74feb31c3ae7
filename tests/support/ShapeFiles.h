#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Files of the shapes that once made the comparison slow, built in memory at
// any size: the tests build them large enough that a program doing work per
// pair of events, per row or per track and key could not finish, and assert
// their figures; bench/ times the same shapes against the plain check.
namespace quorvel::shapes {

using Bytes = std::vector<std::uint8_t>;

namespace detail {

inline void BigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void Quantity(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count > 1) {
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    BigEndian(out, format, 2);
    BigEndian(out, tracks, 2);
    BigEndian(out, division, 2);
    return out;
}

// Appends a track chunk of data, which gets its End of Track here.
inline void AppendTrack(Bytes& file, Bytes data) {
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    BigEndian(file, static_cast<std::uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
}

} // namespace detail

// Division 960: a note of one tick (key 60) that every resolution below 960
// lengthens, then `count` note ons and note offs of other keys on the tick of
// its note off, all held back behind it.
inline Bytes NotesInALengthenedTick(std::int64_t count) {
    Bytes file = detail::Header(1, 1, 960);
    Bytes data{0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0};
    for (std::int64_t i = 0; i < count; ++i) {
        const auto key = static_cast<std::uint8_t>(61 + i % 60);
        data.insert(data.end(), {0x00, 0x90, key, 90, 0x00, 0x80, key, 0});
    }
    detail::AppendTrack(file, std::move(data));
    return file;
}

// Division 480: a one-tick note on every channel and key (2,048), each
// lengthened at every resolution below 480, then `count` controllers on the
// tick of their note offs, written before all of them: a re-check that
// looked for each written event among those waiting compared every
// controller with every note off.
inline Bytes EventsBehindEveryKeyLengthened(std::int64_t count) {
    Bytes file = detail::Header(1, 1, 480);
    Bytes data;
    for (const std::uint8_t kind : {std::uint8_t{0x90}, std::uint8_t{0x80}}) {
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            for (std::uint8_t key = 0; key < 128; ++key) {
                const bool first = kind == 0x80 && channel == 0 && key == 0;
                data.insert(data.end(), {static_cast<std::uint8_t>(first ? 1 : 0),
                                         static_cast<std::uint8_t>(kind | channel), key,
                                         static_cast<std::uint8_t>(kind == 0x90 ? 100 : 0)});
            }
        }
    }
    for (std::int64_t i = 0; i < count; ++i) {
        data.insert(data.end(), {0x00, 0xB0, 0x07, static_cast<std::uint8_t>(i % 128)});
    }
    detail::AppendTrack(file, std::move(data));
    return file;
}

// Division 480: `count` Time Signature events, one a tick, alternating 3/4
// and 7/8, then a note.
inline Bytes ManyMeters(std::int64_t count) {
    Bytes file = detail::Header(1, 1, 480);
    Bytes data;
    for (std::int64_t i = 0; i < count; ++i) {
        const bool threeFour = i % 2 == 0;
        data.insert(data.end(), {static_cast<std::uint8_t>(i == 0 ? 0 : 1), 0xFF, 0x58, 0x04,
                                 static_cast<std::uint8_t>(threeFour ? 3 : 7),
                                 static_cast<std::uint8_t>(threeFour ? 2 : 3), 24, 8});
    }
    data.insert(data.end(), {0x05, 0x90, 60, 100, 0x07, 0x80, 60, 0});
    detail::AppendTrack(file, std::move(data));
    return file;
}

// Division 480, format 1: `tempos` Set Tempo events one tick apart in the
// first track, then `tracks` more tracks, each with a note at its start and
// one at the song's end, so that every track looks tempos up across the map.
inline Bytes ManyTemposManyTracks(std::int64_t tempos, std::uint16_t tracks) {
    Bytes file = detail::Header(1, static_cast<std::uint16_t>(tracks + 1), 480);
    Bytes map;
    for (std::int64_t i = 0; i < tempos; ++i) {
        map.insert(map.end(), {static_cast<std::uint8_t>(i == 0 ? 0 : 1), 0xFF, 0x51, 0x03});
        detail::BigEndian(map, 400000 + static_cast<std::uint32_t>(i % 200000), 3);
    }
    detail::AppendTrack(file, std::move(map));
    for (std::uint16_t t = 0; t < tracks; ++t) {
        Bytes data{0x01, 0x90, 60, 100, 0x05, 0x80, 60, 0};
        detail::Quantity(data, static_cast<std::uint32_t>(tempos));
        data.insert(data.end(), {0x90, 62, 100, 0x07, 0x80, 62, 0});
        detail::AppendTrack(file, std::move(data));
    }
    return file;
}

// Division 480, format 1: `tracks` tracks of one note each, off the coarser
// grids.
inline Bytes ManyTracks(std::uint16_t tracks) {
    Bytes file = detail::Header(1, tracks, 480);
    for (std::uint16_t t = 0; t < tracks; ++t) {
        const auto key = static_cast<std::uint8_t>(t % 128);
        detail::AppendTrack(file, {0x07, 0x99, key, 100, 0x05, 0x89, key, 0});
    }
    return file;
}

// Division 960: `count` notes of two ticks, a note every 7 ticks under
// running status, cycling through the drum keys: every row below 480 would
// lose them.
inline Bytes ShortNotes(std::int64_t count) {
    Bytes file = detail::Header(1, 1, 960);
    Bytes data{0x00, 0x99};
    data.reserve(static_cast<std::size_t>(count) * 8 + 8);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto key = static_cast<std::uint8_t>(35 + i % 12);
        if (i > 0) {
            data.insert(data.end(), {0x05, 0x99});
        }
        data.insert(data.end(), {key, 100, 0x02, key, 0});
    }
    detail::AppendTrack(file, std::move(data));
    return file;
}

} // namespace quorvel::shapes
