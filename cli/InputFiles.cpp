#include "InputFiles.h"

#include "FileLoading.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace quorvel::cli {

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasMidExtension(const std::filesystem::path& path) {
    return Lowered(path.extension().string()) == ".mid";
}

void CollectDirectory(const std::filesystem::path& dir, bool recursive,
                      std::vector<std::filesystem::path>& found) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (IsHidden(path)) {
            continue;
        }
        std::error_code statusError;
        if (recursive && it->is_directory(statusError) && !it->is_symlink(statusError)) {
            CollectDirectory(path, recursive, found);
        } else if (HasMidExtension(path) && it->is_regular_file(statusError)) {
            found.push_back(path);
        }
    }
}

} // namespace

std::vector<std::string> ExpandPaths(const std::vector<std::string>& paths, bool recursive) {
    std::vector<std::string> files;
    for (const std::string& given : paths) {
        std::error_code error;
        if (!std::filesystem::is_directory(given, error)) {
            files.push_back(given);
            continue;
        }
        std::vector<std::filesystem::path> found;
        CollectDirectory(given, recursive, found);
        // Name order regardless of letter case, as the window's file list shows it.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            const std::string left = Lowered(a.string());
            const std::string right = Lowered(b.string());
            return left != right ? left < right : a < b;
        });
        for (const auto& path : found) {
            files.push_back(path.string());
        }
    }
    return files;
}

} // namespace quorvel::cli
