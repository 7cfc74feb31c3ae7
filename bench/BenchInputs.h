#pragma once

#include <cstdint>
#include <vector>

// Standard MIDI File images made in memory for the benchmarks.
namespace quorvel::bench {

struct BenchInput {
    std::vector<std::uint8_t> image;
    std::int64_t events = 0;
};

// One track of notes under running status with varied delta times.
BenchInput RunningStatusNotes(std::int64_t events);
// Many tracks of notes, so that the check pauses once per track.
BenchInput ManyTracks(int tracks, int eventsPerTrack);
// Delta times that make the divisor work hardest: 3-byte multiples of a large
// division, ending in consecutive Fibonacci numbers.
BenchInput FibonacciDeltas(std::int64_t events);
// Notes, controllers, program changes, text and tempo meta events and system
// exclusive messages, as a sequencer writes them.
BenchInput RealisticMix(std::int64_t events);

} // namespace quorvel::bench
