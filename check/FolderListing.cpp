/*
 * Lists one folder and supplies the name tests and the ordering that go with such a list. Entries
 * come back in the order the system yields them, so a caller that wants name order sorts them
 * itself. The extension tests and both order functions share one lowering of case, which keeps
 * their idea of equal letters the same.
 */
#include "FolderListing.h"

#include "Utf8Text.h"

#include <algorithm>
#include <cctype>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {

namespace {

std::string Lowered(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values that UTF-8
    // bytes can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<FolderEntry> ListFolder(const std::filesystem::path& dir, std::error_code& error) {
    error.clear();
    std::vector<FolderEntry> entries;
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
        // A link to a folder carries both bits and so ends up neither folder nor file.
        entries.push_back(
            {name, folder && !link, !folder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0});
    } while (FindNextFileW(find, &data));
    // Read before FindClose, which may replace the last error. The entries gathered so far are
    // still returned.
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    }
    FindClose(find);
#else
    for (std::filesystem::directory_iterator it(SystemPath(dir), error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from error, so that an entry whose status fails, such as a dangling link, is
        // listed as neither kind and the loop goes on.
        std::error_code statusError;
        entries.push_back({it->path().filename(),
                           it->is_directory(statusError) && !it->is_symlink(statusError),
                           it->is_regular_file(statusError)});
    }
#endif
    return entries;
}

bool HasMidiFileExtension(const std::filesystem::path& path) {
    // A file named just ".mid" has no extension for std::filesystem and does not match.
    const std::string extension = Lowered(Utf8FromPath(path.extension()));
    return extension == ".mid" || extension == ".midi" || extension == ".kar";
}

bool HasMidExtension(const std::filesystem::path& path) {
    return Lowered(Utf8FromPath(path.extension())) == ".mid";
}

bool NameOrderLess(const std::string& left, const std::string& right) {
    const std::string a = Lowered(left);
    const std::string b = Lowered(right);
    // "a.mid" and "A.mid" tie when lowered, and the bytes then put "A.mid" first.
    return a != b ? a < b : left < right;
}

std::pair<std::string, std::string> NameOrderKey(std::string name) {
    // Lowered works on a copy, so this must come before name is moved away.
    std::string lowered = Lowered(name);
    return {std::move(lowered), std::move(name)};
}

} // namespace quorvel
