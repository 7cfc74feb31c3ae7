#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace quorvel::cli {

// One input found by a listing: a file with its name below the folder it was
// found in (or its own name when it was given as a file), which is where a
// copy of it goes in another folder; or a folder that could not be listed,
// with the system's reason. UTF-8.
struct InputFile {
    std::string path;
    std::string relative;
    bool unlisted = false;
    std::error_code reason; // when unlisted
};

// The inputs named, in the order given: a file as it is (even one that does
// not exist, so that it is reported), a directory as its "*.mid" files in
// name order, with subdirectories too when recursive (symbolic links to
// folders are not followed, so a loop cannot repeat them). A folder that
// cannot be listed, named or met on the way, is an input of its own.
std::vector<InputFile> ExpandInputs(const std::vector<std::string>& paths, bool recursive);

} // namespace quorvel::cli
