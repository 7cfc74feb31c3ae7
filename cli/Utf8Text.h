#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::cli {

// Length of the well-formed UTF-8 sequence that starts at text[i], or 0 when
// the bytes there are not one (a path may hold any bytes).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

} // namespace quorvel::cli
