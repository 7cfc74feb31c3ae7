/*
 * Draws the main window with Qt widgets, hands what the user does to presenter_, and carries out
 * what the presenter asks through the view methods further down. Choosing a folder, for example,
 * goes from Dir1 to FolderChosen, comes back as ShowFolder, and Dir1's pathChanged then leads
 * through FolderChanged to the file and drive lists. A check runs inside the handler that started
 * it, so that handler returns only when the check is over.
 */
#include "Form1.h"

#include "BusyCursor.h"
#include "DirectoryList.h"
#include "DisplayTexts.h"
#include "DriveList.h"
#include "FileList.h"
#include "FileNameLabel.h"
#include "GridDialog.h"
#include "QtText.h"
#include "WindowLayout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <vector>

namespace {

namespace layout = quorvel::window;

// The window is laid out in twips, at 15 twips to a pixel.
constexpr int Px(int twips) { return twips / layout::kTwipsPerPixel; }

// Each value is divided on its own and loses its remainder: kDrive1's 120, 1920, 3015 and 300
// twips become 8, 128, 201 and 20 pixels.
QRect Pixels(layout::Twips twips) {
    return {Px(twips.left), Px(twips.top), Px(twips.width), Px(twips.height)};
}

// Built before main runs; the text it reads is constexpr and so ready by then.
const QString kFontFamily = FromUtf8(layout::kFontFamily);

// The window names its classic Japanese UI face; where that face is missing
// a metric-compatible gothic stands in, so that Japanese never shows as boxes.
void SubstituteFonts() {
    QFont::insertSubstitutions(kFontFamily,
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
}

QFont Font(double pointSize) {
    QFont font(kFontFamily);
    // The floating-point setter keeps the quarter point of 11.25.
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
// button are asked for.
Form1::Form1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    SubstituteFonts();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromUtf8(layout::kCaption));
    setFont(Font(layout::kWindowPointSize));
    // 432 by 295 pixels. The controls stand at absolute positions, so the window must not be
    // resized.
    setFixedSize(Px(layout::kClientArea.width), Px(layout::kClientArea.height));
    move(Px(layout::kClientArea.left), Px(layout::kClientArea.top));
    setAcceptDrops(true);
    createControls();

    // currentIndexChanged also fires for changes made in code, so showDriveOf has to stay silent:
    // otherwise following a folder would send the folder list to the drive itself.
    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { presenter_.DriveChosen(); });
    connect(Dir1, &DirectoryList::pathChanged, this, [this] { presenter_.FolderChanged(); });
    connect(Dir1, &DirectoryList::folderChosen, this,
            [this](const QString& folder) { presenter_.FolderChosen(ToUtf8(folder)); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { presenter_.CheckRequested(); });
    connect(Command1, &QPushButton::clicked, this, [this] { presenter_.CheckRequested(); });
    connect(Command2, &QPushButton::clicked, this, [this] { presenter_.VersionRequested(); });

    // Must come after the connections: Open only moves Dir1, and the file and drive lists follow
    // by way of pathChanged.
    presenter_.Open();
    Drive1->setFocus();
}

void Form1::createControls() {
    const QFont listFont = Font(layout::kListPointSize);

    // The dialog is the parent of each control and deletes it; the member pointers own nothing.
    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(Pixels(layout::kDrive1));
    Drive1->setFont(listFont);

    Dir1 = new DirectoryList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(Pixels(layout::kDir1));
    Dir1->setFont(listFont);

    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(Pixels(layout::kFile1));
    File1->setFont(listFont);

    Command1 = new QPushButton(FromUtf8(layout::kCheckButtonText), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Pixels(layout::kCommand1));
    // Enter presses this button unless the focused control uses the key itself or is another
    // button.
    Command1->setDefault(true);

    Command2 = new QPushButton(FromUtf8(layout::kVersionButtonText), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Pixels(layout::kCommand2));

    const std::array<std::string_view, 4> texts{quorvel::kFileNameLabel, quorvel::kResolutionLabel,
                                                quorvel::kOptimalResolutionLabel, ""};
    fileNameLine_ = new FileNameLabel(FromUtf8(texts[0]), this);
    Label1[0] = fileNameLine_;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (Label1[i] == nullptr) {
            Label1[i] = new QLabel(FromUtf8(texts[i]), this);
        }
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(Pixels(layout::kLabel1.at(i)));
        Label1[i]->setAlignment(Qt::AlignCenter);
    }
    // The optimal-resolution line opens the comparison of resolutions, by a
    // double-click or from its context menu.
    QLabel* optimalLine = Label1[quorvel::kOptimalResolutionLine];
    // QLabel has no double-click signal, so eventFilter catches the event.
    optimalLine->installEventFilter(this);
    optimalLine->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* compare = new QAction(FromUtf8(layout::kCompareActionText), optimalLine);
    // OfferComparison and WithdrawComparison look the action up by this name among the label's
    // children, so the name and the parent must stay in step with them.
    compare->setObjectName(QStringLiteral("CompareAction"));
    // Disabled until a check completes, which covers the menu and the shortcut. A double-click
    // does not pass through the action; the presenter answers it with a beep while there is
    // nothing to compare.
    compare->setEnabled(false);
    compare->setShortcut(QKeySequence(FromUtf8(layout::kCompareKeyText)));
    // The action hangs on a label, but its key has to work whichever control has the focus.
    compare->setShortcutContext(Qt::WindowShortcut);
    connect(compare, &QAction::triggered, this, [this] { presenter_.ComparisonRequested(); });
    optimalLine->addAction(compare);

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, Command1);
    setTabOrder(Command1, Command2);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1[quorvel::kOptimalResolutionLine] &&
        event->type() == QEvent::MouseButtonDblClick) {
        presenter_.ComparisonRequested();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape; this window closes only when the user
    // closes it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // A refusal means a running check was told to stop; the presenter calls Close once it has
    // ended.
    if (!presenter_.CloseRequested()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Qt delivers a drop only after the drag was accepted here, so dropEvent can take the first
    // URL without looking again. Further URLs are ignored.
    if (!urls.isEmpty() && urls.front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const QString dropped = event->mimeData()->urls().front().toLocalFile();
    event->acceptProposedAction();
    presenter_.FileDropped(ToUtf8(dropped));
}

void Form1::openFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) {
        files.push_back(ToUtf8(path));
    }
    // The whole list is passed on, since the presenter checks a file only when exactly one is
    // given.
    presenter_.FilesGiven(files);
}

std::string Form1::ChosenDrive() const { return ToUtf8(Drive1->drive()); }

void Form1::ShowDriveOf(const std::string& folder) { Drive1->showDriveOf(FromUtf8(folder)); }

std::string Form1::Folder() const { return ToUtf8(Dir1->path()); }

// The signal is handled before setPath returns, so File1 already shows the new folder when the
// presenter goes on to select a file in it.
void Form1::ShowFolder(const std::string& folder) { Dir1->setPath(FromUtf8(folder)); }

std::string Form1::FileListFolder() const {
    // Qt's paths use forward slashes; on Windows this gives the presenter backslashes.
    return ToUtf8(QDir::toNativeSeparators(File1->path()));
}

std::string Form1::SelectedFile() const { return ToUtf8(File1->selectedName()); }

void Form1::ShowFilesOf(const std::string& folder) { File1->setPath(FromUtf8(folder)); }

bool Form1::SelectFile(const std::string& name) { return File1->selectName(FromUtf8(name)); }

void Form1::SetLine(int line, std::string_view text) {
    if (line == quorvel::kFileNameLine) {
        fileNameLine_->setText(FromUtf8(text));
        // Painted now: the file is read next, which can take seconds.
        fileNameLine_->repaint();
        return;
    }
    // at() throws for a line past the last label; a negative line becomes a huge index and throws
    // as well.
    Label1.at(static_cast<std::size_t>(line))->setText(FromUtf8(text));
}

void Form1::ShowFileNameTip(std::string_view path) { fileNameLine_->setToolTip(FromUtf8(path)); }

void Form1::OfferComparison(std::string_view tip) {
    QLabel* optimalLine = Label1[quorvel::kOptimalResolutionLine];
    optimalLine->setToolTip(FromUtf8(tip));
    optimalLine->findChild<QAction*>(QStringLiteral("CompareAction"))->setEnabled(true);
}

void Form1::WithdrawComparison() {
    QLabel* optimalLine = Label1[quorvel::kOptimalResolutionLine];
    optimalLine->setToolTip(QString());
    optimalLine->findChild<QAction*>(QStringLiteral("CompareAction"))->setEnabled(false);
}

void Form1::Beep() { QApplication::beep(); }

// Handlers of this window can run in here, in the middle of a check, among them a second check
// request or a close.
void Form1::RunPendingEvents() { QCoreApplication::processEvents(); }

// Qt stacks override cursors, so each true needs its own false; the presenter's Busy object pairs
// them.
void Form1::SetBusy(bool busy) { SetBusyCursor(busy); }

void Form1::ShowVersionBox(std::string_view title, std::string_view text) {
    QMessageBox::information(this, FromUtf8(title), FromUtf8(text));
}

void Form1::ShowComparison(const quorvel::window::GridComparison& comparison) {
    // On the stack despite having a parent: exec returns once the dialog is closed, and its
    // destructor then takes it off the parent's children.
    GridDialog dialog(comparison, *saveQuestions_, this);
    dialog.exec();
}

// Goes through closeEvent, so the presenter is asked again, and agrees now that no check is
// running.
void Form1::Close() { close(); }
