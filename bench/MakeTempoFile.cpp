// Writes a file of Set Tempo events in two tracks, whose tempo maps interleave
// (each event of the second track falls between two of the first), or a file
// of the same size and shape with note events in their place.
//   quorvel_make_tempo_file EVENTS_PER_TRACK tempo|notes OUT.mid
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

void BigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A track of count events two ticks apart, starting at tick `first`: Set Tempo
// events, or note ons of the same length (7 bytes each).
std::vector<std::uint8_t> Track(std::int64_t count, std::uint8_t first, bool tempo) {
    std::vector<std::uint8_t> data;
    for (std::int64_t i = 0; i < count; ++i) {
        data.push_back(i == 0 ? first : 2);
        if (tempo) {
            data.insert(data.end(), {0xFF, 0x51, 0x03});
            BigEndian(data, 400000 + static_cast<std::uint32_t>(i % 200000), 3);
        } else {
            data.insert(data.end(), {0xF0, 0x04, 0x01, 0x02, 0x03, 0xF7});
        }
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    BigEndian(chunk, static_cast<std::uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4 ||
        (std::string_view(argv[2]) != "tempo" && std::string_view(argv[2]) != "notes")) {
        std::fprintf(stderr,
                     "usage: quorvel_make_tempo_file EVENTS_PER_TRACK tempo|notes OUT.mid\n");
        return 2;
    }
    const std::int64_t count = std::atoll(argv[1]);
    const bool tempo = std::string_view(argv[2]) == "tempo";
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    for (const std::uint8_t first : {std::uint8_t{0}, std::uint8_t{1}}) {
        const std::vector<std::uint8_t> track = Track(count, first, tempo);
        file.insert(file.end(), track.begin(), track.end());
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
