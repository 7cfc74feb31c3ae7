#include "ResolutionGrid.h"

#include <algorithm>
#include <tuple>

namespace quorvel {

void ResolutionGrid::OnCalculationStart(std::span<const std::uint8_t> image,
                                        std::int32_t division) {
    division_ = division;
    residues_.assign(static_cast<std::size_t>(division), {});
    track_ = 0;
    image_ = image;
    tempos_ = presetTempos_ ? *presetTempos_ : TempoMap(TempoPerTrack(image));
    reader_.reset();
    tempoStale_ = false;
    lastTickOfEarlierTracks_ = -1;
    lastTick_ = 0;
}

void ResolutionGrid::OnTrackStart(const TrackChunk& /*chunk*/) {
    if (track_ > 0) {
        lastTickOfEarlierTracks_ = std::max(lastTickOfEarlierTracks_, lastTick_);
    }
    ++track_;
    residue_ = 0;
    lastTick_ = 0;
    tempoUntil_ = 0;
    reader_.emplace(tempos_, track_);
}

bool ResolutionGrid::NoteTempo(std::int32_t eventOffset, std::int64_t tick) {
    if (presetTempos_) {
        return false;
    }
    const auto tempo = SetTempoAt(image_, eventOffset);
    if (!tempo) {
        return false;
    }
    tempos_.Add(track_, tick, *tempo);
    tempoStale_ = tempoStale_ || (!tempos_.PerTrack() && tick <= lastTickOfEarlierTracks_);
    return true;
}

std::vector<GridRow> ResolutionGrid::Rows() const {
    // A file's events fall on few residues; the candidates look at those only.
    std::vector<std::int32_t> used;
    for (std::int32_t r = 0; r < division_; ++r) {
        if (residues_[static_cast<std::size_t>(r)].Events() != 0) {
            used.push_back(r);
        }
    }
    std::vector<GridRow> rows;
    for (std::int32_t resolution = 1; resolution <= division_; ++resolution) {
        if (division_ % resolution != 0) {
            continue;
        }
        const std::int32_t step = division_ / resolution;
        GridRow row;
        row.resolution = resolution;
        bool anyOff = false;
        for (const std::int32_t r : used) {
            const Residue& counts = residues_[static_cast<std::size_t>(r)];
            const std::int32_t off = r % step;
            if (off == 0) {
                continue;
            }
            row.offGrid += counts.Events();
            row.offGridNotes += counts.byKind[1];
            const std::int32_t error = std::min(off, step - off);
            row.maxError = std::max<std::int64_t>(row.maxError, error);
            row.maxErrorMs = std::max(
                row.maxErrorMs, TempoMap::Milliseconds(error, division_, counts.slowestTempo));
            if (!anyOff || std::tie(counts.first.track, counts.first.tick) <
                               std::tie(row.first->track, row.first->tick)) {
                row.first = counts.first;
            }
            anyOff = true;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace quorvel
