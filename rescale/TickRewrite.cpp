#include "TickRewrite.h"

#include "ExactPlacer.h"
#include "StrictReader.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace quorvel {

namespace {

constexpr std::size_t kDivisionOffset = 12;
constexpr std::size_t kHeaderSize = 14;
constexpr std::int64_t kLargestQuantity = 0x0FFFFFFF;

void AppendQuantity(FileImage& out, std::uint32_t value) {
    std::array<std::uint8_t, 4> groups{};
    std::size_t count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

void AppendBytes(FileImage& out, std::span<const std::uint8_t> file, std::size_t from,
                 std::size_t to) {
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
               file.begin() + static_cast<std::ptrdiff_t>(to));
}

bool SameBytes(std::span<const std::uint8_t> a, std::size_t aFrom, std::size_t aTo,
               std::span<const std::uint8_t> b, std::size_t bFrom, std::size_t bTo) {
    return aTo - aFrom == bTo - bFrom && std::equal(a.begin() + static_cast<std::ptrdiff_t>(aFrom),
                                                    a.begin() + static_cast<std::ptrdiff_t>(aTo),
                                                    b.begin() + static_cast<std::ptrdiff_t>(bFrom));
}

RescaleRefusal Refusal(RescaleRefusalKind kind, std::int32_t track, std::int64_t tick,
                       std::int32_t resolution) {
    RescaleRefusal refusal;
    refusal.kind = kind;
    refusal.track = track;
    refusal.tick = tick;
    refusal.resolution = resolution;
    return refusal;
}

} // namespace

std::variant<TempoMap, RescaleRefusal> ReadTempoMap(std::span<const std::uint8_t> file) {
    StrictReader reader(file);
    std::optional<TempoMap> tempos;
    for (;;) {
        switch (reader.Next()) {
        case StrictReader::Step::TrackStart:
            if (!tempos) {
                tempos.emplace(reader.Header().format == 2);
            }
            break;
        case StrictReader::Step::Event:
            if (reader.Event().setsTempo) {
                tempos->Add(reader.Chunk().track, reader.Event().tick, reader.Event().tempo);
            }
            break;
        case StrictReader::Step::TrackEnd:
            break;
        case StrictReader::Step::FileEnd:
            return tempos ? std::move(*tempos) : TempoMap();
        case StrictReader::Step::Refused:
            return reader.Refusal();
        }
    }
}

namespace {

// Answers for a placer that found the resolution not exact after all.
struct NotExact {};

template <class Placer, class MakePlacer>
std::variant<Rewritten, RescaleRefusal, NotExact> RewriteWith(std::span<const std::uint8_t> file,
                                                              std::int32_t resolution, bool write,
                                                              MakePlacer makePlacer) {
    StrictReader reader(file);
    Rewritten result;
    FileImage& out = result.image;
    std::optional<Placer> planner;
    // At the file's own division the bytes are copied whole instead.
    bool rewrite = false;
    std::size_t lengthField = 0;
    std::int64_t previous = 0;
    for (;;) {
        const StrictReader::Step step = reader.Next();
        if (step == StrictReader::Step::Refused) {
            return reader.Refusal();
        }
        if (!planner) {
            // The header was read by the first step.
            const std::int32_t division = reader.Header().division;
            planner.emplace(makePlacer(division));
            rewrite = write && resolution != division;
            if (rewrite) {
                // Room for the input; a finer resolution may grow it further.
                out.reserve(file.size());
                AppendBytes(out, file, 0, kHeaderSize);
                out[kDivisionOffset] = static_cast<std::uint8_t>(resolution >> 8);
                out[kDivisionOffset + 1] = static_cast<std::uint8_t>(resolution);
            }
        }
        const StrictChunk& chunk = reader.Chunk();
        switch (step) {
        case StrictReader::Step::TrackStart:
            planner->StartTrack(chunk.track);
            previous = 0;
            ++result.tracks;
            if (rewrite) {
                AppendBytes(out, file, chunk.headerOffset, chunk.dataStart);
                lengthField = out.size() - 4;
            }
            break;
        case StrictReader::Step::Event: {
            const StrictEvent& event = reader.Event();
            const std::optional<std::int64_t> placed = planner->Place(event);
            if (!placed) {
                if constexpr (std::is_same_v<Placer, ExactPlacer>) {
                    return NotExact{};
                } else {
                    return Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, event.tick,
                                   resolution);
                }
            }
            const std::int64_t delta = *placed - previous;
            if (delta > kLargestQuantity) {
                return Refusal(RescaleRefusalKind::DeltaTooLarge, chunk.track, event.tick,
                               resolution);
            }
            previous = *placed;
            if (rewrite) {
                AppendQuantity(out, static_cast<std::uint32_t>(delta));
                AppendBytes(out, file, event.eventOffset, event.end);
            }
            break;
        }
        case StrictReader::Step::TrackEnd:
            if (rewrite) {
                AppendBytes(out, file, reader.TailStart(), chunk.dataEnd);
                const std::size_t length = out.size() - lengthField - 4;
                if (length > 0xFFFFFFFFu) {
                    return Refusal(RescaleRefusalKind::TrackTooLong, chunk.track, 0, resolution);
                }
                for (int shift = 24; shift >= 0; shift -= 8) {
                    out[lengthField++] = static_cast<std::uint8_t>(length >> shift);
                }
            }
            break;
        case StrictReader::Step::FileEnd:
            if (rewrite) {
                AppendBytes(out, file, reader.TailStart(), file.size());
            } else if (write) {
                out.assign(file.begin(), file.end());
            }
            result.cost = planner->Cost();
            return result;
        case StrictReader::Step::Refused:
            break;
        }
    }
}

} // namespace

std::variant<Rewritten, RescaleRefusal> RewriteAtResolution(std::span<const std::uint8_t> file,
                                                            std::int32_t resolution,
                                                            const TempoMap& tempos, bool write,
                                                            bool exact) {
    if (exact) {
        auto rewritten =
            RewriteWith<ExactPlacer>(file, resolution, write, [resolution](std::int32_t division) {
                return ExactPlacer(division, resolution);
            });
        if (auto* done = std::get_if<Rewritten>(&rewritten)) {
            done->scaledExactly = true;
            return std::move(*done);
        }
        if (auto* refusal = std::get_if<RescaleRefusal>(&rewritten)) {
            return std::move(*refusal);
        }
    }
    auto rewritten = RewriteWith<TickPlanner>(file, resolution, write, [&](std::int32_t division) {
        return TickPlanner(division, resolution, tempos);
    });
    if (auto* done = std::get_if<Rewritten>(&rewritten)) {
        return std::move(*done);
    }
    return std::move(std::get<RescaleRefusal>(rewritten));
}

namespace {

template <class Placer, class MakePlacer>
std::optional<RescaleRefusal> VerifyWith(std::span<const std::uint8_t> input,
                                         std::span<const std::uint8_t> written,
                                         std::int32_t resolution, MakePlacer makePlacer) {
    RescaleRefusal differs;
    differs.kind = RescaleRefusalKind::WrittenFileDiffers;
    differs.resolution = resolution;
    if (written.size() < kHeaderSize ||
        !SameBytes(input, 0, kDivisionOffset, written, 0, kDivisionOffset) ||
        ((std::int32_t{written[kDivisionOffset]} << 8) | written[kDivisionOffset + 1]) !=
            resolution) {
        return differs;
    }
    StrictReader planned(input);
    StrictReader found(written);
    std::optional<Placer> planner;
    for (;;) {
        const StrictReader::Step step = planned.Next();
        const StrictReader::Step foundStep = found.Next();
        if (step == StrictReader::Step::Refused) {
            return planned.Refusal();
        }
        if (foundStep != step) {
            differs.offset = static_cast<std::int64_t>(found.Event().eventOffset);
            return differs;
        }
        if (!planner) {
            planner.emplace(makePlacer(planned.Header().division));
        }
        switch (step) {
        case StrictReader::Step::TrackStart:
            planner->StartTrack(planned.Chunk().track);
            break;
        case StrictReader::Step::Event: {
            const StrictEvent& a = planned.Event();
            const StrictEvent& b = found.Event();
            const std::optional<std::int64_t> tick = planner->Place(a);
            if (!tick || *tick != b.tick ||
                !SameBytes(input, a.eventOffset, a.end, written, b.eventOffset, b.end)) {
                differs.track = planned.Chunk().track;
                differs.offset = static_cast<std::int64_t>(b.deltaOffset);
                return differs;
            }
            break;
        }
        case StrictReader::Step::TrackEnd:
            if (!SameBytes(input, planned.TailStart(), planned.Chunk().dataEnd, written,
                           found.TailStart(), found.Chunk().dataEnd)) {
                differs.track = planned.Chunk().track;
                differs.offset = static_cast<std::int64_t>(found.TailStart());
                return differs;
            }
            break;
        case StrictReader::Step::FileEnd:
            if (!SameBytes(input, planned.TailStart(), input.size(), written, found.TailStart(),
                           written.size())) {
                differs.offset = static_cast<std::int64_t>(found.TailStart());
                return differs;
            }
            return std::nullopt;
        case StrictReader::Step::Refused:
            break;
        }
    }
}

} // namespace

std::optional<RescaleRefusal> VerifyRewritten(std::span<const std::uint8_t> input,
                                              std::span<const std::uint8_t> written,
                                              std::int32_t resolution, const TempoMap& tempos,
                                              bool exact) {
    if (exact) {
        return VerifyWith<ExactPlacer>(input, written, resolution, [resolution](std::int32_t d) {
            return ExactPlacer(d, resolution);
        });
    }
    return VerifyWith<TickPlanner>(input, written, resolution, [&](std::int32_t d) {
        return TickPlanner(d, resolution, tempos);
    });
}

} // namespace quorvel
