#include "ComparisonTexts.h"

namespace quorvel::window {

std::string WithoutAccessKey(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "(&" && i + 3 < text.size() && text[i + 3] == ')') {
            i += 3;
            continue;
        }
        if (text[i] == '&') {
            continue;
        }
        plain += text[i];
    }
    return plain;
}

} // namespace quorvel::window
