/*
 * Settles a track name's encoding by trial, the first that fits winning, and builds the stricter
 * reading for display on that same result.
 */
#include "TrackNames.h"

#include "Utf8Text.h"

#include <algorithm>

namespace quorvel {

namespace {

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

TrackName DecodeTrackName(std::string_view bytes) {
    // UTF-8 is tried first because its multi-byte text can also pass as Shift_JIS; empty bytes end
    // up here too, as Utf8.
    if (IsUtf8(bytes)) {
        return {std::string(bytes), NameEncoding::Utf8};
    }
    if (auto text = ShiftJisToUtf8(bytes)) {
        return {std::move(*text), NameEncoding::ShiftJis};
    }
    return {std::string(bytes), NameEncoding::Bytes};
}

std::optional<std::string> ReadableTrackName(std::string_view bytes) {
    TrackName name = DecodeTrackName(bytes);
    if (name.text.empty() || name.encoding == NameEncoding::Bytes ||
        std::any_of(name.text.begin(), name.text.end(), [](char c) {
            // Where char is signed, byte 0xE3 is -29 and without the cast would count as below
            // 0x20.
            return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
        })) {
        return std::nullopt;
    }
    return std::move(name.text);
}

std::string_view EncodingName(NameEncoding encoding) {
    switch (encoding) {
    case NameEncoding::Utf8:
        return "utf-8";
    case NameEncoding::ShiftJis:
        return "shift_jis";
    case NameEncoding::Bytes:
        // Leaves to the final return, which also answers for a value outside the enum.
        break;
    }
    return "bytes";
}

} // namespace quorvel
