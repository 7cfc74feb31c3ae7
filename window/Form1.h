#pragma once

#include "CheckWindow.h"
#include "DivisorSteps.h"
#include "GridDialog.h"
#include "PauseThrottle.h"
#include "ResolutionCheck.h"
#include "ResolutionGrid.h"
#include "SaveQuestions.h"

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

class DirectoryList;
class DriveList;
class FileList;
class FileNameLabel;
class QLabel;
class QPushButton;

// The program's one window: a drive, directory and file browser, the two
// buttons and the four display lines. A dialog, because only a dialog gives
// its default button the Enter key wherever the focus is.
class Form1 : public QDialog, private quorvel::CheckWindow {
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

private slots:
    void Drive1_Change();
    void Dir1_Change();
    void File1_DblClick();
    void Command1_Click();
    void Command2_Click();

private:
    std::string FileListDirectory() const override;
    std::string SelectedFileName() const override;
    void SetDisplayLine(int line, std::string_view text) override;
    void Beep() override;
    void ProcessPendingEvents() override;

    void createControls();
    void checkSelectedFile();
    void showGridComparison();

    DriveList* Drive1 = nullptr;
    DirectoryList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    std::array<QLabel*, 4> Label1{};
    FileNameLabel* fileNameLine_ = nullptr; // Label1[0]

    quorvel::ResolutionCheck check_{*this};
    quorvel::DivisorStepRecorder steps_;
    // Counted in every check, so that the comparison is there when asked for.
    quorvel::ResolutionGrid grid_;
    // The comparison for the result lines 1 and 2 show, which are those of
    // the last check that completed: a failed check leaves them.
    std::optional<GridComparison> comparison_;
    DialogSaveQuestions dialogQuestions_;
    SaveQuestions* saveQuestions_ = &dialogQuestions_;
    PauseThrottle pauseThrottle_;
    // Set when the user closed the window during a check: it closes once the
    // check has stopped, so the check never runs on a window being torn down.
    bool closeAfterCheck_ = false;
};
