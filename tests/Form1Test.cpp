/*
 * Drives a Form1 window with simulated clicks, keys, drops and given paths, and compares the texts
 * it shows and the files it writes with exact expectations. Before each test, init() fills a new
 * temporary folder, makes it the current directory and only then builds the window, so a test that
 * adds files later has to rebuild the form, set the list's path again or wait for the list to
 * follow. A modal dialog blocks the call that opens it, so the helpers queue a zero timer first,
 * which then works inside the dialog's event loop and closes it. FakeSaveQuestions answers for the
 * save dialogs, and CheckedLine runs a fresh check on what a save wrote. A few tests use
 * DriveList, PauseThrottle or the translations alone.
 */
#include "Form1.h"
#include "DisplayTexts.h"
#include "DriveList.h"
#include "FileCheck.h"
#include "FileList.h"
#include "FileNameLabel.h"
#include "GridDialog.h"
#include "JapaneseTranslations.h"
#include "MidiBytes.h"
#include "MovesStrip.h"
#include "PauseThrottle.h"
#include "ResolutionCheck.h"
#include "TempDirectory.h"
#include "Utf8Text.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

using quorvel::testing::Bytes;
using quorvel::testing::MidiFile;

namespace {

using quorvel::testing::kEndOfTrack;
// Division 480, deltas 120 and 0: the optimal resolution is 4.
const Bytes kSong = MidiFile(480, {{0x78, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}});

// Reads the four result labels by index: 0 is the file name, 1 the resolution, 2 the optimal
// resolution, 3 the progress or the message that there is no file. Comparing the whole list also
// catches a line that changed when it should not have.
QStringList Lines(const Form1& form) {
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        lines << form.findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i))->text();
    }
    return lines;
}

// Gives the texts in the list's own order, so a comparison checks the sorting as well as the
// content.
QStringList ItemTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.item(i)->text();
    }
    return texts;
}

// Opens the comparison with open and returns what its table shows, row by row, with the highlighted
// row's resolution.
struct ShownComparison {
    QString title;
    QList<QStringList> rows;
    QString highlighted;
    bool sidewaysScroll = true;
    int tableWidth = 0;
    int width = 0;
    // The width below which the dialog's layout does not let it shrink, as opposed to width, which
    // it took on this screen.
    int smallest = 0;
    int screenWidth = 0;
    QString tracks; // the lines that tell each track
    QString recommendation;
};
// The timer is queued before open() is called, because open() returns only after the dialog is
// closed; the lambda runs in the dialog's own event loop and ends it with reject(). Capturing
// shown by reference works since the lambda runs while this function is still waiting in open().
ShownComparison OpenComparison(const std::function<void()>& open) {
    ShownComparison shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown.title = dialog->windowTitle();
        // The track lines and the recommendation are read only if their widgets are found;
        // otherwise the strings stay empty and the caller's comparison of texts fails.
        if (auto* tracks = dialog->findChild<QPlainTextEdit*>("TrackLines")) {
            shown.tracks = tracks->toPlainText();
        }
        if (auto* recommendation = dialog->findChild<QLabel*>("Recommendation")) {
            shown.recommendation = recommendation->text();
        }
        auto* table = dialog->findChild<QTableWidget*>("GridTable");
        QVERIFY(table);
        // Each cell must hold an item, also where there is nothing to tell: item() gives null for
        // a cell without one. Such cells show a dash, as in the row of 96 for grid.mid.
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) {
                cells << table->item(r, c)->text();
            }
            shown.rows << cells;
        }
        const QList<QTableWidgetItem*> selected = table->selectedItems();
        // The first selected item is taken as the row's resolution cell, which is column 0 of the
        // table.
        shown.highlighted = selected.isEmpty() ? QString() : selected.front()->text();
        // The scroll bar's visibility alone is not relied on: columns wider together than the
        // viewport count as sideways scrolling too.
        shown.sidewaysScroll = table->horizontalScrollBar()->isVisible() ||
                               table->horizontalHeader()->length() > table->viewport()->width();
        shown.tableWidth = table->horizontalHeader()->length();
        shown.width = dialog->width();
        shown.smallest = dialog->minimumSizeHint().width();
        shown.screenWidth = dialog->screen()->availableGeometry().width();
        dialog->reject();
    });
    open();
    return shown;
}

// Answers the comparison's questions in place of Qt's dialogs, and keeps
// what it was asked.
struct FakeSaveQuestions : SaveQuestions {
    // Set to false, it plays a user who declines the rounding; a save then has to stop before it
    // asks for a path, so suggested stays empty.
    bool confirm = true;
    QString output; // the path chosen; the suggested one when null, none when empty
    QStringList questions;
    QStringList suggested;
    int beeps = 0;

    // Records the question before answering, so a test can count the questions and look into their
    // wording even when the answer is no.
    bool ConfirmRounding(QWidget* /*parent*/, const QString& question) override {
        questions << question;
        return confirm;
    }
    // A default QString is null and accepts the suggestion. A test sets output to choose another
    // path, as the one that picks the input file does; an empty string that is not null is
    // returned as it is, for no choice.
    QString AskOutputPath(QWidget* /*parent*/, const QString& suggestion) override {
        suggested << suggestion;
        return output.isNull() ? suggestion : output;
    }
    // Accepts the suggestion whatever output holds, so output steers only where a song is saved,
    // not where the list of moves goes.
    QString AskListPath(QWidget* /*parent*/, const QString& suggestion) override {
        suggested << suggestion;
        return suggestion;
    }
    // Counts in place of a sound. The tests expect one beep for a refused save and none for a save
    // that succeeded.
    void Beep() override { ++beeps; }
};

// The division and the optimal line quorvel-check gives a file.
QString CheckedLine(const std::filesystem::path& file) {
    // Uses a check of its own, apart from the window, so that a saved file is judged by its bytes
    // on disk and not by what the dialog says of it.
    quorvel::FileCheck check;
    const quorvel::CheckOutcome& outcome = check.CheckPath(file);
    // A failed check gives its failure text, which then appears in the test's output in place of
    // the expected line. The division and the divisor are dereferenced only past this point.
    if (!outcome.completed) {
        return QString::fromStdString(quorvel::FailureText(outcome));
    }
    return QString::fromStdString(
        quorvel::ResolutionText(*outcome.division) + "  " +
        quorvel::OptimalResolutionText(*outcome.division, *outcome.divisor));
}

// Checks name in the test's folder and opens its comparison, where act
// runs; the comparison is closed after it.
void InComparisonOf(Form1& form, const std::filesystem::path& folder, const QString& name,
                    const std::function<void(GridDialog&)>& act) {
    // The path is set again because the file may have been written after the form was built. The
    // file must be in the folder by now: front() needs at least one match.
    auto* files = form.findChild<FileList*>("File1");
    files->setPath(QString::fromStdString(folder.string()));
    files->setCurrentItem(files->findItems(name, Qt::MatchExactly).front());
    QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    // QVERIFY inside a lambda returns from the lambda alone. This flag lets the outer function
    // fail too when the dialog did not open or was not a GridDialog; act's own failures are
    // recorded by QtTest.
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<GridDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
        acted = true;
        dialog->reject();
    });
    // The double-click needs the result of the check that the button ran just before, since the
    // line opens no comparison until a file has been checked. It returns after the timer's lambda
    // has closed the dialog.
    QTest::mouseDClick(form.findChild<QLabel*>("Label1_2"), Qt::LeftButton);
    QVERIFY(acted);
}

// The line in the dialog that tells how a save ended, success and refusal alike, so tests compare
// the full sentence.
QString ResultLine(GridDialog& dialog) { return dialog.findChild<QLabel*>("SaveResult")->text(); }

} // namespace

// QtTest runs the private slots as tests, in the order they are declared. It calls init() and
// cleanup() around each one, and around each data row of a test that has a matching _data slot, so
// no test sees the files or the window of another.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the form's lists start at the current directory, so the files are written
    // and the directory is set before the form is built.
    void init() {
        dir_ = std::make_unique<quorvel::testing::TempDirectory>();
        dir_->Write("song.mid", kSong);
        // A second file with its extension in capitals, a division of 96 and nothing but End of
        // Track. With no distance to keep, its optimal resolution is 96 ÷ 96 = 1.
        dir_->Write("LOUD.MID", MidiFile(96, {kEndOfTrack}));
        // The next three entries must stay out of the file list: a hidden file, a file with valid
        // song bytes but another extension, and a folder whose name ends in .mid.
        dir_->Write(".hidden.mid", kSong);
        dir_->Write("notes.txt", kSong);
        std::filesystem::create_directory(dir_->path() / "folder.mid");
        QDir::setCurrent(QString::fromStdString(dir_->path().string()));
        form_ = std::make_unique<Form1>();
    }
    // The window goes first, while its folder still exists. The process then leaves the folder
    // before it is removed, since some systems, Windows among them, refuse to remove a process's
    // current directory.
    void cleanup() {
        form_.reset();
        QDir::setCurrent(QDir::rootPath());
        dir_.reset();
    }

    // One row per control: object name, geometry in the window's coordinates and starting text.
    // The text is compared for buttons and labels only, so the empty strings of the three lists
    // are placeholders, while the one of Label1_3 is a real expectation.
    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Drive1") << "Drive1" << QRect(8, 128, 201, 20) << "";
        QTest::newRow("Dir1") << "Dir1" << QRect(8, 8, 201, 118) << "";
        QTest::newRow("File1") << "File1" << QRect(216, 8, 209, 138) << "";
        QTest::newRow("Command1") << "Command1" << QRect(216, 152, 89, 33) << "チェック開始";
        QTest::newRow("Command2") << "Command2" << QRect(312, 152, 113, 33) << "バージョン情報";
        QTest::newRow("Label1_0") << "Label1_0" << QRect(16, 216, 393, 17) << "ファイル名－";
        QTest::newRow("Label1_1") << "Label1_1" << QRect(16, 240, 393, 17) << "分解能－";
        QTest::newRow("Label1_2") << "Label1_2" << QRect(16, 264, 393, 17) << "最適分解能－";
        QTest::newRow("Label1_3") << "Label1_3" << QRect(8, 192, 401, 17) << "";
    }
    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }
    }

    void windowIsFixedWithCaptionTabOrderAndFocus() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("最適分解能計算ソフト－Quorvel"));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(form_->minimumSize(), QSize(432, 295));
        QCOMPARE(form_->maximumSize(), QSize(432, 295));
        QVERIFY(!(form_->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->findChild<QPushButton*>("Command1")->isDefault());

        QStringList order;
        // Walks the focus chain from Drive1 and notes five stops. Widgets that take no focus or
        // have no object name are passed over, because the chain also holds labels and the inner
        // parts of the lists and the combo box.
        QWidget* widget = form_->findChild<QWidget*>("Drive1");
        for (int i = 0; i < 5; ++i) {
            order << widget->objectName();
            widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) {
                widget = widget->nextInFocusChain();
            }
        }
        QCOMPARE(order, QStringList({"Drive1", "Dir1", "File1", "Command1", "Command2"}));
        // focusWidget() gives the child that would take the focus once the window is active, so
        // this works although the form has not been shown.
        QCOMPARE(form_->focusWidget(), form_->findChild<QWidget*>("Drive1"));
    }

    // A missing glyph would be drawn as an empty box without any error. On failure the message
    // names the family that the system really picked, which can differ from the one asked for.
    void japaneseTextHasGlyphsInTheWindowFont() {
        const QFont font = form_->findChild<QLabel*>("Label1_2")->font();
        const QFontMetrics metrics(font);
        for (const char32_t c : std::u32string_view(U"最適分解能－＝÷チェック開始")) {
            QVERIFY2(metrics.inFontUcs4(c), qPrintable(QFontInfo(font).family()));
        }
    }

    // Also checks that the extension is matched in either case, since LOUD.MID is listed, and that
    // the window opens with no file chosen.
    void listsStartAtCurrentDirectoryShowingMidiFilesOnly() {
        auto* files = form_->findChild<QListWidget*>("File1");
        QStringList names;
        for (int i = 0; i < files->count(); ++i) {
            names << files->item(i)->text();
        }
        QCOMPARE(names, QStringList({"LOUD.MID", "song.mid"}));
        QVERIFY(files->selectedItems().isEmpty());
    }

    // The root must match whole path components: /homework begins with the letters of /home but is
    // not inside it, so it falls back to /. Likewise /home2/songs belongs to /home2, although
    // /home comes earlier in the list. The machine's own drives are cleared first, so the result
    // depends on these three alone.
    void driveListShowsTheLongestRootThatHoldsThePath() {
        DriveList drives;
        drives.clear();
        drives.addItems({"/", "/home", "/home2"});
        const struct {
            const char* path;
            const char* drive;
        } cases[] = {{"/home2/songs", "/home2"},
                     {"/home/songs", "/home"},
                     {"/home", "/home"},
                     {"/homework", "/"},
                     {"/", "/"}};
        for (const auto& c : cases) {
            drives.showDriveOf(c.path);
            QCOMPARE(drives.drive(), QString(c.drive));
        }
    }

    void choosingADriveMovesDirectoryListThenFileList() {
        // A machine may have a single drive, so the test offers one of its own.
        const auto sub = dir_->path() / "sub";
        std::filesystem::create_directory(sub);
        quorvel::testing::TempDirectory::WriteFile(sub / "inner.mid", kSong);
        auto* drives = form_->findChild<QComboBox*>("Drive1");
        // The folder poses as a drive. Making it current passes the change down the chain, from
        // the drive list to the directory list and on to the file list.
        drives->addItem(QString::fromStdString(sub.string()));
        drives->setCurrentIndex(drives->count() - 1);
        auto* dirs = form_->findChild<QListWidget*>("Dir1");
        auto* files = form_->findChild<QListWidget*>("File1");
        // trimmed() lets the entry be indented in the directory list.
        QCOMPARE(dirs->currentItem()->text().trimmed(), QStringLiteral("sub"));
        QCOMPARE(files->count(), 1);
        QCOMPARE(files->item(0)->text(), QStringLiteral("inner.mid"));
        // Moving to another folder starts no check, so the four lines still read as they did at
        // the start.
        QCOMPARE(Lines(*form_), QStringList({"ファイル名－", "分解能－", "最適分解能－", ""}));
    }

    void directoryThatVanishedIsRefused() {
        std::filesystem::create_directory(dir_->path() / "gone");
        // The form from init() was built before the folder existed; a new one has it in its
        // directory list.
        form_ = std::make_unique<Form1>();
        auto* dirs = form_->findChild<QListWidget*>("Dir1");
        // The item is fetched while the folder still exists; the folder is then removed and the
        // stale item activated, as when another program deletes it under an open window.
        QListWidgetItem* gone = dirs->findItems("gone", Qt::MatchEndsWith).front();
        std::filesystem::remove(dir_->path() / "gone");
        emit dirs->itemActivated(gone);
        // The file list still shows the two files of the folder it was in, so the failed move left
        // it where it was.
        QCOMPARE(form_->findChild<QListWidget*>("File1")->count(), 2);
    }

    void doubleClickChecksTheFile() {
        auto* files = form_->findChild<QListWidget*>("File1");
        const QRect place =
            files->visualItemRect(files->findItems("song.mid", Qt::MatchExactly).front());
        // A click first: a double-click alone does not reach the item view.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(Lines(*form_), QStringList({"ファイル名－ song.mid", "分解能－480",
                                             "最適分解能－480÷120＝4", "計算中－1/1"}));
        // The offset follows from the file's layout: a header chunk of 14 bytes and a track header
        // of 8 put the first event at 22, which is 0x16. Its delta of 120 brings the common
        // divisor from 480 down to 120. The note and End of Track both stand at tick 120 and
        // decide the resolution; without them 1 would do.
        QCOMPARE(form_->findChild<QLabel*>("Label1_2")->toolTip(),
                 QStringLiteral("ダブルクリックか Ctrl+G で分解能の比較を開きます\n"
                                "トラック 1  オフセット 0x16  ティック 120（1:1:120）  デルタ "
                                "120：480 → 120\n"
                                "分解能を決めているもの：トラック 1 のノートの開始 1 "
                                "個、トラックの終わり 1 個（これがなければ 1）"));
    }

    void doubleClickOnTheOptimalLineOpensTheComparison() {
        // Division 96: a note at tick 24, End of Track one tick later.
        dir_->Write("grid.mid", MidiFile(96, {{0x18, 0x90, 0x3C, 0x64, 0x01, 0xFF, 0x2F, 0x00}}));
        auto* files = form_->findChild<FileList*>("File1");
        files->setPath(QString::fromStdString(dir_->path().string()));
        // Deltas of 24 and 1 put the events at ticks 24 and 25. The common divisor of 96, 24 and
        // 25 is 1, so the file needs its full 96.
        files->setCurrentItem(files->findItems("grid.mid", Qt::MatchExactly).front());
        auto* line = form_->findChild<QLabel*>("Label1_2");
        // Before any check there is nothing to compare.
        QTest::mouseDClick(line, Qt::LeftButton);
        QVERIFY(!QApplication::activeModalWidget());

        QTest::mouseClick(form_->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(line->text(), QStringLiteral("最適分解能－96÷1＝96"));
        const ShownComparison shown =
            OpenComparison([&] { QTest::mouseDClick(line, Qt::LeftButton); });
        QCOMPARE(shown.title, QStringLiteral("分解能の比較 ― grid.mid"));
        // Its one track: the note at a quarter's quarter, End of Track a tick
        // later, which alone holds the file at 96.
        QCOMPARE(shown.tracks, QStringLiteral("トラック 1：分解能 96、ノート 1、ノートの分解能 4、"
                                              "クオンタイズ済み（グリッド 4）、"
                                              "分解能を決めているもの：トラックの終わり 1"));
        QCOMPARE(shown.recommendation,
                 QStringLiteral("推奨 96：これより粗い分解能はどれも許容するずれを超える"));
        // The twelve divisors of 96 and ten common resolutions more.
        QCOMPARE(shown.rows.size(), 22);
        // At 1 a tick is a whole quarter, so both events fall back to tick 0. End of Track moves
        // the furthest, 25 ticks; with no tempo event a quarter lasts 500 ms, and 25 ÷ 96 × 500
        // gives 130.21 ms.
        QCOMPARE(shown.rows[0], QStringList({"1", "丸め", "2", "1", "0", "130.21", "25.00", "1",
                                             "1:1:24", "ノートの開始 1、トラックの終わり 1"}));
        // At 4 the grid step is 24 old ticks. The note at 24 stays, and End of Track goes from 25
        // to 24: one tick, or 500 ÷ 96 = 5.21 ms.
        QCOMPARE(shown.rows[3], QStringList({"4", "丸め", "1", "0", "0", "5.21", "1.00", "1",
                                             "1:1:25", "トラックの終わり 1"}));
        // The file's own resolution moves nothing, so the cells that would name a track, a place
        // and the deciding events hold dashes.
        QCOMPARE(shown.rows[12], QStringList({"96", "正確・最適・推奨（1.00 ms 以内）", "0", "0",
                                              "0", "0.00", "0.00", "―", "―", "―"}));
        // A ÷1 file opens on its recommended row, here its division too.
        QCOMPARE(shown.highlighted, QStringLiteral("96"));
        // Every column in sight where the screen has room for them; on a
        // smaller screen the dialog fits it and the table scrolls sideways.
        QCOMPARE(shown.sidewaysScroll, shown.tableWidth + 60 > shown.screenWidth);
        QVERIFY(shown.width <= shown.screenWidth);
        // Nothing in it keeps it wider than a screen of 1024 × 768.
        QVERIFY2(shown.smallest <= 1024 - 24, qPrintable(QString::number(shown.smallest)));

        // The context menu's action, whose key is Ctrl+G, opens the same
        // comparison.
        auto* compare = line->findChild<QAction*>("CompareAction");
        QCOMPARE(compare->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
        QVERIFY(compare->isEnabled());
        const ShownComparison again = OpenComparison([&] { compare->trigger(); });
        QCOMPARE(again.title, QStringLiteral("分解能の比較 ― grid.mid"));
        QCOMPARE(again.rows, shown.rows);

        // After a failed check the result lines are of grid.mid, line 0 names
        // the failed file: no comparison is offered, and none opens.
        dir_->Write("bad.mid", {'R', 'I', 'F', 'F', 0, 0});
        // These six bytes do not begin with the MThd of a MIDI header, so the check fails. The
        // path is set again so that the new file can be found in the list.
        files->setPath(QString::fromStdString(dir_->path().string()));
        files->setCurrentItem(files->findItems("bad.mid", Qt::MatchExactly).front());
        QTest::mouseClick(form_->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(!compare->isEnabled());
        QVERIFY(line->toolTip().isEmpty());
        QTest::mouseDClick(line, Qt::LeftButton);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void anExactRowIsSavedWithoutAQuestion() {
        // Division 96, deltas of 24: optimal 4, the row selected on opening.
        dir_->Write("曲.mid", MidiFile(96, {{0x18, 0x90, 0x3C, 0x64, 0x18, 0x80, 0x3C, 0x00, 0x00,
                                             0xFF, 0x2F, 0x00}}));
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        // The deltas of 24, 24 and 0 put the events on quarters of a beat, so the 96 can shrink to
        // 4 with nothing moved and there is no loss to confirm. The Japanese file name also takes
        // the path through its conversions to and from UTF-8.
        InComparisonOf(*form_, dir_->path(), "曲.mid", [&](GridDialog& dialog) {
            // Alt+S is the button's; a shortcut needs an active window, which
            // the tests do not depend on, so the button is pressed.
            auto* button = dialog.findChild<QPushButton*>("SaveRowButton");
            QCOMPARE(button->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(
                ResultLine(dialog),
                QStringLiteral("曲-4.mid を分解能 4 で保存しました（動いたイベントはありません）"));
        });
        QVERIFY(questions.questions.isEmpty());
        // The suggestion is the song's folder with the resolution added to its name before the
        // extension. AskOutputPath is still called for an exact row; it is the rounding question
        // that is left out.
        QCOMPARE(questions.suggested, QStringList(QString::fromStdString(
                                          quorvel::Utf8FromPath(dir_->path() / "曲-4.mid"))));
        QCOMPARE(questions.beeps, 0);
    }

    // A save runs off the window's thread: while the file is read and written
    // the dialog takes no input (a second press starts no second save) and
    // its events, a repaint among them, still run.
    void aSaveLeavesTheWindowAnswering() {
        dir_->Write("曲.mid", MidiFile(96, {{0x18, 0x90, 0x3C, 0x64, 0x18, 0x80, 0x3C, 0x00, 0x00,
                                             0xFF, 0x2F, 0x00}}));
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        bool ranDuringTheSave = false;
        InComparisonOf(*form_, dir_->path(), "曲.mid", [&](GridDialog& dialog) {
            // Runs at the first event the window handles after the press.
            QTimer::singleShot(0, &dialog, [&] { ranDuringTheSave = !dialog.isEnabled(); });
            QTest::mouseClick(dialog.findChild<QPushButton*>("SaveRowButton"), Qt::LeftButton);
            // The click returns once the save is over, and by then the dialog has to take input
            // again.
            QVERIFY(dialog.isEnabled());
        });
        QVERIFY(ranDuringTheSave);
        QCOMPARE(CheckedLine(dir_->path() / "曲-4.mid"),
                 QStringLiteral("分解能－4  最適分解能－4÷1＝4"));
        QCOMPARE(CheckedLine(dir_->path() / "曲-4.mid"),
                 QStringLiteral("分解能－4  最適分解能－4÷1＝4"));
        QCOMPARE(questions.beeps, 0);
    }

    // A file held back by one track's pedal opens moving only that; the rows
    // that would move more say so, and lose the mark once everything may
    // move. Keeping the division writes the file at 960 on 4's grid.
    void theChoiceOfWhatMovesAndKeepingTheDivision() {
        // Division 960: track 1 plays sixteenths, track 2's pedal is a tick
        // late at 1 and 961.
        dir_->Write("held.mid", MidiFile(960, {{0x00, 0x90, 0x3C, 0x64, 0x81, 0x70, 0x80, 0x3C,
                                                0x40, 0x00, 0x90, 0x3E, 0x64, 0x81, 0x70, 0x80,
                                                0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                                               {0x01, 0xB0, 0x40, 0x7F, 0x87, 0x40, 0xB0, 0x40,
                                                0x00, 0x87, 0x3F, 0xFF, 0x2F, 0x00}}));
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "held.mid", [&](GridDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("GridTable");
            auto* choice = dialog.findChild<QComboBox*>("MoveChoice");
            auto* keep = dialog.findChild<QCheckBox*>("KeepDivision");
            // Finds a row by its resolution rather than by a fixed index and gives its state from
            // column 1. An unknown resolution gives an empty string, which fails the comparison.
            const auto stateOf = [&](const QString& resolution) {
                for (int row = 0; row < table->rowCount(); ++row) {
                    if (table->item(row, 0)->text() == resolution) {
                        return table->item(row, 1)->text();
                    }
                }
                return QString();
            };
            QVERIFY(choice->isVisible());
            QCOMPARE(choice->count(), 2);
            QCOMPARE(choice->currentText(),
                     QStringLiteral("分解能を決めているものだけ（トラック 2 のペダル）"));
            // At 3 the grid step is 960 ÷ 3 = 320 ticks, and track 1's notes at 240 are off it as
            // well. On 4's grid of 240 the notes are in place and only the pedal goes, from 1 to 0
            // and from 961 to 960.
            QCOMPARE(stateOf(QStringLiteral("3")), QStringLiteral("丸め・ほかも動く"));
            QVERIFY(keep->isEnabled());
            QTest::mouseClick(keep, Qt::LeftButton);
            QVERIFY(keep->isChecked());
            // This saves the row selected on opening, the one for 4. The choice of what may move
            // is changed only after the save, so the file is written with the pedal alone allowed
            // to move.
            QTest::mouseClick(dialog.findChild<QPushButton*>("SaveRowButton"), Qt::LeftButton);
            QTest::keyClick(choice, Qt::Key_Up);
            QCOMPARE(choice->currentIndex(), 0);
            QCOMPARE(stateOf(QStringLiteral("3")), QStringLiteral("丸め"));
        });
        QCOMPARE(questions.questions.size(), 1);
        QVERIFY(questions.questions[0].contains(QStringLiteral("分解能 960 のまま保存します")));
        // The name carries the grid, 4, while the division written stays 960. With the pedal on
        // the grid the common divisor is 240, and 960 ÷ 240 = 4.
        QCOMPARE(CheckedLine(dir_->path() / "held-4.mid"),
                 QStringLiteral("分解能－960  最適分解能－960÷240＝4"));
    }

    void theToleranceFieldMarksTheRecommendedRow() {
        // Division 96: a note at tick 24, End of Track one tick later. At 4
        // the end moves a tick of 96, 5.21 ms.
        dir_->Write("grid.mid", MidiFile(96, {{0x18, 0x90, 0x3C, 0x64, 0x01, 0xFF, 0x2F, 0x00}}));
        InComparisonOf(*form_, dir_->path(), "grid.mid", [&](GridDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("GridTable");
            auto* tolerance = dialog.findChild<QLineEdit*>("Tolerance");
            QCOMPARE(tolerance->text(), QStringLiteral("1.00"));
            // The old text has to be selected first, so that the typed keys replace 1.00 rather
            // than add to it.
            tolerance->selectAll();
            QTest::keyClicks(tolerance, QStringLiteral("10"));
            // The 5.21 ms of row 4 now fit the 10 ms. The coarser 3 does not: its step is 32
            // ticks, and the note at 24 would move 8 of them, about 42 ms. The mark therefore goes
            // to row 4 and leaves the row of 96.
            QCOMPARE(table->item(3, 1)->text(), QStringLiteral("丸め・推奨（10.00 ms 以内）"));
            QCOMPARE(table->item(12, 1)->text(), QStringLiteral("正確・最適"));
        });
    }

    void enterOnARowSavesItAndALossyOneAsksFirst() {
        // kSong: division 480, a note at tick 120. At 1 it moves.
        FakeSaveQuestions questions;
        questions.confirm = false;
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "song.mid", [&](GridDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("GridTable");
            table->setFocus();
            table->selectRow(0);
            QTest::keyClick(table, Qt::Key_Return);
            // The refusal ends the save at once: one question was put, no path was asked for and
            // no file exists. The second Enter, with the answer changed, goes through on the same
            // row.
            QCOMPARE(questions.questions.size(), 1);
            QVERIFY(questions.suggested.isEmpty());
            QVERIFY(!std::filesystem::exists(dir_->path() / "song-1.mid"));
            questions.confirm = true;
            QTest::keyClick(table, Qt::Key_Return);
        });
        QCOMPARE(questions.questions.size(), 2);
        // Both events stand at tick 120, and at 1 they round down to 0. They move 120 of 480
        // ticks, a quarter of a beat, which is 125 ms at the default 500 ms per beat.
        QVERIFY(questions.questions[0].contains(QStringLiteral("動くイベント: 2 個（全 2 個）")));
        QVERIFY(questions.questions[0].contains(
            QStringLiteral("最大のずれ: 125.00 ms（元の分解能 480 で 120.00 ティック）")));
        QCOMPARE(CheckedLine(dir_->path() / "song-1.mid"),
                 QStringLiteral("分解能－1  最適分解能－1÷1＝1"));
    }

    void aTypedResolutionFinerThanTheDivisionIsSaved() {
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "song.mid", [&](GridDialog& dialog) {
            // 960 is twice the song's 480, so tick 120 becomes 240 exactly and no rounding
            // question comes up. The finer file still needs only 960 ÷ 240 = 4.
            dialog.findChild<QSpinBox*>("TypedResolution")->setValue(960);
            QTest::mouseClick(dialog.findChild<QPushButton*>("SaveTypedButton"), Qt::LeftButton);
        });
        QVERIFY(questions.questions.isEmpty());
        QCOMPARE(CheckedLine(dir_->path() / "song-960.mid"),
                 QStringLiteral("分解能－960  最適分解能－960÷240＝4"));
    }

    void theInputChosenAsTheOutputIsRefused() {
        FakeSaveQuestions questions;
        // Resolution 4 is exact for this song, so the chosen path is the one thing left that can
        // stop the save.
        questions.output = QString::fromStdString(quorvel::Utf8FromPath(dir_->path() / "song.mid"));
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "song.mid", [&](GridDialog& dialog) {
            dialog.saveAt(4);
            QCOMPARE(ResultLine(dialog), QStringLiteral("出力先が入力ファイルです"));
        });
        QCOMPARE(questions.beeps, 1);
        // Reads the bytes back, because a refusal that came after the file had been opened for
        // writing could already have emptied it.
        QCOMPARE(dir_->Read("song.mid"), kSong);
    }

    void aFileThatWouldBeWrittenFromAGuessIsRefused() {
        // A data byte after a text event: the check reads on under running
        // status 0xFF; a writer must not guess.
        dir_->Write("meta.mid", MidiFile(96, {{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'a',
                                               0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}}));
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "meta.mid", [&](GridDialog& dialog) {
            dialog.saveAt(96);
            // The offset points at the stray byte itself: 22 bytes of headers, 4 for the note, 5
            // for the text event and 1 for the delta put the 0x3C at 32, which is 0x20.
            QCOMPARE(ResultLine(dialog),
                     QStringLiteral("トラック番号 1でメタイベントかシステムエクスクルーシブの直後に"
                                    "ステータスのないデータがあります (オフセット－0x20)"));
        });
        QCOMPARE(questions.beeps, 1);
        // The song is refused before a path is asked for, even at its own division of 96, where no
        // event would have to move.
        QVERIFY(questions.suggested.isEmpty());
        // The five entries from init() and meta.mid make six, hidden file and folder included. A
        // seventh would mean that the refused save left an output or a temporary file behind.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir_->path()),
                               std::filesystem::directory_iterator()),
                 6);
    }

    void keyboardAloneChecksTheFirstFile() {
        form_->show();
        auto* files = form_->findChild<QListWidget*>("File1");
        // As after taking the focus: a current item, nothing selected. The
        // first arrow selects it, and Enter reaches the default button.
        files->setFocus();
        files->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        QTest::keyClick(files, Qt::Key_Down);
        QTest::keyClick(files, Qt::Key_Return);
        QCOMPARE(Lines(*form_), QStringList({"ファイル名－ LOUD.MID", "分解能－96",
                                             "最適分解能－96÷96＝1", "計算中－1/1"}));
    }

    // The button stays usable with no file chosen, and pressing it then must leave the lines as
    // they were, without even the message that there is no file.
    void checkButtonWithoutSelectionDoesNothing() {
        QTest::mouseClick(form_->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(Lines(*form_), QStringList({"ファイル名－", "分解能－", "最適分解能－", ""}));
    }

    // A QDialog rejects itself on Escape by default, so the form has to keep that key from closing
    // it.
    void escapeDoesNotCloseTheWindow() {
        form_->show();
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QVERIFY(form_->isVisible());
    }

    void closingDuringCheckStopsItThenCloses() {
        // Three tracks make the progress tell where the check stopped: it ends at 1/3. The
        // resolution line is still bare, since a stopped check shows no result.
        dir_->Write("long.mid", MidiFile(480, {kEndOfTrack, kEndOfTrack, kEndOfTrack}));
        form_ = std::make_unique<Form1>();
        form_->show();
        auto* files = form_->findChild<QListWidget*>("File1");
        files->setCurrentItem(files->findItems("long.mid", Qt::MatchExactly).front());
        // Arrives during the check's first pause for window events: the
        // window stays until the check has stopped.
        bool stayedForTheCheck = false;
        QTimer::singleShot(0, form_.get(), [&] {
            form_->close();
            stayedForTheCheck = form_->isVisible();
        });
        // The click returns after the check has stopped, and the close that was asked for
        // meanwhile has then been carried out.
        QTest::mouseClick(form_->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY(stayedForTheCheck);
        QVERIFY(!form_->isVisible());
        QCOMPARE(Lines(*form_)[3], QStringLiteral("計算中－1/3"));
        QCOMPARE(Lines(*form_)[1], QStringLiteral("分解能－"));
    }

    void closingAnIdleWindowEndsItAsADialogEnds() {
        form_->show();
        // The spy makes sure that closing ends the dialog through finished(), exactly once, and
        // does not merely hide the window.
        QSignalSpy finished(form_.get(), &QDialog::finished);
        QVERIFY(form_->close());
        QVERIFY(!form_->isVisible());
        QCOMPARE(finished.count(), 1);
    }

    // The file lies in a folder the window is not showing, so the drop must first move the lists
    // there, then select the file and check it. QObject::event() is public while QWidget's is
    // protected, which is why the event is sent through a QObject pointer.
    void droppedFileIsSelectedAndChecked() {
        quorvel::testing::TempDirectory other;
        other.Write("dropped.mid", kSong);
        QMimeData mime;
        mime.setUrls(
            {QUrl::fromLocalFile(QString::fromStdString((other.path() / "dropped.mid").string()))});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // Straight to the window: the application passes a drop on only to the
        // target of a drag that the platform started.
        static_cast<QObject*>(form_.get())->event(&drop);
        const auto selected = form_->findChild<QListWidget*>("File1")->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front()->text(), QStringLiteral("dropped.mid"));
        QCOMPARE(Lines(*form_)[0], QStringLiteral("ファイル名－ dropped.mid"));
        QCOMPARE(Lines(*form_)[2], QStringLiteral("最適分解能－480÷120＝4"));
    }

    void aFileGivenFromOutsideIsShownAndChecked() {
        quorvel::testing::TempDirectory other;
        other.Write("given.mid", kSong);
        // Takes the same course as a drop, but is called directly with a full path: the list goes
        // to the file's folder, the file is selected and the check has run by the time the call
        // returns.
        form_->openFiles({QString::fromStdString((other.path() / "given.mid").string())});
        QCOMPARE(form_->findChild<QListWidget*>("File1")->selectedItems().front()->text(),
                 QStringLiteral("given.mid"));
        QCOMPARE(Lines(*form_), QStringList({"ファイル名－ given.mid", "分解能－480",
                                             "最適分解能－480÷120＝4", "計算中－1/1"}));
    }

    // Names that must not start a check. The first row is two files that would each be accepted
    // alone: more than one path at a time counts as no file. The others are kept out by their
    // extension, by being hidden or a folder, or by not existing.
    void whatNamesNoFileTheListWouldShowIsNoFile_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two files") << QStringList{"song.mid", "LOUD.MID"};
        QTest::newRow("not *.mid") << QStringList{"notes.txt"};
        QTest::newRow("missing") << QStringList{"missing.mid"};
        QTest::newRow("hidden") << QStringList{".hidden.mid"};
        QTest::newRow("a folder") << QStringList{"folder.mid"};
    }
    void whatNamesNoFileTheListWouldShowIsNoFile() {
        QFETCH(QStringList, names);
        // The entries are made in another folder than the one shown, so accepting a path by
        // mistake would move the lists there.
        quorvel::testing::TempDirectory other;
        for (const char* name : {"song.mid", "LOUD.MID", "notes.txt", ".hidden.mid"}) {
            other.Write(name, kSong);
        }
        std::filesystem::create_directory(other.path() / "folder.mid");
        QStringList paths;
        for (const QString& name : names) {
            paths << QString::fromStdString(other.path().string()) + '/' + name;
        }
        const QString before = form_->findChild<QListWidget*>("File1")->item(0)->text();
        form_->openFiles(paths);
        // The message goes to the progress line, and the three result lines keep their starting
        // texts.
        QCOMPARE(Lines(*form_),
                 QStringList({"ファイル名－", "分解能－", "最適分解能－", "ファイルがありません"}));
        // The lists stay where the window opened.
        QCOMPARE(form_->findChild<QListWidget*>("File1")->item(0)->text(), before);
        QVERIFY(form_->findChild<QListWidget*>("File1")->selectedItems().isEmpty());
    }

    void aLongFileNameKeepsItsLabelWordAndExtensionInSight() {
        // 40 letters on either side of the Japanese part make the name far too wide for the
        // label's 393 pixels, so the middle has to give way.
        const std::string name =
            std::string(40, 'x') + "とても長い名前の曲" + std::string(40, 'y') + ".mid";
        dir_->Write(name, kSong);
        form_ = std::make_unique<Form1>();
        form_->show();
        form_->openFiles({QString::fromStdString((dir_->path() / name).string())});
        auto* line = form_->findChild<FileNameLabel*>("Label1_0");
        QVERIFY(line);
        // The line itself is what the check set.
        QCOMPARE(line->text(), QStringLiteral("ファイル名－ ") + QString::fromStdString(name));
        // The tooltip gives the whole path, folder and all.
        QCOMPARE(line->toolTip(), QString::fromStdString((dir_->path() / name).string()));
        // text() keeps the full line and shownText() gives what is painted. The cut has to fall in
        // the middle, marked with an ellipsis (U+2026), and the result must fit the label's inner
        // width, measured in its own font.
        const QString shown = line->shownText();
        QVERIFY2(shown.startsWith(QStringLiteral("ファイル名－ xxx")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("yyy.mid")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width());
    }

    void aShortFileNameIsShownWhole() {
        form_->show();
        // A bare name works here because init() made the test's folder the current directory.
        form_->openFiles({QStringLiteral("song.mid")});
        auto* line = form_->findChild<FileNameLabel*>("Label1_0");
        QCOMPARE(line->shownText(), QStringLiteral("ファイル名－ song.mid"));
    }

    void theCursorIsBusyForTheWholeCheck() {
        dir_->Write("long.mid", MidiFile(480, {kEndOfTrack, kEndOfTrack, kEndOfTrack}));
        form_ = std::make_unique<Form1>();
        form_->show();
        // Stays empty if the timer found no override cursor or did not run during the check, so
        // the comparison below fails in both cases.
        std::optional<Qt::CursorShape> during;
        // Arrives during the check's first pause for window events.
        QTimer::singleShot(0, form_.get(), [&] {
            if (const QCursor* cursor = QApplication::overrideCursor()) {
                during = cursor->shape();
            }
        });
        form_->openFiles({QStringLiteral("long.mid")});
        QCOMPARE(during, std::optional(Qt::WaitCursor));
        // Override cursors form a stack, so a null here shows that the check took back what it
        // set.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void theFileListFollowsItsFolder() {
        auto* files = form_->findChild<QListWidget*>("File1");
        files->setCurrentItem(files->findItems("song.mid", Qt::MatchExactly).front());
        dir_->Write("new.mid", kSong);
        std::filesystem::remove(dir_->path() / "LOUD.MID");
        // Change notices from the file system arrive through the event loop some time later.
        // QTRY_COMPARE keeps processing events until the list matches or its time runs out; a
        // plain comparison would look too early.
        QTRY_COMPARE(ItemTexts(*files), QStringList({"new.mid", "song.mid"}));
        // The refill must keep the selection by name. Once that file itself is deleted the
        // selection must be empty and not pass to a neighbour.
        QCOMPARE(files->selectedItems().front()->text(), QStringLiteral("song.mid"));
        std::filesystem::remove(dir_->path() / "song.mid");
        QTRY_COMPARE(ItemTexts(*files), QStringList({"new.mid"}));
        QVERIFY(files->selectedItems().isEmpty());
    }

    void versionBoxShowsTitleIconTextAndClosesWithOk() {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // The box blocks the click on Command2 below, so the timer is queued first. It copies what
        // the box shows into locals, as the box may be gone once the click returns, and presses Ok
        // to let that call go on.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(form_->findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Quorvel バージョン情報"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, 1);
        QCOMPARE(text, QStringLiteral("最適分解能計算ソフト ― Quorvel\n") + QString(40, ' ') +
                           "Version " + QUORVEL_VERSION);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Times are handed in, so the test needs no waiting. The first call is due, half a frame later
    // is too soon, and exactly one frame later is due again. That last yes starts a new frame, so
    // one millisecond more is too soon.
    void pausesRunEventsAtMostOncePerFrame() {
        PauseThrottle throttle;
        const auto start = PauseThrottle::Clock::now();
        QVERIFY(throttle.Due(start));
        QVERIFY(!throttle.Due(start + PauseThrottle::kFrame / 2));
        QVERIFY(throttle.Due(start + PauseThrottle::kFrame));
        QVERIFY(!throttle.Due(start + PauseThrottle::kFrame + std::chrono::milliseconds(1)));
    }

    // Last: once installed, Qt's own texts stay Japanese for the process.
    void theListAndStripFollowTheChosenRow() {
        // Division 480 in 4/4: track 1 plays C4 at 1,927 and 11,533, track 2
        // E4 at 11,530. At 4 they move, in bars 2 and 7 only.
        dir_->Write("bars.mid", MidiFile(480, {{0x8F, 0x07, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C,
                                                0x40, 0xCA, 0x0E, 0x90, 0x3C, 0x64, 0x78, 0x80,
                                                0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                                               {0xDA, 0x0A, 0x91, 0x40, 0x64, 0x81, 0x70, 0x81,
                                                0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
        FakeSaveQuestions questions;
        form_->useSaveQuestions(questions);
        InComparisonOf(*form_, dir_->path(), "bars.mid", [&](GridDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("GridTable");
            auto* summary = dialog.findChild<QLabel*>("MovesSummary");
            auto* list = dialog.findChild<QTableView*>("MovesList");
            auto* strip = dialog.findChild<MovesStrip*>("MovesStrip");
            QVERIFY(table && summary && list && strip);
            // It opens on the recommended row, 144, which moves track 1's
            // events by less than 1 ms.
            QCOMPARE(summary->text(),
                     QStringLiteral("分解能 144 で動くイベント 5（トラック 1：5）"));
            QCOMPARE(list->model()->rowCount(), 5);

            const auto rowOf = [&](const QString& resolution) {
                for (int r = 0; r < table->rowCount(); ++r) {
                    if (table->item(r, 0)->text() == resolution) {
                        return r;
                    }
                }
                return -1;
            };
            // Chosen by keys: the table keeps the focus through the busy
            // work, so that the next key moves on from the row.
            table->setFocus();
            table->selectRow(rowOf(QStringLiteral("3")));
            QTest::keyClick(table, Qt::Key_Down);
            QCOMPARE(table->currentRow(), rowOf(QStringLiteral("4")));
            QVERIFY(table->hasFocus());
            // At 4 a step is 120 ticks, and every event is off it: 1,927 goes to 1,920 and 11,530
            // to 11,520. Note-offs and the two End of Track events count too, which makes five and
            // three.
            QCOMPARE(summary->text(),
                     QStringLiteral("分解能 4 で動くイベント 8（トラック 1：5、トラック 2：3）"));
            QCOMPARE(list->model()->rowCount(), 8);
            QCOMPARE(list->model()->index(0, 2).data().toString(),
                     QStringLiteral("ノートオン C4 ch 1"));
            // In time: track 2's note in bar 7 comes third, before track 1's.
            QCOMPARE(list->model()->index(2, 1).data().toString(), QStringLiteral("7:1:010"));
            QVERIFY(strip->isVisible());
            // A bar of 4/4 has 1,920 ticks, so 1,927 is in bar 2 and 11,533 in bar 7, which starts
            // at 11,520. The largest moves there are 7 and 13 ticks, and at 500 ÷ 480 ms a tick
            // they give 7.29 and 13.54 ms.
            QCOMPARE(strip->accessibleDescription(),
                     QStringLiteral("小節 2：最大 7.29 ms、小節 7：最大 13.54 ms"));

            // The picture: seven bars across, bars 2 and 7 shaded, bar 4
            // blank, bar 7 the darkest.
            const QImage picture = strip->grab().toImage();
            // Samples the middle of a bar: seven bars are fourteen halves, so bar 4 is at 7/14 of
            // the width. It uses the picture's own size, which on a scaled screen can differ from
            // the widget's; the click below uses the widget's size instead.
            const auto colourOfBar = [&](int bar) {
                return picture.pixelColor((2 * bar - 1) * picture.width() / 14,
                                          picture.height() / 2);
            };
            const QColor blank = strip->palette().color(QPalette::Base);
            QCOMPARE(colourOfBar(4), blank);
            QVERIFY(colourOfBar(2) != blank);
            QVERIFY(colourOfBar(7) != colourOfBar(2));

            // A click on bar 7 brings its first move, the list's third row.
            QTest::mouseClick(strip, Qt::LeftButton, {},
                              QPoint((2 * 7 - 1) * strip->width() / 14, strip->height() / 2));
            QCOMPARE(list->currentIndex().row(), 2);
            // By keys: Home to bar 2, Enter.
            strip->setFocus();
            QTest::keyClick(strip, Qt::Key_Home);
            QTest::keyClick(strip, Qt::Key_Return);
            QCOMPARE(list->currentIndex().row(), 0);

            // Ctrl+C copies the chosen rows under the header, not one cell;
            // 一覧を保存… writes the whole list beside the song.
            list->selectionModel()->select(list->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
            const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
            QCOMPARE(copied.size(), 4); // the header, two rows, the last line's end
            QVERIFY(copied[0].startsWith(QStringLiteral("トラック\t位置")));
            QVERIFY(copied[1].startsWith(QStringLiteral("1\t2:1:007\tノートオン C4 ch 1\t")));
            QVERIFY(copied[2].startsWith(QStringLiteral("2\t7:1:010\t")));
            QTest::mouseClick(dialog.findChild<QPushButton*>("SaveMovesButton"), Qt::LeftButton);
            QCOMPARE(ResultLine(dialog),
                     QStringLiteral("一覧を bars-4-moves.csv に保存しました（8 行）"));
            QVERIFY(QFileInfo::exists(
                QString::fromStdString((dir_->path() / "bars-4-moves.csv").string())));

            // A click on a header sorts the list by it, and marks it; a
            // second click sorts the other way.
            QHeaderView* header = list->horizontalHeader();
            // Takes the section's position in the viewport, which accounts for sideways scrolling,
            // and clicks its middle, clear of the edges where a press would start a resize.
            const auto clickHeader = [&](int section) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(section) +
                                             header->sectionSize(section) / 2,
                                         header->height() / 2));
            };
            clickHeader(6);
            // Sorted as text, 13.54 would come before 7.29, so this also shows that the column is
            // sorted by number.
            QCOMPARE(list->model()->index(0, 6).data().toString(), QStringLiteral("7.29"));
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), 6);
            QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
            clickHeader(6);
            QCOMPARE(list->model()->index(0, 6).data().toString(), QStringLiteral("13.54"));
            // Several of track 1's events share the largest move of 13.54 ms. The earliest, at
            // 11,533, comes first in descending order too, so equal moves stay in time order and
            // the list is not simply turned round.
            QCOMPARE(list->model()->index(0, 3).data().toString(), QStringLiteral("11533"));
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

            // The optimal row moves nothing: no list, no strip.
            table->selectRow(rowOf(QStringLiteral("480")));
            QCOMPARE(summary->text(), QStringLiteral("分解能 480 で動くイベントはありません"));
            QCOMPARE(list->model()->rowCount(), 0);
            // Only an explicit hide makes isHidden() true, so the strip is put away rather than
            // left blank.
            QVERIFY(strip->isHidden());
        });
    }

    void anotherRowsListStartsAtItsFirstMove() {
        // Division 96, four hundred notes a tick off the grid of 2: every
        // row below 96 moves them all, far more than the list shows at once.
        quorvel::testing::Bytes events;
        for (int i = 0; i < 400; ++i) {
            // Each round is a delta of 49, a note-on, a delta of 1 and a note-off, so the pairs
            // are 50 ticks apart and the track has 800 note events.
            events.insert(events.end(), {0x31, 0x90, 0x3C, 0x64, 0x01, 0x80, 0x3C, 0x40});
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        dir_->Write("long.mid", MidiFile(96, {events}));
        InComparisonOf(*form_, dir_->path(), "long.mid", [&](GridDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("GridTable");
            auto* list = dialog.findChild<QTableView*>("MovesList");
            QVERIFY(table && list);
            table->selectRow(0);
            list->scrollToBottom();
            // Makes sure that the list really was scrolled down; without that, the final check for
            // 0 would pass even if choosing another row did nothing to the position.
            QVERIFY(list->verticalScrollBar()->value() > 0);
            table->selectRow(1);
            QVERIFY(list->model()->rowCount() > 100);
            QCOMPARE(list->verticalScrollBar()->value(), 0);
        });
    }

    // translate() gives back the English source text when no translation is found, so both
    // comparisons fail if a catalogue is missing. The test does not take the translations out
    // again, so a test placed after it could see Qt's texts in Japanese.
    void qtsOwnTextsAreJapaneseToo() {
        QVERIFY(InstallJapaneseTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("キャンセル"));
        QVERIFY(QCoreApplication::translate("QFileDialog",
                                            "%1 already exists.\nDo you want to replace it?")
                    .contains(QStringLiteral("既に")));
    }

private:
    // Declared before the form, so that if the members are destroyed with the object, in reverse
    // order, the window still goes before its folder.
    std::unique_ptr<quorvel::testing::TempDirectory> dir_;
    std::unique_ptr<Form1> form_;
};

// Supplies main(), which creates the QApplication that the widgets need and runs the slots. The
// class is declared in a source file, so its generated moc code has to be included after it for
// the Q_OBJECT parts to be defined.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
