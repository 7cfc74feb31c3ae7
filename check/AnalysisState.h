#pragma once

#include <cstdint>
#include <vector>

namespace quorvel {

// The one record a check works on: the loaded file's image and the walk's
// variables. The window owns exactly one and keeps it for its lifetime.
struct AnalysisState {
    std::vector<std::uint8_t> FileData;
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

} // namespace quorvel
