#pragma once

#include "GridComparison.h"

#include <string>
#include <string_view>

// What the window's behaviour needs from a toolkit's window: its lists, its
// lines and its boxes, and nothing it decides. Texts and paths are UTF-8.
namespace quorvel::window {

class WindowView {
public:
    virtual ~WindowView() = default;

    // The drive the drive list shows as chosen.
    virtual std::string ChosenDrive() const = 0;
    // The drive list shows the drive that holds folder.
    virtual void ShowDriveOf(const std::string& folder) = 0;

    // The folder list's folder.
    virtual std::string Folder() const = 0;
    // Moves the folder list to folder, which the behaviour has found
    // listable; the view then tells of the change through FolderChanged.
    virtual void ShowFolder(const std::string& folder) = 0;

    // The file list's folder, and its selected name (empty when none).
    virtual std::string FileListFolder() const = 0;
    virtual std::string SelectedFile() const = 0;
    // Moves the file list to folder, with nothing selected.
    virtual void ShowFilesOf(const std::string& folder) = 0;
    // Selects name when the file list shows it; false otherwise.
    virtual bool SelectFile(const std::string& name) = 0;

    // Display line 0 to 3. Line 0 is painted at once: the file is read next,
    // which can take seconds.
    virtual void SetLine(int line, std::string_view text) = 0;
    // The file name line's tooltip: the whole path of the file it names, of
    // which the line shows the name, perhaps shortened; two files of one
    // name in two folders are told apart by it.
    virtual void ShowFileNameTip(std::string_view path) = 0;
    // The optimal line's tooltip, and whether it offers the comparison.
    virtual void OfferComparison(std::string_view tip) = 0;
    // The optimal line offers no comparison, and has no tooltip: the last
    // check failed, and its lines are of the file checked before.
    virtual void WithdrawComparison() = 0;

    virtual void Beep() = 0;
    // Runs the window's pending events: repaints, and the user's clicks.
    virtual void RunPendingEvents() = 0;
    virtual void SetBusy(bool busy) = 0;
    // The modal boxes; each returns when the user has closed it.
    virtual void ShowVersionBox(std::string_view title, std::string_view text) = 0;
    virtual void ShowComparison(const GridComparison& comparison) = 0;
    // Closes the window, which ends the program.
    virtual void Close() = 0;

protected:
    WindowView() = default;
    WindowView(const WindowView&) = default;
    WindowView& operator=(const WindowView&) = default;
};

} // namespace quorvel::window
