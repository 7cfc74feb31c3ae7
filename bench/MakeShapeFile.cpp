// Writes a file of one of the shapes that once made the comparison slow, at
// the size it was found at, for bench/run-shapes.
//   quorvel_make_shape held|meters|tempos|tracks|short OUT.mid [SIZE]
#include "ShapeFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

// Builds the whole file in memory from the shape named by the first argument, then writes it out
// in one go and reports the result as the exit code.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s held|meters|tempos|tracks|short OUT.mid [SIZE]\n", argv[0]);
        return 2;
    }
    const std::string_view shape = argv[1];
    const std::int64_t size = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0;
    // A SIZE that is missing, zero, negative or not a number gives the shape's own default: "abc"
    // parses as 0, so held uses 19000.
    const auto or_ = [&](std::int64_t fallback) { return size > 0 ? size : fallback; };
    quorvel::shapes::Bytes file;
    if (shape == "held") {
        file = quorvel::shapes::NotesInALengthenedTick(or_(19000));
    } else if (shape == "meters") {
        file = quorvel::shapes::ManyMeters(or_(1000000));
    } else if (shape == "tempos") {
        // SIZE changes only the first argument here; the 10000 stays fixed.
        file = quorvel::shapes::ManyTemposManyTracks(or_(1000000), 10000);
    } else if (shape == "tracks") {
        file = quorvel::shapes::ManyTracks(static_cast<std::uint16_t>(or_(65535)));
    } else if (shape == "short") {
        file = quorvel::shapes::ShortNotes(or_(2000000));
    } else {
        std::fprintf(stderr, "unknown shape %s\n", argv[1]);
        // Leaves before the output is opened, so a mistyped shape does not truncate an existing
        // file.
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // A failed open shows here too, since the stream stays failed through the write.
    return out ? 0 : 1;
}
