#pragma once

#include "CheckOutcome.h"
#include "MeterMap.h"
#include "MovedEvents.h"
#include "RescaleRefusal.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// Where a row's cost comes from: every event that rounding one file to a
// resolution moves, where it stands and what it is, as quorvel-check --moves
// R prints it.
struct MovesReport {
    std::string path;
    std::int32_t resolution = 0;
    CheckOutcome outcome;
    std::optional<RescaleRefusal> refused; // the rescale would not round the file
    struct Move {
        MovedEvent moved;
        std::optional<BarBeat> place;
        std::string words;
    };
    std::vector<Move> moves;
};

// With only, a file where anything else moves is refused (moves-unchosen),
// as quorvel-rescale --only refuses it, and nothing of it is listed.
MovesReport CheckMoves(const std::string& path, std::int32_t resolution,
                       const std::optional<MoveChoice>& only = std::nullopt);
// The same for a file's bytes, taken, under name.
MovesReport CheckMovesOfBytes(const std::string& name, FileImage* bytes, std::int32_t resolution,
                              const std::optional<MoveChoice>& only = std::nullopt);

// The header before the first record, and one file's record, in the format
// of flag ("" for text, "--tsv", "--json").
std::string MovesHeader(std::string_view flag);
std::string MovesRecord(std::string_view flag, const MovesReport& report);
// The same, written to out a move at a time.
void WriteMovesRecord(std::ostream& out, std::string_view flag, const MovesReport& report);

} // namespace quorvel::cli
