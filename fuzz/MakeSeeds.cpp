// Writes the fuzzers' seed corpus: small valid files with every kind of event
// and the broken forms the check must survive, including every truncation of
// a valid file.
//   quorvel_make_seeds DIR
#include "MidiBytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using quorvel::testing::Bytes;
using quorvel::testing::Header;
using quorvel::testing::Join;
using quorvel::testing::MidiFile;
using quorvel::testing::Track;

namespace {

using quorvel::testing::kEndOfTrack;
using quorvel::testing::WithEnd;

// Every event kind once, with running status and quantities of 1 to 4 bytes.
Bytes EveryEvent() {
    // Each event starts with its delta time: 0x81 0x40 is 1 × 128 + 64 = 192, 0x82 0x80 0x00 is 2
    // × 16384 = 32768, and 0xFF 0xFF 0x7F is 2097151, the most that three bytes hold.
    return WithEnd({0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00,                   // note, running
                    0x81, 0x40, 0xB0, 0x07, 0x64, 0x82, 0x80, 0x00, 0xC0, 0x05, // control, program
                    0xFF, 0xFF, 0x7F, 0xD0, 0x10, 0x00, 0xE0, 0x00, 0x40,       // pressure, bend
                    0x00, 0xA0, 0x3C, 0x10,                                     // key pressure
                    0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,             // system exclusive
                    0x00, 0xF7, 0x01, 0xF7,                                     // escape
                    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                   // tempo
                    0x00, 0xF2, 0x01, 0x02, 0x00, 0xF1, 0x01, 0x00, 0xF3, 0x01, // system common
                    0x00, 0xF6, 0x00, 0xF8, 0x00, 0xFE});
}

// Note ons at delta times 2, 3, 5, 8 and so on up to 1346269, each padded to three bytes: 144
// becomes 0x80 0x81 0x10. The bound of 2^21 keeps b >> 14 within seven bits.
Bytes FibonacciDeltas() {
    Bytes events;
    std::uint32_t a = 1;
    std::uint32_t b = 2;
    while (b < (1U << 21)) {
        events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | (b >> 14)),
                                     static_cast<std::uint8_t>(0x80 | ((b >> 7) & 0x7F)),
                                     static_cast<std::uint8_t>(b & 0x7F), 0x90, 0x3C, 0x64});
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    return WithEnd(events);
}

// Binary mode keeps a 0x0A byte from being translated on platforms that do so; a file of the same
// name is replaced.
void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel_make_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);

    // The second track's first event has a data byte right after its delta time, so only a status
    // from before the track could apply to it.
    const Bytes good = MidiFile(480, {EveryEvent(), WithEnd({0x3C, 0x00, 0x78, 0x3C, 0x40})});
    Write(dir, "every-event.mid", good);
    // Runs from the empty file to one byte short of the whole, which every-event.mid already
    // holds.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Write(dir, "cut-" + std::to_string(length) + ".mid",
              Bytes(good.begin(), good.begin() + length));
    }
    Write(dir, "fibonacci-deltas.mid", MidiFile(65535, {FibonacciDeltas()}));
    // After an empty text event comes 0x2F 0x00 without its 0xFF: an End of Track only to a reader
    // that lets a meta event set running status.
    Write(dir, "running-status-across-meta.mid",
          MidiFile(96, {{0x00, 0xFF, 0x01, 0x00, 0x00, 0x2F, 0x00}}));
    Write(dir, "data-byte-first.mid", MidiFile(96, {{0x3C, 0x00, 0x40}}));
    // Four continuation bytes and a fifth byte, where the format allows a quantity four bytes at
    // most.
    Write(dir, "five-byte-quantity.mid",
          MidiFile(96, {{0x80, 0x80, 0x80, 0x80, 0x01, 0x90, 0x3C, 0x64}}));
    // The quantity announces 268435455 bytes of data, and the track ends right after it.
    Write(dir, "huge-sysex-length.mid", MidiFile(96, {{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F}}));
    // The chunk length is 4294967295, or -1 if read as a signed 32-bit number, with one byte of
    // data behind it.
    Write(dir, "length-all-ones.mid",
          Join({Header(1, 96), {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}));
    // Every byte has its continuation bit set, so the first delta time never ends within the
    // track.
    Write(dir, "only-0x80-bytes.mid", Join({Header(1, 96), Track(Bytes(512, 0x80))}));
    // The header announces 2000 tracks, but 1000 follow.
    Write(dir, "many-tiny-tracks.mid", Join({Header(2000, 96), [] {
                                                 Bytes tracks;
                                                 for (int i = 0; i < 1000; ++i) {
                                                     const Bytes chunk = Track(kEndOfTrack);
                                                     tracks.insert(tracks.end(), chunk.begin(),
                                                                   chunk.end());
                                                 }
                                                 return tracks;
                                             }()}));
    Write(dir, "zero-division.mid", MidiFile(0, {kEndOfTrack}));
    // A division of 0 with a delta time other than 0: an answer, but no grid.
    Write(dir, "zero-division-with-delta.mid", MidiFile(0, {WithEnd({0x10, 0x90, 0x3C, 0x64})}));
    // With the top bit set, the division counts SMPTE time: 0xE7 is -25 as a signed byte, for 25
    // frames a second, and 0x28 is 40 ticks a frame.
    Write(dir, "top-bit-division.mid", MidiFile(0xE728, {WithEnd({0x07, 0x90, 0x3C, 0x64})}));
    Write(dir, "longer-header.mid", [] {
        Bytes file = MidiFile(96, {kEndOfTrack});
        // The low byte of the header's length goes from 6 to 10, and four bytes inserted at 8 + 6
        // = 14 make the chunk match it.
        file[7] = 10;
        file.insert(file.begin() + 14, {0, 0, 0, 0});
        return file;
    }());
    // The first track's last delta time ends on the next chunk's "M".
    Write(dir, "delta-into-next-chunk.mid",
          MidiFile(410, {{0x00, 0x90, 0x3C, 0x64, 0x81}, kEndOfTrack}));
    // 0xAA 0xBB lie after End of Track but inside the first chunk; X and Y lie after the last
    // chunk.
    Write(dir, "bytes-after-the-end.mid",
          Join({MidiFile(960, {Join({WithEnd({0x83, 0x60, 0x90, 0x3C, 0x64}), {0xAA, 0xBB}}),
                               WithEnd({0x87, 0x40, 0x3C, 0x64})}),
                {'X', 'Y'}}));
    Write(dir, "riff.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    return 0;
}
