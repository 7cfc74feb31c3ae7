#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// Listing a folder, for the command line's inputs and the window's lists
// alike. Standard library, and the system's own calls on Windows.
namespace quorvel {

struct FolderEntry {
    std::filesystem::path name;
    bool folder = false; // a real one, not a link to one
    bool file = false;   // an ordinary file, or a link to one
};

// The entries of dir but "." and "..", through the form of its path the
// system takes at any length. On Windows the system's own calls: the
// standard library's listing there does not take that form. error is set
// when dir cannot be listed, or not to its end.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& dir, std::error_code& error);

// Whether a name ends in ".mid", ".midi" or ".kar" (a karaoke file is a
// Standard MIDI File), in any letter case: the files a folder given to the
// command line holds, where the window's list keeps to ".mid".
bool HasMidiFileExtension(const std::filesystem::path& path);

// Whether a name ends in ".mid", in any letter case.
bool HasMidExtension(const std::filesystem::path& path);

// Name order regardless of letter case (ASCII), then by the names' bytes so
// that two names differing only in case keep one order.
bool NameOrderLess(const std::string& left, const std::string& right);
// The same order as one key a name, for a list sorted by keys made once
// each: NameOrderLess(a, b) is NameOrderKey(a) < NameOrderKey(b).
std::pair<std::string, std::string> NameOrderKey(std::string name);

} // namespace quorvel
