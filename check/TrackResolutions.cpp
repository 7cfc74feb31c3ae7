#include "TrackResolutions.h"

#include "CountedEvents.h"
#include "SmfLayout.h"
#include "Timing.h"
#include "TrackWalk.h"

#include <cstddef>
#include <numeric>
#include <optional>

namespace quorvel {

namespace {

constexpr std::uint8_t kTrackNameType = 0x03;
constexpr std::int32_t kSequencesFormat = 2; // each track a song of its own

// The text of a Sequence/Track Name event as the walk read it, when its
// data lies whole inside the image.
std::optional<std::string> TrackNameOf(std::span<const std::uint8_t> image,
                                       const WalkedEvent& event) {
    if (event.status != smf::kMetaStatus || event.type != kTrackNameType) {
        return std::nullopt;
    }
    const auto data = WholeData(image, static_cast<std::size_t>(event.dataOffset), event.length);
    if (!data) {
        return std::nullopt;
    }
    return std::string(data->begin(), data->end());
}

// A channel message's data byte at, where the image holds it: the walk
// stepped over the event without reading its data.
std::optional<std::uint8_t> DataByte(std::span<const std::uint8_t> image, std::int32_t at) {
    if (at < 0 || static_cast<std::size_t>(at) >= image.size()) {
        return std::nullopt;
    }
    return image[static_cast<std::size_t>(at)];
}

// gcd(divisor, tick), the tick brought below the division first so that it
// fits the divisor's width.
std::int32_t WithTick(std::int32_t divisor, std::int32_t division, std::int64_t tick) {
    return GetGCD(divisor, static_cast<std::int32_t>(tick % division));
}

std::int32_t OptimalOf(std::int32_t division, std::int32_t divisor) {
    return divisor == 0 ? 0 : division / divisor;
}

// For each of divisors, the gcd of the division and all the others, from
// the gcds before it and after it: each one left out costs no pass of its
// own.
std::vector<std::int32_t> DivisorsWithoutEach(const std::vector<std::int32_t>& divisors,
                                              std::int32_t division) {
    const std::size_t count = divisors.size();
    std::vector<std::int32_t> before(count + 1, division);
    std::vector<std::int32_t> after(count + 1, division);
    for (std::size_t i = 0; i < count; ++i) {
        before[i + 1] = GetGCD(before[i], divisors[i]);
        after[count - i - 1] = GetGCD(after[count - i], divisors[count - i - 1]);
    }
    std::vector<std::int32_t> without(count);
    for (std::size_t i = 0; i < count; ++i) {
        without[i] = GetGCD(before[i], after[i + 1]);
    }
    return without;
}

void Finish(KindResolution& kind, std::int32_t division) {
    kind.optimal = kind.events == 0 ? 0 : OptimalOf(division, kind.divisor);
}

// What the notes need, from the kinds of note start and note end.
NoteResolution NotesOf(const std::array<KindResolution, kEventKinds>& kinds,
                       std::int32_t division) {
    const KindResolution& starts = kinds[IndexOf(EventKind::NoteStart)];
    const KindResolution& ends = kinds[IndexOf(EventKind::NoteEnd)];
    NoteResolution notes;
    notes.count = starts.events;
    if (starts.events + ends.events == 0) {
        return notes;
    }
    notes.startsOptimal = starts.optimal;
    notes.optimal = OptimalOf(division, GetGCD(starts.events == 0 ? division : starts.divisor,
                                               ends.events == 0 ? division : ends.divisor));
    return notes;
}

} // namespace

void TrackResolutions::OnCalculationStart(std::span<const std::uint8_t> image,
                                          std::int32_t division) {
    image_ = image;
    division_ = division;
    tracks_.clear();
    file_ = {};
    starts_.clear();
    const bool perTrack = image.size() >= smf::kFormatOffset + 2 &&
                          smf::BigEndian16(image, smf::kFormatOffset) == kSequencesFormat;
    tempos_ = TempoMap(perTrack);
    meters_ = MeterMap(perTrack);
}

void TrackResolutions::OnTrackStart(const TrackChunk& /*chunk*/) {
    TrackResolution track;
    track.track = static_cast<std::int32_t>(tracks_.size()) + 1;
    track.divisor = division_;
    for (KindResolution& kind : track.kinds) {
        kind.divisor = division_;
    }
    tracks_.push_back(std::move(track));
    if (musicToleranceMs_) {
        starts_.emplace_back();
    }
    named_ = false;
}

void TrackResolutions::OnEvent(const WalkedEvent& event) {
    TrackResolution& track = tracks_.back();
    ++track.events;
    if (track.divisor == 0 || event.delta % track.divisor != 0) {
        track.divisor = GetGCD(track.divisor, event.delta);
    }
    const bool channel = event.status < 0xF0;
    const EventKind kind = KindOf(event.status, event.type,
                                  channel ? DataByte(image_, event.dataOffset) : std::nullopt,
                                  channel ? DataByte(image_, event.dataOffset + 1) : std::nullopt);
    KindResolution& ofKind = track.kinds[IndexOf(kind)];
    ++ofKind.events;
    if (division_ > 0) {
        ofKind.divisor = WithTick(ofKind.divisor, division_, event.tick);
    }
    if (musicToleranceMs_) {
        if (kind == EventKind::NoteStart) {
            starts_.back().push_back(event.tick);
        } else if (kind == EventKind::TempoMeter) {
            if (const auto data =
                    WholeData(image_, static_cast<std::size_t>(event.dataOffset), event.length)) {
                if (const auto tempo = SetTempoOf(event.type, *data)) {
                    tempos_.Add(track.track, event.tick, *tempo);
                } else if (const auto meter = TimeSignatureOf(event.type, *data)) {
                    meters_.Add(track.track, event.tick, meter->first, meter->second);
                }
            }
        }
    }
    if (!named_) {
        if (auto name = TrackNameOf(image_, event)) {
            track.name = std::move(*name);
            named_ = true;
        }
    }
}

void TrackResolutions::OnCalculationComplete() {
    const std::size_t count = tracks_.size();
    std::vector<std::int32_t> divisors;
    std::int32_t whole = division_;
    for (const TrackResolution& track : tracks_) {
        divisors.push_back(track.divisor);
        whole = GetGCD(whole, track.divisor);
    }
    // The divisor of every track but one.
    const std::vector<std::int32_t> others = DivisorsWithoutEach(divisors, division_);
    for (std::size_t k = 0; k < kEventKinds; ++k) {
        file_.kinds[k].divisor = division_;
    }
    for (std::size_t i = 0; i < count; ++i) {
        TrackResolution& track = tracks_[i];
        track.optimal = OptimalOf(division_, track.divisor);
        track.holdsBack = whole != 0 && others[i] != whole;
        for (std::size_t k = 0; k < kEventKinds; ++k) {
            Finish(track.kinds[k], division_);
            file_.kinds[k].events += track.kinds[k].events;
            if (track.kinds[k].events != 0) {
                file_.kinds[k].divisor = GetGCD(file_.kinds[k].divisor, track.kinds[k].divisor);
            }
        }
        track.notes = NotesOf(track.kinds, division_);
    }
    for (KindResolution& kind : file_.kinds) {
        Finish(kind, division_);
    }
    file_.notes = NotesOf(file_.kinds, division_);
    if (division_ > 0) {
        FindWhatHoldsBack();
    }
    if (musicToleranceMs_ && CountsQuarterNotes(division_)) {
        JudgeMusic();
    }
}

void TrackResolutions::FindWhatHoldsBack() {
    struct Part {
        TrackKind kind;
        std::int32_t divisor;
        std::int32_t optimal;
    };
    std::vector<Part> parts;
    std::int32_t whole = division_;
    for (const TrackResolution& track : tracks_) {
        for (const EventKind kind : kAllEventKinds) {
            const KindResolution& of = track.kinds[IndexOf(kind)];
            if (of.events != 0) {
                parts.push_back({{track.track, kind, of.events}, of.divisor, of.optimal});
                whole = GetGCD(whole, of.divisor);
            }
        }
    }
    const std::int32_t optimal = OptimalOf(division_, whole);
    if (optimal <= 1) {
        return;
    }
    // The file's divisor without some of the parts.
    const auto without = [&](const auto& leftOut) {
        std::int32_t divisor = division_;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!leftOut(i)) {
                divisor = GetGCD(divisor, parts[i].divisor);
            }
        }
        return divisor;
    };
    std::vector<bool> holding(parts.size(), false);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        holding[i] = parts[i].optimal == optimal;
    }
    if (without([&](std::size_t i) { return holding[i]; }) == whole) {
        // No kind needs the whole resolution alone where the rest need less:
        // those without which, one at a time, the file would need less.
        std::vector<std::int32_t> divisors;
        for (const Part& part : parts) {
            divisors.push_back(part.divisor);
        }
        const std::vector<std::int32_t> others = DivisorsWithoutEach(divisors, division_);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            holding[i] = others[i] != whole;
        }
    }
    std::int32_t rest = without([&](std::size_t i) { return holding[i]; });
    if (rest == whole) {
        // Nor one at a time: a track's kinds together, then, where the track
        // holds the file back (a note start a tick late, and its end); but
        // no more of them than the file needs named: each put back where
        // the file without the others still needs less (a track's notes on
        // a grid of 4 do not hold it at 20 beside their ends that do).
        for (std::size_t i = 0; i < parts.size(); ++i) {
            holding[i] = tracks_[static_cast<std::size_t>(parts[i].kind.track - 1)].holdsBack &&
                         parts[i].optimal != 1;
        }
        rest = without([&](std::size_t i) { return holding[i]; });
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (holding[i] && GetGCD(rest, parts[i].divisor) != whole) {
                holding[i] = false;
                rest = GetGCD(rest, parts[i].divisor);
            }
        }
    }
    if (rest == whole) {
        return;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (holding[i]) {
            file_.heldBackBy.push_back(parts[i].kind);
        }
    }
    file_.optimalWithout = OptimalOf(division_, rest);
}

void TrackResolutions::JudgeMusic() {
    tempos_.Order();
    meters_.Order(division_);
    for (std::size_t i = 0; i < tracks_.size() && i < starts_.size(); ++i) {
        TrackResolution& track = tracks_[i];
        if (!starts_[i].empty()) {
            track.music = MusicOf(starts_[i], track.notes.startsOptimal, division_, track.track,
                                  tempos_, meters_, *musicToleranceMs_);
        }
    }
    starts_.clear();
}

} // namespace quorvel
