/*
 * Turns finished results of the resolution comparison into Japanese UTF-8 text: counts, errors,
 * track lists and grid rows come in, and strings for table cells, lines and questions go out. The
 * functions keep no state and do no measuring, so each text is only as right as the arguments it
 * gets. Lists are built by appending, with the separator left out while the text is still empty.
 * Event kinds get their words from KindWords and come in kAllEventKinds order, except where
 * MovingKindsText sorts by count or HoldingBackText follows its choice.
 */
#include "ComparisonTexts.h"

#include "NumberText.h"
#include "TrackNames.h"

#include <algorithm>

namespace quorvel::window {

std::string ErrorTicksHeader(std::int32_t division) {
    return "最大のずれ（元の分解能 " + std::to_string(division) + " のティック）";
}

std::string RecommendedMark(double toleranceMs) {
    return "・推奨（" + Fixed(toleranceMs, 2) + " ms 以内）";
}

std::string PlaceText(std::int64_t tick, const std::optional<BarBeat>& place) {
    // The tick is read only when there is no place; with one, the text shows the place alone.
    return place ? PositionText(*place) : "ティック " + std::to_string(tick);
}

std::string WithoutAccessKey(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a whole "(&X)" of four bytes: i moves 3 here and 1 in the loop, so
        // "許容するずれ（ms）(&T)" becomes "許容するずれ（ms）". The bound on i + 3 must be tested before text[i +
        // 3] is read. Comparing bytes can't hit the middle of a Japanese character, since UTF-8
        // uses no ASCII values inside one.
        if (text.substr(i, 2) == "(&" && i + 3 < text.size() && text[i + 3] == ')') {
            i += 3;
            continue;
        }
        // Drops every other "&", so a doubled "&&" leaves nothing behind.
        if (text[i] == '&') {
            continue;
        }
        plain += text[i];
    }
    return plain;
}

std::string SaveBesideQuestion(std::string_view name, bool replaces) {
    std::string text =
        "このフォルダはパスが長く、保存ダイアログで開けません。\n元のファイルと同じフォルダに「";
    text += name;
    text += "」として保存しますか？";
    // The caller decides whether a file would be replaced; the disk isn't looked at here.
    if (replaces) {
        text += "\n同じ名前のファイルを置き換えます。";
    }
    return text;
}

std::string MovesCountText(std::int32_t resolution, std::size_t events,
                           const std::vector<std::pair<std::int32_t, std::size_t>>& tracks) {
    std::string text =
        "分解能 " + std::to_string(resolution) + " で動くイベント " + std::to_string(events) + "（";
    // The pairs are track number and event count, written in the order given. The total before
    // them is the caller's own figure and isn't summed from them, so the two have to agree.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        text += (i == 0 ? "トラック " : "、トラック ") + std::to_string(tracks[i].first) + "：" +
                std::to_string(tracks[i].second);
    }
    return text + "）";
}

std::string MovesNoneText(std::int32_t resolution) {
    return "分解能 " + std::to_string(resolution) + " で動くイベントはありません";
}

std::string MovesAfterSaveText(std::int32_t resolution) {
    return "分解能 " + std::to_string(resolution) + " で動くイベントは、保存が終わってから示します";
}

std::string StripMoreText(std::size_t runs, double maxErrorMs) {
    return "ほか " + std::to_string(runs) + " か所（最大 " + Fixed(maxErrorMs, 2) + " ms）";
}

std::string StripRunText(std::string_view bars, double maxErrorMs) {
    return "小節 " + std::string(bars) + "：最大 " + Fixed(maxErrorMs, 2) + " ms";
}

std::string MovingKindsText(const std::array<std::int64_t, kEventKinds>& moved) {
    std::vector<EventKind> kinds;
    for (const EventKind kind : kAllEventKinds) {
        if (moved[IndexOf(kind)] != 0) {
            kinds.push_back(kind);
        }
    }
    // Largest count first; the stable sort leaves kinds with equal counts in kAllEventKinds order,
    // so the same counts give the same text each time.
    std::stable_sort(kinds.begin(), kinds.end(), [&](EventKind a, EventKind b) {
        return moved[IndexOf(a)] > moved[IndexOf(b)];
    });
    std::string text;
    for (const EventKind kind : kinds) {
        text += std::string(text.empty() ? "" : "、") + std::string(KindWords(kind)) + " " +
                std::to_string(moved[IndexOf(kind)]);
    }
    return text;
}

std::string MovingTracksText(std::span<const std::int32_t> tracks) {
    if (tracks.empty()) {
        return {};
    }
    std::string text = "（トラック ";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        text += (i == 0 ? "" : "、") + std::to_string(tracks[i]);
    }
    return text + "）";
}

std::string HoldingBackText(const MoveChoice& choice) {
    std::string tracks;
    for (const std::int32_t track : choice.tracks) {
        tracks += (tracks.empty() ? "トラック " : "、") + std::to_string(track);
    }
    std::string kinds;
    for (const EventKind kind : choice.kinds) {
        kinds += (kinds.empty() ? "" : "、") + std::string(KindWords(kind));
    }
    // Names whichever list has entries, and joins them when both do: track 3 with the pedal kind
    // gives "トラック 3 のペダル".
    const std::string what = tracks.empty()  ? kinds
                             : kinds.empty() ? tracks
                                             : tracks + " の" + kinds;
    return "分解能を決めているものだけ（" + what + "）";
}

namespace {

std::string_view VerdictWords(MusicVerdict verdict) {
    switch (verdict) {
    case MusicVerdict::Quantised:
        return "クオンタイズ済み";
    case MusicVerdict::NearlyQuantised:
        return "ほぼクオンタイズ済み";
    case MusicVerdict::PlayedIn:
        // Leaves the switch for the return below it, so a value outside the enumerators also gets
        // words instead of running off the end.
        break;
    }
    return "手弾き";
}

} // namespace

std::vector<std::string> TrackLines(const std::vector<TrackResolution>& tracks,
                                    const FileKinds& kinds) {
    std::vector<std::string> lines;
    for (const TrackResolution& track : tracks) {
        // Tested before a line is added, so it holds only when a further track is waiting and the
        // subtraction gives at least 1. With 200 tracks all are listed and no closing line
        // follows; with 201 the last line reads "ほか 1 トラック".
        if (lines.size() == kTracksShown) {
            lines.push_back("ほか " + std::to_string(tracks.size() - kTracksShown) + " トラック");
            break;
        }
        std::string line = "トラック " + std::to_string(track.track);
        if (const auto name = ReadableTrackName(track.name)) {
            line += "（" + *name + "）";
        }
        line += "：分解能 " + std::to_string(track.optimal) + "、ノート " +
                std::to_string(track.notes.count);
        // A zero means there is no note resolution to show, and the part is left out.
        if (track.notes.optimal != 0) {
            line += "、ノートの分解能 " + std::to_string(track.notes.optimal);
        }
        if (track.music) {
            line += "、" + std::string(VerdictWords(track.music->verdict)) + "（グリッド " +
                    std::to_string(track.music->grid);
            if (track.music->verdict == MusicVerdict::NearlyQuantised) {
                line += "、外れ " + std::to_string(track.music->stray);
            }
            line += "）";
        }
        std::string held;
        // heldBackBy covers the whole file, so it is searched for each track by number; matches
        // keep their order there.
        for (const TrackKind& kind : kinds.heldBackBy) {
            if (kind.track == track.track) {
                held += std::string(held.empty() ? "" : "、") + std::string(KindWords(kind.kind)) +
                        " " + std::to_string(kind.events);
            }
        }
        if (!held.empty()) {
            line += "、分解能を決めているもの：" + held;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string RecommendationText(const GridRow& row) {
    const std::string mark = "推奨 " + std::to_string(row.resolution) + "：";
    // The cases exclude each other in this order: an exact row first, then one that moves note
    // starts, then one that moves other events only. The last wording relies on starts being 0 by
    // then.
    if (row.Exact()) {
        return mark + "これより粗い分解能はどれも許容するずれを超える";
    }
    const std::int64_t starts = row.offGridByKind[IndexOf(EventKind::NoteStart)];
    const std::int64_t ends = row.offGridByKind[IndexOf(EventKind::NoteEnd)];
    if (starts != 0) {
        return mark + "動くノートの開始がいちばん少ない（" + std::to_string(starts) + " 個）";
    }
    std::string moved;
    for (const EventKind kind : kAllEventKinds) {
        if (const std::int64_t count = row.offGridByKind[IndexOf(kind)]; count != 0) {
            moved += std::string(moved.empty() ? "" : "、") + std::string(KindWords(kind)) + " " +
                     std::to_string(count) + " 個";
        }
    }
    // Ends alone decide between "no note moves" and "no note start moves". With 16 ends moved it
    // says the starts stay and lists the 16; with 0 ends and 92 pedal events it says notes stay
    // and only the pedals move.
    return mark + (ends == 0 ? "ノートは動かない（" + moved + "だけが動く）"
                             : "ノートの開始は動かない（" + moved + "が動く）");
}

std::string MovesSavedText(std::string_view name, std::size_t rows) {
    return "一覧を " + std::string(name) + " に保存しました（" + std::to_string(rows) + " 行）";
}

} // namespace quorvel::window
