#pragma once

#include <string>
#include <vector>

namespace quorvel::cli {

// The files to check, in the order given: a file as it is (even one that does
// not exist, so that it is reported), a directory as its "*.mid" files in
// name order, with subdirectories too when recursive.
std::vector<std::string> ExpandPaths(const std::vector<std::string>& paths, bool recursive);

} // namespace quorvel::cli
