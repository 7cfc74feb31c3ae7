#pragma once

#include "ResolutionGrid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::window {

// What the comparison of resolutions shows: the file a check completed and
// what each resolution that divides its division would move. UTF-8.
struct GridComparison {
    std::string path;
    std::string fileName;
    std::vector<GridRow> rows;
    std::optional<std::int32_t> optimal;
};

} // namespace quorvel::window
