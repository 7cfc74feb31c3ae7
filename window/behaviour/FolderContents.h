#pragma once

#include <string>
#include <vector>

// What the window's folder and file lists hold, for any toolkit. Paths are
// UTF-8.
namespace quorvel::window {

// One line of the folder list.
struct FolderLine {
    std::string name;  // as shown, without its indent
    std::string path;  // where choosing the line moves the list
    int depth = 0;     // the indent, in steps
    bool open = false; // the folder shown, or one above it
};

// The folder as the lists hold it: absolute, without "." or ".." steps, and
// without a separator at its end unless it is a root.
std::string FolderPathOf(const std::string& folder);

// Whether the lists can move to folder: it is a folder that can be listed.
bool IsListableFolder(const std::string& folder);

// The folder list at folder: the chain from its root down to folder itself,
// open, then its subfolders, closed, in name order; each indented one step
// deeper than the folder above it.
std::vector<FolderLine> FolderLines(const std::string& folder);

// The file list at folder: its "*.mid" files in any letter case, without
// hidden files, in name order regardless of letter case.
std::vector<std::string> MidiFileNames(const std::string& folder);

} // namespace quorvel::window
