/*
 * Shortens a file name line to a given width by measuring candidates with the caller's widthOf.
 * The line is split into label, stem and extension, and a binary search finds how many characters
 * of the stem can stay around the ellipsis.
 */
#include "FileNameElision.h"

#include "DisplayTexts.h"
#include "Utf8Text.h"

#include <vector>

namespace quorvel::window {

namespace {

constexpr std::string_view kEllipsis = "…";

// Where each character of text starts, and its end.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsUtf8Continuation(static_cast<unsigned char>(text[i]))) {
            starts.push_back(i);
        }
    }
    // The closing offset makes the list one longer than the character count, so starts[characters]
    // is valid even for an empty stem.
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string ElideFileNameLine(std::string_view line, const TextWidth& widthOf, int width) {
    if (widthOf(line) <= width) {
        return std::string(line);
    }
    const std::string labelWord = std::string(kFileNameLabel) + ' ';
    const std::string_view prefix =
        line.starts_with(labelWord) ? line.substr(0, labelWord.size()) : std::string_view();
    const std::string_view name = line.substr(prefix.size());
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: ".mid" is all stem and may be elided.
    const std::string_view extension =
        dot != std::string_view::npos && dot > 0 ? name.substr(dot) : std::string_view();
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    const std::vector<std::size_t> starts = CharacterStarts(stem);
    const std::size_t characters = starts.size() - 1;

    // kept characters of the stem, the first half before the ellipsis.
    const auto shortened = [&](std::size_t kept) {
        // An odd count gives the extra character to the front: 5 kept means 3 before the ellipsis
        // and 2 after.
        const std::size_t left = (kept + 1) / 2;
        const std::size_t right = kept / 2;
        return std::string(prefix) + std::string(stem.substr(0, starts[left])) +
               std::string(kEllipsis) + std::string(stem.substr(starts[characters - right])) +
               std::string(extension);
    };
    // The most characters that fit; the width grows with each one kept.
    std::size_t low = 0;
    std::size_t high = characters;
    while (low < high) {
        // Rounding up keeps the search moving: with low 3 and high 4, middle is 4, whereas 3 would
        // set low to itself forever.
        const std::size_t middle = (low + high + 1) / 2;
        if (widthOf(shortened(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // With low 0 the label, ellipsis and extension come back even if they are wider than width.
    return shortened(low);
}

} // namespace quorvel::window
