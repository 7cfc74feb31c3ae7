/*
 * Gives each kind of refusal its fixed row: a category, a short name, a mask of the fields that go
 * with it, and two functions that word it, one in English and one in Japanese. RefusalRow() finds
 * a row by using the kind's value as the index, which holds only while the rows stand in the order
 * of the kinds; a static_assert checks that when this is compiled. Text is made when a row's
 * function is called with a refusal, so whoever fills in the refusal must first set the values its
 * kind's texts read. For a failed check both functions return the same FailureText().
 */
#include "RefusalTable.h"

#include "DisplayTexts.h"
#include "NumberText.h"
#include "RescalePlan.h"
#include "WriteFailure.h"

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Only a count of exactly 1 takes the singular: 1 gives "1 event", while 0 and 2 give "0 events"
// and "2 events". The caller passes both forms, so irregular plurals and two-word nouns such as
// "track chunks" work too.
std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Where a strict reading stopped, as the English lines say it.
std::string TrackAt(const RescaleRefusal& r) {
    // Ends in a colon and a space because the rows append what was found there straight after it.
    return "track " + std::to_string(r.track) + ", offset " + Hex(r.offset) + ": ";
}

// The track and offset as the check's own track message gives them.
std::string InTrack(const RescaleRefusal& r, std::string_view what) {
    // The text in `what` follows the track number with nothing between, so it has to open with the
    // particle that joins it to the number, as the callers' texts do. It is turned into a
    // std::string first because a string and a string_view do not join with +.
    return "トラック番号 " + std::to_string(r.track) + std::string(what) + " (オフセット－" +
           Hex(r.offset) + ")";
}

// Brings no particle and no space after the number: each row adds its own ending, such as one for
// "at this resolution" or one for "cannot be given".
std::string Resolution(const RescaleRefusal& r) { return "分解能 " + std::to_string(r.resolution); }

// Words which resolutions would move nothing, from the file's division and the common divisor.
// With division 480 and divisor 40 the smallest is 480 / 40 = 12, so the text reads "exact: any
// multiple of 12", then a few of them in brackets. With divisor 1 it is 480 itself, and the text
// says that only its multiples will do.
std::string ExactResolutionsText(const RescaleRefusal& r) {
    // The divisor must not be 0 here, as this is an integer division. It is meant to divide the
    // division evenly; a remainder would be dropped and the number named would be wrong.
    const std::int32_t optimal = r.division / r.divisor;
    std::string listed;
    for (const std::int32_t resolution : ExactResolutions(r.division, r.divisor)) {
        // The separator goes before each entry but the first, which finds the list still empty, so
        // none is left hanging at the end.
        listed += (listed.empty() ? "" : ", ") + std::to_string(resolution);
    }
    // For a division above 0 the two are equal only when the divisor is 1: no coarser resolution
    // is exact, and the list is left out.
    if (optimal == r.division) {
        return "exact: only multiples of " + std::to_string(optimal);
    }
    // The dots after the list tell the reader that it is only the beginning: every further
    // multiple is exact as well.
    return "exact: any multiple of " + std::to_string(optimal) + " (" + listed + ", ...)";
}

using Kind = RescaleRefusalKind;
using Category = RefusalCategory;

// In the order of the kinds, so that a kind finds its row by its value.
constexpr std::array kRows{
    RefusalKindRow{Kind::CheckFailed, Category::Check, "check-failed", 0,
                   [](const RescaleRefusal& r) -> std::string { return FailureText(r.check); },
                   [](const RescaleRefusal& r) -> std::string { return FailureText(r.check); }},
    RefusalKindRow{Kind::SmpteDivision, Category::Choice, "smpte-division", kDivisionField,
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       // Such a division has no ticks per quarter note to scale, so no choice of
                       // resolution could help.
                       return "the division counts SMPTE frames, not ticks per quarter note";
                   },
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "分解能が SMPTE 形式（フレーム単位）のため変換できません";
                   }},
    RefusalKindRow{Kind::ZeroDivision, Category::Choice, "zero-division", 0,
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       // Every scaling is a ratio of the resolution to the division, and with 0
                       // there is none.
                       return "the division is 0: there is no resolution to divide";
                   },
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "分解能が 0 のため変換できません";
                   }},
    RefusalKindRow{Kind::ResolutionOutOfRange, Category::Choice, "resolution-out-of-range",
                   kResolutionField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The limit of 32767 is what fits in 15 bits: the top bit of the two-byte
                       // division marks the SMPTE form.
                       return "no resolution " + std::to_string(r.resolution) +
                              ": a division counts 1 to 32767 ticks per quarter note";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return Resolution(r) + " は指定できません（1～32767）";
                   }},
    RefusalKindRow{
        Kind::NotExact, Category::Choice, "not-exact",
        kResolutionField | kDivisionField | kDivisorField,
        [](const RescaleRefusal& r) -> std::string {
            // Needs resolution, division and divisor all set, as ExactResolutionsText() divides
            // one by the other. Resolution 100 in a file of division 480 with common divisor 40 is
            // refused here, since 100 is no multiple of 12.
            return std::to_string(r.resolution) + " would move events (division " +
                   std::to_string(r.division) + ", common divisor " + std::to_string(r.divisor) +
                   "); " + ExactResolutionsText(r) +
                   "; --round writes it with events at the nearest ticks, and quorvel-check --grid "
                   "shows what that costs";
        },
        [](const RescaleRefusal& r) -> std::string {
            // Shorter than the English on purpose of wording alone: it names neither the exact
            // resolutions nor the command-line options.
            return Resolution(r) + " ではイベントが動きます";
        }},
    RefusalKindRow{Kind::DeltaTooLarge, Category::Choice, "delta-too-large",
                   kResolutionField | kTrackField | kTickField,
                   [](const RescaleRefusal& r) -> std::string {
                       // A quantity holds four bytes of seven bits, so 28 bits at most. A delta
                       // time of 0x08000000 at division 480 becomes 0x10000000 at 960, one past
                       // the limit. The tick named is the event's tick in the file as read, not
                       // its tick at the new resolution.
                       return "at resolution " + std::to_string(r.resolution) +
                              ", the delta time before the event at tick " +
                              std::to_string(r.tick) + " of track " + std::to_string(r.track) +
                              " would exceed 0x0FFFFFFF, the largest a file can hold";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return Resolution(r) + " ではトラック番号 " + std::to_string(r.track) +
                              " のティック " + std::to_string(r.tick) +
                              " の前のデルタタイムが上限を超えます";
                   }},
    RefusalKindRow{Kind::TrackTooLong, Category::Choice, "track-too-long",
                   kResolutionField | kTrackField | kTickField,
                   [](const RescaleRefusal& r) -> std::string {
                       return "track " + std::to_string(r.track) + " reaches tick " +
                              std::to_string(r.tick) + ", too far to be counted at resolution " +
                              std::to_string(r.resolution);
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return "トラック番号 " + std::to_string(r.track) + " が長すぎて" +
                              Resolution(r) + " では数えられません";
                   }},
    RefusalKindRow{Kind::MovesUnchosen, Category::Choice, "moves-unchosen",
                   kResolutionField | kTrackField | kTickField | kValueField,
                   [](const RescaleRefusal& r) -> std::string {
                       // `value` is the number of events left out, while track and tick belong to
                       // the first of them alone.
                       return "at resolution " + std::to_string(r.resolution) + " " +
                              Plural(r.value, "event", "events") +
                              " would move that --only leaves out, the first in track " +
                              std::to_string(r.track) + " at tick " + std::to_string(r.tick);
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return Resolution(r) + " では選んでいないイベントが " +
                              std::to_string(r.value) + " 個動くため保存しません（最初はトラック " +
                              std::to_string(r.track) + " のティック " + std::to_string(r.tick) +
                              "）";
                   }},
    RefusalKindRow{Kind::DivisionNotMultiple, Category::Choice, "division-not-multiple",
                   kResolutionField | kDivisionField,
                   [](const RescaleRefusal& r) -> std::string {
                       // Keeping the division needs each grid step to be a whole number of its
                       // ticks: 480 on a grid of 96 gives steps of 5 ticks, but a grid of 100
                       // would need 4.8.
                       return "the division " + std::to_string(r.division) + " is no multiple of " +
                              std::to_string(r.resolution) +
                              ", so it cannot be kept with the events on that grid";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return "分解能 " + std::to_string(r.division) + " は " +
                              std::to_string(r.resolution) +
                              " の倍数でないため、分解能を変えずに直せません";
                   }},
    RefusalKindRow{
        Kind::HeaderLength, Category::StrictReading, "header-length", kOffsetField | kValueField,
        [](const RescaleRefusal& r) -> std::string {
            // `value` is the length the header states. Its meaning changes with the kind:
            // elsewhere it is a count, a status byte or a file size.
            return "the header's length field says " + std::to_string(r.value) +
                   ", not 6: where the tracks start would be a guess";
        },
        [](const RescaleRefusal& r) -> std::string {
            return "ヘッダーの長さが 6 ではありません (長さ－" + std::to_string(r.value) + ")";
        }},
    RefusalKindRow{Kind::BrokenTrackChunk, Category::StrictReading, "broken-track-chunk",
                   kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       return TrackAt(r) + "not a whole track chunk";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "のチャンクが不完全です");
                   }},
    RefusalKindRow{Kind::TrackCountMismatch, Category::StrictReading, "track-count-mismatch",
                   kValueField | kFoundField,
                   [](const RescaleRefusal& r) -> std::string {
                       // `value` is what the header declares and `found` what was counted. Each is
                       // put in the plural by itself, as one may be 1 and the other not.
                       return "the header declares " + Plural(r.value, "track", "tracks") +
                              ", the file holds " + Plural(r.found, "track chunk", "track chunks");
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return "ヘッダーのトラック数 " + std::to_string(r.value) +
                              " とトラックチャンクの数 " + std::to_string(r.found) + " が違います";
                   }},
    RefusalKindRow{Kind::EventCutShort, Category::StrictReading, "event-cut-short",
                   kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       return TrackAt(r) + "an event runs past the end of its track chunk";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "のイベントがチャンクの終わりを越えています");
                   }},
    RefusalKindRow{Kind::QuantityTooLong, Category::StrictReading, "quantity-too-long",
                   kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The rewrite leans on this limit: ScaleEvents() takes each delta time it
                       // is handed to be four bytes of quantity at most.
                       return TrackAt(r) + "a variable-length quantity longer than four bytes";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "の可変長数値が 4 バイトを超えています");
                   }},
    RefusalKindRow{
        Kind::DataAfterMetaOrSysex, Category::StrictReading, "data-after-meta-or-sysex",
        kTrackField | kOffsetField,
        [](const RescaleRefusal& r) -> std::string {
            // RewriteEvents() keeps the same rule when it writes, clearing its running status
            // after every event of status 0xF0 or above.
            return TrackAt(r) +
                   "a data byte follows a meta or system exclusive event, which end running status";
        },
        [](const RescaleRefusal& r) -> std::string {
            return InTrack(
                r, "でメタイベントかシステムエクスクルーシブの直後にステータスのないデータが"
                   "あります");
        }},
    RefusalKindRow{Kind::DataWithoutStatus, Category::StrictReading, "data-without-status",
                   kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       // Kept apart from the kind before it: here no status has been seen in the
                       // track yet, there one was cancelled.
                       return TrackAt(r) +
                              "the track opens with a data byte, with no status byte before it";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "がステータスのないデータで始まっています");
                   }},
    RefusalKindRow{Kind::UndefinedStatus, Category::StrictReading, "undefined-status",
                   kTrackField | kOffsetField | kValueField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The status byte travels in `value` and is shown in hexadecimal.
                       return TrackAt(r) + "the status byte " + Hex(r.value) +
                              " has no place in a file";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "に使えないステータス " + Hex(r.value) + " があります");
                   }},
    RefusalKindRow{Kind::StatusInData, Category::StrictReading, "status-in-data",
                   kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The top bit marks a status byte, so data bytes end at 0x7F.
                       return TrackAt(r) + "a channel message's data byte is 0x80 or more";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return InTrack(r, "のデータバイトが 0x80 以上です");
                   }},
    RefusalKindRow{
        Kind::NoOutput, Category::Output, "no-output", 0,
        [](const RescaleRefusal& /*r*/) -> std::string { return "no output file named"; },
        [](const RescaleRefusal& /*r*/) -> std::string { return "出力先がありません"; }},
    RefusalKindRow{
        Kind::OutputIsInput, Category::Output, "output-is-input", kPathField,
        [](const RescaleRefusal& /*r*/) -> std::string { return "the output is the input file"; },
        [](const RescaleRefusal& /*r*/) -> std::string { return "出力先が入力ファイルです"; }},
    RefusalKindRow{
        Kind::OutputIsFolder, Category::Output, "output-is-folder", kPathField,
        [](const RescaleRefusal& /*r*/) -> std::string { return "the output is a directory"; },
        [](const RescaleRefusal& /*r*/) -> std::string { return "出力先がフォルダです"; }},
    RefusalKindRow{Kind::OutputExists, Category::Output, "output-exists", kPathField,
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       // The option is named only in the English text; the Japanese one states the
                       // fact alone.
                       return "the output exists (--force replaces it)";
                   },
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "出力先のファイルがすでにあります";
                   }},
    RefusalKindRow{
        Kind::OutputFolderMissing, Category::Output, "output-folder-missing", kPathField,
        [](const RescaleRefusal& r) -> std::string {
            // One of the few texts that print the path, so it must be set in the refusal.
            return "the folder " + r.path + " does not exist";
        },
        [](const RescaleRefusal& r) -> std::string { return "フォルダがありません－ " + r.path; }},
    RefusalKindRow{Kind::CannotWrite, Category::Output, "cannot-write", kPathField | kReasonField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The same reason is worded by SystemWords() here and by JapaneseReason()
                       // in the other text.
                       return "cannot write the output: " + SystemWords(r.reason);
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return "書き込めません－ " + JapaneseReason(r.reason);
                   }},
    RefusalKindRow{Kind::WrittenFileDiffers, Category::Output, "written-file-differs",
                   kResolutionField | kTrackField | kOffsetField,
                   [](const RescaleRefusal& r) -> std::string {
                       // The row only says that the file was removed; whoever returns this refusal
                       // must have removed it. The offset appears in this text but not in the
                       // Japanese one.
                       return "the written file did not read back as planned (at offset " +
                              Hex(r.offset) + "); it was removed";
                   },
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "書き込んだファイルが予定と違うため、削除しました";
                   }},
    RefusalKindRow{Kind::OutputTooLarge, Category::Output, "output-too-large",
                   kResolutionField | kValueField,
                   [](const RescaleRefusal& r) -> std::string {
                       // RewriteWith() stores the size that went past the limit in `value`.
                       // Neither text prints it, and as the rewrite can stop after any track, it
                       // may be less than the whole file would have taken.
                       return "at resolution " + std::to_string(r.resolution) +
                              " the file would be larger than 2 GiB less a byte, the most "
                              "quorvel-check reads";
                   },
                   [](const RescaleRefusal& r) -> std::string {
                       return "分解能 " + std::to_string(r.resolution) +
                              " ではファイルが 2 GiB を超えるため書き込めません";
                   }},
    RefusalKindRow{Kind::OutOfMemory, Category::Resources, "out-of-memory", 0,
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "not enough memory for this file";
                   },
                   [](const RescaleRefusal& /*r*/) -> std::string {
                       return "メモリが足りないため、処理できませんでした";
                   }},
};

// Proves at compile time that a kind's value is the index of its row. The loop catches rows
// swapped, doubled or left out in the middle, since the first row out of place no longer matches
// its index.
constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].kind) != i) {
            return false;
        }
    }
    // Rows missing at the end would pass the loop, as those that remain still match. Asking for
    // OutOfMemory last catches that, so a new kind belongs before it, with its row at the same
    // place.
    return kRows.back().kind == Kind::OutOfMemory;
}
// Stops the build rather than let a kind be reported with another kind's words.
static_assert(InKindOrder(), "one row per kind, in the kinds' order, the last kind last");

} // namespace

// The reference stays valid for the life of the program, as the table is a constant with static
// storage.
const RefusalKindRow& RefusalRow(RescaleRefusalKind kind) {
    // A value past the last row, as a cast from a number could give, makes at() throw
    // std::out_of_range instead of reading beyond the table.
    return kRows.at(static_cast<std::size_t>(kind));
}

} // namespace quorvel
