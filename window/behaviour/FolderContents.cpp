/*
 * Lists what a folder view needs: the chain of folders down to the chosen one, its visible
 * subfolders and its MIDI files. Every entry point first passes the folder through Normal, so
 * different spellings of one path give the same lines. Names leave as UTF-8, sorted by
 * NameOrderLess.
 */
#include "FolderContents.h"

#include "FileLoading.h"
#include "FolderListing.h"
#include "Utf8Text.h"

#include <algorithm>
#include <filesystem>

namespace quorvel::window {

namespace {

std::filesystem::path Normal(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(PathFromUtf8(folder), error);
    if (error) {
        // Without an absolute form the path is used as given, so it may stay relative.
        path = PathFromUtf8(folder);
    }
    path = path.lexically_normal();
    // "C:\music\" and "/music/" end in an empty name; a root keeps its separator.
    if (!path.has_filename() && path.has_relative_path()) {
        // The parent of "/music/" is "/music", which only drops the separator. "/" has no relative
        // part and is left alone.
        path = path.parent_path();
    }
    return path;
}

} // namespace

std::string FolderPathOf(const std::string& folder) { return Utf8FromPath(Normal(folder)); }

bool IsListableFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = Normal(folder);
    if (!std::filesystem::is_directory(SystemPath(path), error)) {
        return false;
    }
    // Being a folder isn't enough: it is listed once, and the result dropped, to learn whether it
    // can be read.
    ListFolder(path, error);
    return !error;
}

std::vector<FolderLine> FolderLines(const std::string& folder) {
    const std::filesystem::path path = Normal(folder);
    std::vector<std::filesystem::path> chain{path};
    // Parents go in at the front until one has no relative part: "/music/live" gives "/",
    // "/music", "/music/live".
    while (chain.front().has_relative_path()) {
        chain.insert(chain.begin(), chain.front().parent_path());
    }
    std::vector<FolderLine> lines;
    for (const std::filesystem::path& step : chain) {
        const std::string name =
            step.has_relative_path() ? Utf8FromPath(step.filename()) : Utf8FromPath(step);
        // The depth is the number of lines so far, so the root gets 0 and the subfolders below get
        // chain.size(), one deeper than the folder itself.
        lines.push_back({name, Utf8FromPath(step), static_cast<int>(lines.size()), true});
    }
    std::error_code error;
    std::vector<std::string> subfolders;
    // The error isn't passed on; the chain's lines are returned regardless, and IsListableFolder
    // is the call that tells of a failure.
    for (const FolderEntry& entry : ListFolder(path, error)) {
        if (entry.folder && !IsHidden(path / entry.name)) {
            subfolders.push_back(Utf8FromPath(entry.name));
        }
    }
    std::sort(subfolders.begin(), subfolders.end(), NameOrderLess);
    const int depth = static_cast<int>(chain.size());
    for (const std::string& name : subfolders) {
        lines.push_back({name, Utf8FromPath(path / PathFromUtf8(name)), depth, false});
    }
    return lines;
}

std::vector<std::string> MidiFileNames(const std::string& folder) {
    const std::filesystem::path path = Normal(folder);
    std::error_code error;
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(path, error)) {
        if (entry.file && HasMidExtension(entry.name) && !IsHidden(path / entry.name)) {
            names.push_back(Utf8FromPath(entry.name));
        }
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    return names;
}

} // namespace quorvel::window
