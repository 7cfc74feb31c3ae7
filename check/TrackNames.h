#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// How a track name's bytes were read: a name's encoding is written nowhere
// in a file, and Japanese sequencers write Shift_JIS.
enum class NameEncoding : std::uint8_t { Utf8, ShiftJis, Bytes };

struct TrackName {
    std::string text; // UTF-8; for Bytes, the bytes as they are
    NameEncoding encoding = NameEncoding::Utf8;
    bool operator==(const TrackName&) const = default;
};

// A name as written: UTF-8 where its bytes are UTF-8, else Shift_JIS (code
// page 932) where they are that, else its bytes, which each face escapes as
// it escapes any bytes that are not text.
TrackName DecodeTrackName(std::string_view bytes);

// A name where it reads as text in a window: UTF-8 or Shift_JIS, not empty,
// with no control character; nothing for a name of other bytes, which is
// left out rather than shown garbled.
std::optional<std::string> ReadableTrackName(std::string_view bytes);

// "utf-8", "shift_jis" or "bytes", for scripts.
std::string_view EncodingName(NameEncoding encoding);

// The platform's own converter from code page 932 (iconv, Windows'
// MultiByteToWideChar, a browser's TextDecoder): UTF-8, or nothing where the
// bytes are not Shift_JIS.
std::optional<std::string> ShiftJisToUtf8(std::string_view bytes);

} // namespace quorvel
