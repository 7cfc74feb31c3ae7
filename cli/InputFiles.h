#pragma once

#include <string>
#include <vector>

namespace quorvel::cli {

// The files to check, in the order given: a file as it is (even one that does
// not exist, so that it is reported), a directory as its "*.mid" files in
// name order, with subdirectories too when recursive.
std::vector<std::string> ExpandPaths(const std::vector<std::string>& paths, bool recursive);

// A file found so, with its name below the folder it was found in (or its
// own name when it was given as a file): where a copy of it goes in another
// folder. UTF-8.
struct InputFile {
    std::string path;
    std::string relative;
};
std::vector<InputFile> ExpandInputs(const std::vector<std::string>& paths, bool recursive);

} // namespace quorvel::cli
