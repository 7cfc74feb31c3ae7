#include "InputFiles.h"

#include "FileLoading.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel::cli {

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasMidExtension(const std::filesystem::path& path) {
    return Lowered(Utf8FromPath(path.extension())) == ".mid";
}

struct Found {
    std::filesystem::path path;
    std::error_code unlisted;
};

struct DirectoryEntry {
    std::filesystem::path name;
    bool folder = false; // a real one, not a link to one
    bool file = false;   // an ordinary file, or a link to one
};

// The entries of a folder, through the form of its path the system takes at
// any length. On Windows the system's own calls: the standard library's
// listing there does not take that form.
std::vector<DirectoryEntry> ListDirectory(const std::filesystem::path& dir,
                                          std::error_code& error) {
    std::vector<DirectoryEntry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    const std::wstring pattern = (SystemPath(dir) / L"*").native();
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return entries;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const DWORD attributes = data.dwFileAttributes;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(
            {name, folder && !link, !folder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0});
    } while (FindNextFileW(find, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    }
    FindClose(find);
#else
    for (std::filesystem::directory_iterator it(SystemPath(dir), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statusError;
        entries.push_back({it->path().filename(),
                           it->is_directory(statusError) && !it->is_symlink(statusError),
                           it->is_regular_file(statusError)});
    }
#endif
    return entries;
}

// The "*.mid" files of dir as the user named it; a folder that cannot be
// listed, or not to its end, is found too, with the reason.
void CollectDirectory(const std::filesystem::path& dir, bool recursive, std::vector<Found>& found) {
    std::error_code error;
    for (const DirectoryEntry& entry : ListDirectory(dir, error)) {
        const std::filesystem::path path = dir / entry.name;
        if (IsHidden(path)) {
            continue;
        }
        if (recursive && entry.folder) {
            CollectDirectory(path, recursive, found);
        } else if (entry.file && HasMidExtension(path)) {
            found.push_back({path, {}});
        }
    }
    if (error) {
        found.push_back({dir, error});
    }
}

// A bare drive such as "C:" means that drive's current folder, as it does to
// the command prompt; the file system would take it for no folder at all.
std::filesystem::path DirectoryMeant(const std::filesystem::path& given) {
    if (given.has_root_name() && given.relative_path().empty() && !given.has_root_directory()) {
        return given / ".";
    }
    return given;
}

} // namespace

std::vector<InputFile> ExpandInputs(const std::vector<std::string>& paths, bool recursive) {
    std::vector<InputFile> files;
    for (const std::string& given : paths) {
        const std::filesystem::path directory = DirectoryMeant(PathFromUtf8(given));
        std::error_code error;
        if (!std::filesystem::is_directory(SystemPath(directory), error)) {
            files.push_back({given, Utf8FromPath(PathFromUtf8(given).filename()), false, {}});
            continue;
        }
        std::vector<Found> found;
        CollectDirectory(directory, recursive, found);
        // Name order regardless of letter case, as the window's file list shows it.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            const std::string left = Lowered(Utf8FromPath(a.path));
            const std::string right = Lowered(Utf8FromPath(b.path));
            return left != right ? left < right : a.path < b.path;
        });
        for (const Found& entry : found) {
            files.push_back({Utf8FromPath(entry.path),
                             Utf8FromPath(entry.path.lexically_relative(directory)),
                             static_cast<bool>(entry.unlisted), entry.unlisted});
        }
    }
    return files;
}

} // namespace quorvel::cli
