#include "InputFiles.h"

#include "Arguments.h"
#include "FileLoading.h"
#include "FolderListing.h"
#include "Utf8Text.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>

namespace quorvel::cli {

namespace {

struct Found {
    std::filesystem::path path;
    std::error_code unlisted;
};

// The MIDI files of dir as the user named it; a folder that cannot be
// listed, or not to its end, is found too, with the reason. Other files are
// counted in skipped.
void CollectDirectory(const std::filesystem::path& dir, bool recursive, std::vector<Found>& found,
                      std::size_t& skipped) {
    std::error_code error;
    for (const FolderEntry& entry : ListFolder(dir, error)) {
        const std::filesystem::path path = dir / entry.name;
        if (IsHidden(path)) {
            continue;
        }
        if (recursive && entry.folder) {
            CollectDirectory(path, recursive, found, skipped);
        } else if (entry.file && HasMidiFileExtension(path)) {
            found.push_back({path, {}});
        } else if (entry.file) {
            ++skipped;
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

std::vector<InputFile> ExpandInputs(const std::vector<std::string>& paths, bool recursive,
                                    std::size_t* skipped) {
    std::size_t others = 0;
    std::vector<InputFile> files;
    for (const std::string& given : paths) {
        const std::filesystem::path directory = DirectoryMeant(PathFromUtf8(given));
        std::error_code error;
        if (!std::filesystem::is_directory(SystemPath(directory), error)) {
            files.push_back({given, Utf8FromPath(PathFromUtf8(given).filename()), false, {}});
            continue;
        }
        std::vector<Found> found;
        CollectDirectory(directory, recursive, found, others);
        // Name order regardless of letter case, as the window's file list
        // shows it, by a key made once a file: made at each comparison, the
        // keys took a sixth of a 10,000-file folder's check at -j 3, before
        // any job could start (bench/).
        std::vector<std::pair<std::pair<std::string, std::string>, std::size_t>> order;
        order.reserve(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            order.emplace_back(NameOrderKey(Utf8FromPath(found[i].path)), i);
        }
        std::sort(order.begin(), order.end());
        for (const auto& [key, index] : order) {
            const Found& entry = found[index];
            const std::filesystem::path relative = entry.path.lexically_relative(directory);
            // Named as the user named the folder: C:song.mid for "C:", not
            // the C:.\song.mid the listing went through.
            const std::filesystem::path named =
                directory != PathFromUtf8(given) ? PathFromUtf8(given) / relative : entry.path;
            files.push_back({Utf8FromPath(named), Utf8FromPath(relative),
                             static_cast<bool>(entry.unlisted), entry.unlisted});
        }
    }
    if (skipped != nullptr) {
        *skipped = others;
    }
    return files;
}

std::optional<std::vector<std::string>> ReadListOfPaths(const std::string& from,
                                                        bool nulSeparated) {
    std::string list;
    if (from == "-") {
        list.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else if (const auto bytes =
                   ReadWholeFile(PathFromUtf8(from), static_cast<std::uint64_t>(kMaxOffset))) {
        list.assign(bytes->begin(), bytes->end());
    } else {
        return std::nullopt;
    }
    return ListedPaths(list, nulSeparated);
}

std::string SkippedText(std::string_view program, std::size_t skipped) {
    if (skipped == 0) {
        return {};
    }
    return std::string(program) + std::to_string(skipped) +
           (skipped == 1 ? " other file skipped\n" : " other files skipped\n");
}

} // namespace quorvel::cli
