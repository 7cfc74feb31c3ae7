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

// The values of a refusal that mean something for its kind; a record gives
// the others as null. A track of 0 means none either: the refusal is about
// no one track.
enum RefusalField : unsigned {
    kResolutionField = 1U << 0,
    kDivisionField = 1U << 1,
    kDivisorField = 1U << 2,
    kTrackField = 1U << 3,
    kOffsetField = 1U << 4,
    kTickField = 1U << 5,
    kValueField = 1U << 6,
    kFoundField = 1U << 7,
    kPathField = 1U << 8,
    kReasonField = 1U << 9,
};

struct RefusalKindRow {
    RescaleRefusalKind kind;
    RefusalCategory category;
    std::string_view name; // stable, English, for records
    unsigned fields;       // RefusalField values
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
