// Writes a batch of Standard MIDI Files for timing a run over many files:
// FILES files of notes, controllers, text, tempo and system exclusive
// messages, 4 KiB to 40 KiB each (about 22 KiB on average, as a folder of
// songs holds), in DIR itself when FOLDERS is 1, else spread over FOLDERS
// folders inside it.
//   quorvel_make_batch DIR FILES FOLDERS
#include "BenchInputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quorvel_make_batch DIR FILES FOLDERS\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const long files = std::atol(argv[2]);
    const long folders = std::atol(argv[3]);
    if (files < 1 || folders < 1) {
        std::fprintf(stderr, "FILES and FOLDERS are at least 1\n");
        return 2;
    }
    for (long i = 0; i < files; ++i) {
        std::filesystem::path folder = dir;
        if (folders > 1) {
            folder /= "folder-" + std::to_string(i % folders);
        }
        std::filesystem::create_directories(folder);
        // Sizes spread evenly by a step that is prime to the range.
        const std::int64_t events = 1000 + (i * 7919) % 10000;
        const auto input = quorvel::bench::RealisticMix(events);
        std::ofstream out(folder / ("song-" + std::to_string(i) + ".mid"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.image.data()),
                  static_cast<std::streamsize>(input.image.size()));
        if (!out) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
