// Writes one large Standard MIDI File of running-status notes for the
// whole-file measurement.
//   quorvel_make_big_file MEBIBYTES OUT.mid
#include "BenchInputs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel_make_big_file MEBIBYTES OUT.mid\n");
        return 2;
    }
    const std::int64_t bytes = std::atoll(argv[1]) * 1024 * 1024;
    const auto input = quorvel::bench::RunningStatusNotes(bytes / 3);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(input.image.data()),
              static_cast<std::streamsize>(input.image.size()));
    return out ? 0 : 1;
}
