#pragma once

#include "SaveQuestions.h"
#include "WindowPresenter.h"
#include "WindowView.h"

#include <QDialog>

#include <array>
#include <string>
#include <string_view>

class DirectoryList;
class DriveList;
class FileList;
class FileNameLabel;
class QLabel;
class QPushButton;

// The program's one window drawn by Qt: a drive, directory and file browser,
// the two buttons and the four display lines, over the window's behaviour,
// which decides what each action does. A dialog, because only a dialog gives
// its default button the Enter key wherever the focus is.
class Form1 : public QDialog, private quorvel::window::WindowView {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    // Opens the files named from outside the window (its command line, a
    // file manager's "Open with"): one "*.mid" file the file list would show
    // is shown and checked as a dropped file is; anything else is "no file".
    void openFiles(const QStringList& paths);

    // Who answers the comparison's questions before a save: Qt's dialogs
    // unless the tests answer instead. questions must outlive the window.
    void useSaveQuestions(SaveQuestions& questions) { saveQuestions_ = &questions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::string ChosenDrive() const override;
    void ShowDriveOf(const std::string& folder) override;
    std::string Folder() const override;
    void ShowFolder(const std::string& folder) override;
    std::string FileListFolder() const override;
    std::string SelectedFile() const override;
    void ShowFilesOf(const std::string& folder) override;
    bool SelectFile(const std::string& name) override;
    void SetLine(int line, std::string_view text) override;
    void ShowFileNameTip(std::string_view path) override;
    void OfferComparison(std::string_view tip) override;
    void WithdrawComparison() override;
    void Beep() override;
    void RunPendingEvents() override;
    void SetBusy(bool busy) override;
    void ShowVersionBox(std::string_view title, std::string_view text) override;
    void ShowComparison(const quorvel::window::GridComparison& comparison) override;
    void Close() override;

    void createControls();

    DriveList* Drive1 = nullptr;
    DirectoryList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    std::array<QLabel*, 4> Label1{};
    FileNameLabel* fileNameLine_ = nullptr; // Label1[0]

    DialogSaveQuestions dialogQuestions_;
    SaveQuestions* saveQuestions_ = &dialogQuestions_;
    quorvel::window::WindowPresenter presenter_{*this};
};
