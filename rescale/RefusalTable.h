#pragma once

#include "RescaleRefusal.h"

#include <string>
#include <string_view>

// Every kind of refusal in one table: what it is about, the stable name
// scripts may rely on, and what it says in English (the command-line
// programs) and in Japanese (the windows and the page). A new kind is one row
// here; no face keeps a list of kinds of its own. UTF-8.
namespace quorvel {

enum class RefusalCategory {
    Check,         // the input failed its check
    Choice,        // the resolution asked for, or the file's division, rules it out
    StrictReading, // the writer would have to guess which bytes are what; names a track
    Output,        // about the output, which the line then names
    Resources,     // the machine had not what the job needed
};

struct RefusalKindRow {
    RescaleRefusalKind kind;
    RefusalCategory category;
    std::string_view name; // stable, English, for records
    std::string (*english)(const RescaleRefusal&);
    std::string (*japanese)(const RescaleRefusal&);
};

// The row of kind; every kind has one.
const RefusalKindRow& RefusalRow(RescaleRefusalKind kind);

inline RefusalCategory CategoryOf(RescaleRefusalKind kind) { return RefusalRow(kind).category; }
inline std::string EnglishText(const RescaleRefusal& refusal) {
    return RefusalRow(refusal.kind).english(refusal);
}
inline std::string JapaneseText(const RescaleRefusal& refusal) {
    return RefusalRow(refusal.kind).japanese(refusal);
}

} // namespace quorvel
