#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
// not exist, so that it is reported), a directory as its MIDI files (.mid,
// .midi, .kar, in any letter case) in name order, with subdirectories too
// when recursive (symbolic links to folders are not followed, so a loop
// cannot repeat them). A folder that cannot be listed, named or met on the
// way, is an input of its own. The other files the folders hold are counted
// in skipped, where given.
std::vector<InputFile> ExpandInputs(const std::vector<std::string>& paths, bool recursive,
                                    std::size_t* skipped = nullptr);

// The paths the list at from gives (standard input for "-"), one a line or
// NUL-separated, as --files-from takes them; nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadListOfPaths(const std::string& from, bool nulSeparated);

// "quorvel-check: 12 other files skipped", said at the end; empty for none.
std::string SkippedText(std::string_view program, std::size_t skipped);

} // namespace quorvel::cli
