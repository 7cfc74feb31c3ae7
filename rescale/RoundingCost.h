#pragma once

#include "ResolutionGrid.h"

namespace quorvel {

// What a rescale rounding to its resolution cost: a row of the grid, the same
// figures under the same names.
using RoundingCost = GridRow;

} // namespace quorvel
