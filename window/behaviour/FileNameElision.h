#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::window {

// How wide a text is drawn, in the toolkit's own units.
using TextWidth = std::function<int(std::string_view)>;

// Display line 0 shortened to width: the label word (up to and including
// "－ ") and the name's extension stay in sight, and the rest of the name is
// elided in its middle with "…". A line that fits is returned whole. UTF-8;
// characters are never split.
std::string ElideFileNameLine(std::string_view line, const TextWidth& widthOf, int width);

} // namespace quorvel::window
