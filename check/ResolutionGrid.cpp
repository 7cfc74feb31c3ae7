#include "ResolutionGrid.h"

#include "CountedEvents.h"
#include "Rounding.h"
#include "TempoShift.h"

#include <algorithm>
#include <tuple>

namespace quorvel {

// Trial division finds the divisors, so division 4 gives 1, 2 and 4 before the common values join
// them. Targets outside 1 to 32767 are dropped silently. Sorting puts equal values side by side,
// which the removal of duplicates relies on: a target of 24 merges with the common 24.
std::vector<std::int32_t> ListedResolutions(std::int32_t division,
                                            std::span<const std::int32_t> targets) {
    std::vector<std::int32_t> listed;
    if (!CountsQuarterNotes(division)) {
        return listed;
    }
    for (std::int32_t resolution = 1; resolution <= division; ++resolution) {
        if (division % resolution == 0) {
            listed.push_back(resolution);
        }
    }
    listed.insert(listed.end(), kCommonResolutions.begin(), kCommonResolutions.end());
    for (const std::int32_t target : targets) {
        if (target >= 1 && target <= 0x7FFF) {
            listed.push_back(target);
        }
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
}

void ResolutionGrid::OnCalculationStart(std::span<const std::uint8_t> image,
                                        std::int32_t division) {
    // A division of SMPTE frames lists no rows: the rescale writes only
    // files that count quarter notes, and a row it would refuse is no row.
    division_ = CountsQuarterNotes(division) ? division : 0;
    division = division_;
    residues_.assign(static_cast<std::size_t>(division), {});
    track_ = 0;
    image_ = image;
    tempos_ = TempoMap(TempoPerTrack(image));
    meters_ = MeterMap(TempoPerTrack(image));
    reader_.reset();
    segment_ = -1;
    segmentResidues_.clear();
    tempoStale_ = false;
    lastTickOfEarlierTracks_ = -1;
    lastTick_ = 0;
    shortNotes_.Start(division, LookedUp(), presetTempos_ == nullptr);
}

void ResolutionGrid::OnTrackStart(const TrackChunk& /*chunk*/) {
    if (track_ > 0) {
        lastTickOfEarlierTracks_ = std::max(lastTickOfEarlierTracks_, lastTick_);
    }
    ++track_;
    residue_ = 0;
    lastTick_ = 0;
    tempoUntil_ = 0;
    segment_ = -1;
    reader_.emplace(LookedUp(), track_);
    shortNotes_.StartTrack(track_);
}

bool ResolutionGrid::NoteMetaEvent(std::uint8_t type, std::int32_t data, std::uint32_t length,
                                   std::int64_t tick) {
    const auto payload = WholeData(image_, static_cast<std::size_t>(data), length);
    if (!payload) {
        return false;
    }
    if (const auto meter = TimeSignatureOf(type, *payload)) {
        meters_.Add(track_, tick, meter->first, meter->second);
        return false;
    }
    if (presetTempos_ != nullptr) {
        return false;
    }
    const auto tempo = SetTempoOf(type, *payload);
    if (!tempo) {
        return false;
    }
    tempos_.Add(track_, tick, *tempo);
    if (tempos_.Ordered()) {
        shortNotes_.TempoChangeAdded(tick, static_cast<std::int32_t>(tempos_.Changes().size()) - 1);
    }
    tempoStale_ = tempoStale_ || (!tempos_.PerTrack() && tick <= lastTickOfEarlierTracks_);
    return true;
}

std::optional<std::int32_t> RecommendedResolution(std::span<const GridRow> rows,
                                                  double toleranceMs) {
    // Milliseconds are sums and quotients of whole numbers: a row at the
    // tolerance itself may come out a hair above it.
    if (std::any_of(rows.begin(), rows.end(), [](const GridRow& row) { return row.tempoZero; })) {
        return std::nullopt;
    }
    const auto within = [&](const GridRow& row) { return row.maxErrorMs <= toleranceMs + 1e-9; };
    // The first fit is the coarsest only because the rows ascend.
    const auto found = std::find_if(rows.begin(), rows.end(), within);
    return found == rows.end() ? std::nullopt : std::optional(found->resolution);
}

namespace {

// What keeping notes sounding adds to a row counted at the nearest ticks.
void AddNoteLengthCosts(GridRow& row, const NoteLengthCosts& costs) {
    row.offGrid += costs.movedOffGrid;
    row.offGridByKind[IndexOf(EventKind::NoteEnd)] += costs.movedOffGrid - costs.endsMovedOffGrid;
    row.offGridByKind[IndexOf(EventKind::EndOfTrack)] += costs.endsMovedOffGrid;
    row.notesLengthened = costs.notesLengthened;
    row.notesKeptShort = costs.notesKeptShort;
    row.eventsPushed = costs.eventsPushed;
    row.maxError = std::max(row.maxError, costs.maxError);
    row.maxErrorMs = std::max(row.maxErrorMs, costs.maxErrorMs);
}

} // namespace

std::vector<GridRow> ResolutionGrid::Rows() const { return Rows(ListedResolutions(division_, {})); }

std::vector<GridRow> ResolutionGrid::Rows(std::span<const std::int32_t> resolutions) const {
    std::vector<GridRow> rows;
    if (division_ <= 0) {
        return rows;
    }
    // A file's events fall on few residues; the rows look at those only.
    std::vector<std::int32_t> used;
    for (std::int32_t r = 0; r < division_; ++r) {
        if (residues_[static_cast<std::size_t>(r)].Events() != 0) {
            used.push_back(r);
        }
    }
    const std::int64_t division = division_;
    const bool tempoZero = LookedUp().HasTempo(0);
    std::int64_t events = 0;
    for (const std::int32_t r : used) {
        events += residues_[static_cast<std::size_t>(r)].Events();
    }
    // The changes the rows' offsets are needed at, marked (sorting a
    // million of them cost more than every row), and each residue by tempo
    // change with the change's place among them and its tempo. A residue met
    // at one change in several tracks comes once for each: fewer than the
    // events.
    const TempoMap& map = LookedUp();
    std::vector<std::uint8_t> marked(map.Changes().size(), 0);
    for (const auto& [segment, r] : segmentResidues_) {
        if (segment >= 0) {
            marked[static_cast<std::size_t>(segment)] = 1;
        }
    }
    std::vector<std::int32_t> needed;
    shortNotes_.AddSegments(needed);
    for (const std::int32_t segment : needed) {
        if (segment >= 0) {
            marked[static_cast<std::size_t>(segment)] = 1;
        }
    }
    needed.clear();
    std::vector<std::int32_t> places(marked.size(), -1);
    for (std::size_t k = 0; k < marked.size(); ++k) {
        if (marked[k] != 0) {
            places[k] = static_cast<std::int32_t>(needed.size());
            needed.push_back(static_cast<std::int32_t>(k));
        }
    }
    const TempoDrift drift(map, division_, std::move(needed));
    struct TimedResidue {
        std::int32_t index = -1; // among the needed changes; -1 before the first
        std::int32_t residue = 0;
        std::uint32_t tempo = TempoMap::kDefaultTempo;
    };
    std::vector<TimedResidue> timedResidues;
    timedResidues.reserve(segmentResidues_.size());
    for (const auto& [segment, r] : segmentResidues_) {
        timedResidues.push_back(
            segment < 0 ? TimedResidue{-1, r, TempoMap::kDefaultTempo}
                        : TimedResidue{places[static_cast<std::size_t>(segment)], r,
                                       map.Changes()[static_cast<std::size_t>(segment)].tempo});
    }
    std::vector<double> errors(static_cast<std::size_t>(division_), 0.0);
    SegmentShifts shifts;
    for (const std::int32_t resolution : resolutions) {
        GridRow row;
        row.resolution = resolution;
        row.events = events;
        for (const std::int32_t r : used) {
            const Residue& counts = residues_[static_cast<std::size_t>(r)];
            // The exact place is t × R ÷ D; its fraction of a tick is this ÷ D.
            const std::int64_t off = r * std::int64_t{resolution} % division;
            if (off == 0) {
                continue;
            }
            row.offGrid += counts.Events();
            row.offGridNotes += counts.byKind[IndexOf(EventKind::NoteStart)];
            for (std::size_t k = 0; k < kEventKinds; ++k) {
                row.offGridByKind[k] += counts.byKind[k];
            }
            const double error = static_cast<double>(std::min(off, division - off)) / resolution;
            row.maxError = std::max(row.maxError, error);
            row.maxErrorMs = std::max(
                row.maxErrorMs, TempoMap::Milliseconds(error, division_, counts.slowestTempo));
            if (!row.first || std::tie(counts.first.tick, counts.first.track) <
                                  std::tie(row.first->tick, row.first->track)) {
                row.first = counts.first;
            }
        }
        // Where the row moves tempo events, each event moves in time by its
        // own move and by what the changes before it moved.
        drift.At(resolution, shifts);
        if (shifts.Drifts()) {
            // Each residue's error, in ticks of the division: a file of a
            // million tempo changes has as many residues by change.
            for (const std::int32_t r : used) {
                errors[static_cast<std::size_t>(r)] =
                    static_cast<double>(NearestTick(r, resolution, division_) * division -
                                        r * std::int64_t{resolution}) /
                    resolution;
            }
            double largest = 0;
            for (const TimedResidue& timed : timedResidues) {
                const double error = errors[static_cast<std::size_t>(timed.residue)];
                if (error == 0) {
                    continue;
                }
                const double shift =
                    (timed.index >= 0 ? shifts.Offset(static_cast<std::size_t>(timed.index))
                                      : 0.0) +
                    error * timed.tempo / division_;
                largest = std::max(largest, shift < 0 ? -shift : shift);
            }
            row.maxErrorMs = std::max(largest, shifts.LargestTempoEventMicroseconds()) / 1000.0;
        }
        AddNoteLengthCosts(row, shortNotes_.CostsAt(resolution, shifts));
        // Only an event that moves has an error to tell in milliseconds.
        row.tempoZero = tempoZero && !row.Exact();
        rows.push_back(row);
    }
    return rows;
}

} // namespace quorvel
