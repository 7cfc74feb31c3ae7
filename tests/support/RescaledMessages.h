#pragma once

#include "MidiBytes.h"
#include "StrictReader.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// What must hold of a file rounded to another resolution, for the tests and
// the fuzz target alike. Needs quorvel_rescale.
namespace quorvel::testing {

// Each event of a file: its track, its tick and its message, the status byte
// included whether or not the file leaned on running status.
struct Message {
    std::int32_t track = 0;
    std::int64_t tick = 0;
    Bytes bytes;
};

// A file's events read strictly; empty when it cannot be.
inline std::vector<Message> MessagesOf(const Bytes& file) {
    std::vector<Message> messages;
    StrictReader reader(file);
    if (!reader.ReadHeader()) {
        return messages;
    }
    reader.ForEachTrack([&] {
        const std::int32_t track = reader.Chunk().track;
        reader.ReadEvents([&](const StrictEvent& event) {
            Message message{track, event.tick, {event.status}};
            const std::size_t data = event.eventOffset + (file[event.eventOffset] >= 0x80 ? 1 : 0);
            message.bytes.insert(message.bytes.end(),
                                 file.begin() + static_cast<std::ptrdiff_t>(data),
                                 file.begin() + static_cast<std::ptrdiff_t>(event.end));
            messages.push_back(std::move(message));
            return true;
        });
        return true;
    });
    return messages;
}

// Each key's note ons and note offs of a track, in order: true for a note on.
inline std::map<std::tuple<std::int32_t, int, int>, std::vector<bool>>
KeyOrder(const std::vector<Message>& messages) {
    std::map<std::tuple<std::int32_t, int, int>, std::vector<bool>> order;
    for (const Message& m : messages) {
        const int kind = m.bytes[0] >> 4;
        if ((kind == 0x8 || kind == 0x9) && m.bytes.size() >= 3) {
            order[{m.track, m.bytes[0] & 0x0F, m.bytes[1]}].push_back(kind == 0x9 &&
                                                                      m.bytes[2] != 0);
        }
    }
    return order;
}

// Why output is not input rounded to resolution, or empty: the same messages
// in each track, each message's repeats in their order, and each key's note
// ons and note offs in theirs; ticks that never decrease in a track; each
// tick the nearest one to t × resolution ÷ division but for `moved` events
// (which the report owns up to), each of those later, and no event more
// than 1.5 ticks of resolution from its exact time.
inline std::string UnsoundRescale(const Bytes& input, const Bytes& output, std::int32_t resolution,
                                  std::int64_t moved) {
    const std::vector<Message> before = MessagesOf(input);
    const std::vector<Message> after = MessagesOf(output);
    if (before.size() != after.size()) {
        return "the number of events differs";
    }
    std::map<std::pair<std::int32_t, Bytes>, std::vector<std::size_t>> written;
    for (std::size_t j = after.size(); j-- > 0;) {
        written[{after[j].track, after[j].bytes}].push_back(j);
        if (j > 0 && after[j - 1].track == after[j].track && after[j - 1].tick > after[j].tick) {
            return "the ticks go back at event " + std::to_string(j);
        }
    }
    const std::int64_t division = (std::int64_t{input[12]} << 8) | input[13];
    std::int64_t off = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        auto& places = written[{before[i].track, before[i].bytes}];
        if (places.empty()) {
            return "event " + std::to_string(i) + " is not in the output";
        }
        const std::int64_t outTick = after[places.back()].tick;
        places.pop_back();
        const std::int64_t tick = before[i].tick;
        const std::int64_t nearest = (2 * tick * resolution + division) / (2 * division);
        if (2 * std::abs(outTick * division - tick * resolution) > 3 * division) {
            return "event " + std::to_string(i) + " is more than 1.5 ticks off";
        }
        if (outTick != nearest) {
            if (outTick < nearest) {
                return "event " + std::to_string(i) + " comes before its nearest tick";
            }
            ++off;
        }
    }
    if (KeyOrder(before) != KeyOrder(after)) {
        return "a key's note ons and note offs changed their order";
    }
    if (off != moved) {
        return std::to_string(off) + " events off their nearest tick, " + std::to_string(moved) +
               " reported";
    }
    return {};
}

} // namespace quorvel::testing
