#include "ShortNotes.h"

#include "Rounding.h"
#include "TempoMap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quorvel {

namespace {

constexpr std::size_t kKeys = 16 * 128; // channels × keys

// The rescale's rounding, for x below a few divisions.
std::int64_t Nearest(std::int64_t x, std::int32_t resolution, std::int32_t division) {
    return NearestTick(x, resolution, division);
}

// The distance in ticks of the division from x's exact place at resolution
// to the tick after its nearest, where a note off put later lands.
double ErrorOneTickLater(std::int64_t x, std::int32_t resolution, std::int32_t division) {
    const std::int64_t later = Nearest(x, resolution, division) + 1;
    return static_cast<double>(later * division - x * resolution) / resolution;
}

} // namespace

std::size_t ShortNotes::KindKeyHash::operator()(const KindKey& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.onResidue);
    h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(k.length);
    h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(k.gap);
    h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(k.next);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void ShortNotes::Figures::Add(std::uint32_t tempo) {
    ++count;
    slowestTempo = std::max(slowestTempo, tempo);
}

void ShortNotes::Figures::AddPlace(const TempoPlace& place) {
    if (places.empty() || places.back() != place) {
        places.push_back(place);
    }
}

void ShortNotes::AddPlace(std::int32_t kind, bool end, std::int64_t tick) {
    const auto changes = tempos_->Changes();
    if (changes.empty() && !tempoMapGrows_) {
        FiguresOf(kind, end).AddPlace({});
        return;
    }
    // Looked up as it settles: the walk builds the map as it goes, and a
    // change may have joined it since the event, or may join it later.
    const std::int32_t sequence = tempos_->SequenceOfTrack(track_);
    const auto next =
        changes.begin() + static_cast<std::ptrdiff_t>(tempos_->PlaceAfter(track_, tick));
    TempoPlace place;
    if (next != changes.begin() && tempos_->SequenceOf(*std::prev(next)) == sequence) {
        place.segment = static_cast<std::int32_t>(std::prev(next) - changes.begin());
    }
    if (next != changes.end() && tempos_->SequenceOf(*next) == sequence) {
        place.next = static_cast<std::int32_t>(next - changes.begin());
        const std::int64_t distance = next->tick - tick;
        place.distance = distance < division_ ? static_cast<std::int32_t>(distance) : -1;
    } else if (tempoMapGrows_) {
        unplaced_.push_back({kind, end, tick, place});
        return;
    }
    FiguresOf(kind, end).AddPlace(place);
}

void ShortNotes::TempoChangeAdded(std::int64_t tick, std::int32_t index) {
    // Changes join in tick order (else the map is stale, and a second walk
    // counts again): this one is the next change of every event waiting.
    for (std::size_t i = unplacedHead_; i < unplaced_.size(); ++i) {
        Unplaced& waiting = unplaced_[i];
        const std::int64_t distance = tick - waiting.tick;
        waiting.place.next = index;
        waiting.place.distance = distance < division_ ? static_cast<std::int32_t>(distance) : -1;
        FiguresOf(waiting.kind, waiting.end).AddPlace(waiting.place);
    }
    unplaced_.clear();
    unplacedHead_ = 0;
}

void ShortNotes::PlaceOlderThan(std::int64_t tick) {
    while (unplacedHead_ < unplaced_.size() && unplaced_[unplacedHead_].tick <= tick - division_) {
        const Unplaced& waiting = unplaced_[unplacedHead_++];
        FiguresOf(waiting.kind, waiting.end).AddPlace(waiting.place);
    }
    if (unplacedHead_ == unplaced_.size()) {
        unplaced_.clear();
        unplacedHead_ = 0;
    } else if (unplacedHead_ > 4096 && unplacedHead_ * 2 > unplaced_.size()) {
        unplaced_.erase(unplaced_.begin(),
                        unplaced_.begin() + static_cast<std::ptrdiff_t>(unplacedHead_));
        unplacedHead_ = 0;
    }
}

void ShortNotes::AddSegments(std::vector<std::int32_t>& segments) const {
    for (const Kind& kind : kinds_) {
        for (const TempoPlace& place : kind.figures.places) {
            segments.push_back(place.segment);
        }
    }
    for (const EndKind& end : endKinds_) {
        for (const TempoPlace& place : end.figures.places) {
            segments.push_back(place.segment);
        }
    }
}

void ShortNotes::Finish() {
    // No change joins the map after the walk: what settles now has none to
    // wait for.
    tempoMapGrows_ = false;
    SettleAll();
    PlaceOlderThan(std::numeric_limits<std::int64_t>::max());
}

void ShortNotes::Start(std::int32_t division, const TempoMap& tempos, bool tempoMapGrows) {
    *this = ShortNotes{};
    tempos_ = &tempos;
    tempoMapGrows_ = tempoMapGrows;
    division_ = division;
    slots_.assign(division > 0 ? kKeys : 0, 0);
}

void ShortNotes::StartTrack(std::int32_t track) {
    SettleAll();
    for (const std::uint16_t used : keysUsed_) {
        keys_[used] = KeyState{};
    }
    keysUsed_.clear();
    recent_.clear();
    recentHead_ = 0;
    recentBase_ = 0;
    track_ = track;
}

void ShortNotes::ShortNoteOff(KeyState& state, std::int64_t tick, std::int64_t length,
                              std::uint32_t tempo) {
    if (unplacedHead_ < unplaced_.size() && unplaced_[unplacedHead_].tick <= tick - division_) {
        PlaceOlderThan(tick);
    }
    const std::int64_t onTick = tick - length;
    state.chain.push_back({tick, static_cast<std::int32_t>(onTick % division_),
                           static_cast<std::int32_t>(length), 0, tempo});
    state.chainRecent.push_back(recentBase_ + recent_.size());
    recent_.push_back({tick, kUnsettled});
    // The front is dropped once settled and a division old: an End of Track
    // looks back no further. In bulk, so that each costs a constant.
    while (recentHead_ < recent_.size() && recent_[recentHead_].kind != kUnsettled &&
           recent_[recentHead_].tick <= tick - division_) {
        ++recentHead_;
    }
    if (recentHead_ > 4096 && recentHead_ * 2 > recent_.size()) {
        recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(recentHead_));
        recentBase_ += recentHead_;
        recentHead_ = 0;
    }
}

void ShortNotes::Used(std::size_t index) {
    keys_[index].used = true;
    keysUsed_.push_back(static_cast<std::uint16_t>(index));
}

void ShortNotes::KeyState::Compact() {
    ons.erase(ons.begin(), ons.begin() + static_cast<std::ptrdiff_t>(onsHead));
    onsHead = 0;
}

std::int32_t ShortNotes::KindOf(const KindKey& key, const Pending& off) {
    const auto [id, added] = kindIds_.FindOrAdd(key, static_cast<std::int32_t>(kinds_.size()));
    if (added) {
        kinds_.push_back({key, {}});
    }
    kinds_[static_cast<std::size_t>(id)].figures.Add(off.tempo);
    AddPlace(id, false, off.tick);
    return id;
}

// The chain's last note off is followed by `last` (kNone or kNever); each
// one before it by the one after it. Settled from the end, so that a kind's
// next kind is always known, and comes first in kinds_.
void ShortNotes::Settle(KeyState& key, std::int32_t last) {
    std::int32_t next = last;
    for (std::size_t i = key.chain.size(); i-- > 0;) {
        const Pending& off = key.chain[i];
        const KindKey kindKey{off.onResidue, off.length, next == kNone ? 0 : off.gap, next};
        next = KindOf(kindKey, off);
        recent_[key.chainRecent[i] - recentBase_].kind = next;
    }
    key.chain.clear();
    key.chainRecent.clear();
}

void ShortNotes::SettleAll() {
    for (const std::uint16_t used : keysUsed_) {
        if (!keys_[used].chain.empty()) {
            Settle(keys_[used], kNone);
        }
    }
}

void ShortNotes::EndOfTrack(std::int64_t tick, std::uint32_t tempo) {
    SettleAll();
    const std::optional<std::int64_t> endOfTrack = tick;
    std::vector<std::pair<std::int32_t, std::int32_t>> before;
    for (std::size_t i = recent_.size(); i-- > recentHead_;) {
        const std::int64_t distance = *endOfTrack - recent_[i].tick;
        if (distance >= division_) {
            break;
        }
        before.emplace_back(recent_[i].kind, static_cast<std::int32_t>(distance));
    }
    if (before.empty()) {
        return;
    }
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    const auto residue = static_cast<std::int32_t>(*endOfTrack % division_);
    const auto [found, added] = endKindIds_.try_emplace(
        std::pair(residue, before), static_cast<std::int32_t>(endKinds_.size()));
    if (added) {
        endKinds_.push_back({residue, std::move(before), {}});
    }
    endKinds_[static_cast<std::size_t>(found->second)].figures.Add(tempo);
    AddPlace(found->second, true, tick);
}

NoteLengthCosts ShortNotes::CostsAt(std::int32_t resolution, const SegmentShifts& shifts) const {
    NoteLengthCosts costs;
    if (division_ <= 0 || resolution >= division_ || kinds_.empty()) {
        return costs;
    }
    const std::int32_t d = division_;
    const auto nearest = [&](std::int64_t x) { return Nearest(x, resolution, d); };
    // For each kind: put later (lengthened, or kept short), and whether a
    // later note event of the key that stays lands on its tick.
    // Whether each kind is put a tick later and stays there: a note off kept
    // short is not, and neither is any note event that is not a kind.
    std::vector<std::uint8_t> stays(kinds_.size());
    const auto note = [&](const Figures& figures, std::int64_t x, double error, bool end) {
        costs.maxError = std::max(costs.maxError, error);
        if (shifts.Drifts()) {
            // Put a tick later, the tempo changes' moves added to its own;
            // past a change that rounds to its nearest tick, that tick plays
            // at the tempo holding there.
            for (const TempoPlace& place : figures.places) {
                const bool landsWithIt =
                    place.distance >= 0 && nearest(x + place.distance) == nearest(x);
                const double shift = shifts.LaterMicroseconds(place, error, landsWithIt) / 1000.0;
                costs.maxErrorMs = std::max(costs.maxErrorMs, shift < 0 ? -shift : shift);
            }
        } else {
            costs.maxErrorMs =
                std::max(costs.maxErrorMs, TempoMap::Milliseconds(error, d, figures.slowestTempo));
        }
        if (x * resolution % d == 0) {
            costs.movedOffGrid += figures.count;
            costs.endsMovedOffGrid += end ? figures.count : 0;
        }
    };
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        const KindKey& key = kinds_[i].key;
        const std::int64_t off = std::int64_t{key.onResidue} + key.length;
        const std::int64_t tick = nearest(off);
        if (nearest(key.onResidue) != tick) {
            continue;
        }
        // Kept short when the next note event of its key lands on its tick
        // and is not put later itself; when that one is, it stands in for it.
        const bool keptShort = key.next != kNone && nearest(off + key.gap) == tick &&
                               (key.next == kNever || !stays[static_cast<std::size_t>(key.next)]);
        const Figures& figures = kinds_[i].figures;
        if (keptShort) {
            costs.notesKeptShort += figures.count;
            continue;
        }
        stays[i] = 1;
        costs.notesLengthened += figures.count;
        note(figures, off, ErrorOneTickLater(off, resolution, d), false);
    }
    for (const EndKind& end : endKinds_) {
        const bool pushed = std::any_of(end.before.begin(), end.before.end(), [&](const auto& b) {
            const auto kind = static_cast<std::size_t>(b.first);
            const KindKey& key = kinds_[kind].key;
            const std::int64_t off = std::int64_t{key.onResidue} + key.length;
            return stays[kind] && nearest(off + b.second) == nearest(off);
        });
        if (pushed) {
            costs.eventsPushed += end.figures.count;
            const std::int64_t residue = end.residue;
            note(end.figures, residue, ErrorOneTickLater(residue, resolution, d), true);
        }
    }
    return costs;
}

} // namespace quorvel
