#include "Form1.h"

#include "BusyCursor.h"
#include "FileLoading.h"

#include "DirectoryList.h"
#include "DisplayTexts.h"
#include "DriveList.h"
#include "FileList.h"
#include "FileNameLabel.h"
#include "GridDialog.h"
#include "QtText.h"
#include "VersionBox.h"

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
#include <QMimeData>
#include <QPushButton>

namespace {

// The window is laid out in twips, at 15 twips to a pixel.
constexpr int Px(int twips) { return twips / 15; }

struct Place {
    int left;
    int top;
    int width;
    int height;
};

QRect Pixels(Place twips) {
    return {Px(twips.left), Px(twips.top), Px(twips.width), Px(twips.height)};
}

const QString kFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
constexpr double kWindowPointSize = 11.25;
constexpr double kListPointSize = 9;

// The window names its classic Japanese UI face; where that face is missing
// a metric-compatible gothic stands in, so that Japanese never shows as boxes.
void SubstituteFonts() {
    QFont::insertSubstitutions(kFontFamily,
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
}

QFont Font(double pointSize) {
    QFont font(kFontFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

// One line per delta time that brought the divisor down: where in the file the
// events stand that keep the resolution from being coarser.
QString StepsToolTip(const std::vector<quorvel::DivisorStep>& steps) {
    QStringList lines;
    for (const quorvel::DivisorStep& step : steps) {
        lines << QStringLiteral("トラック %1  オフセット 0x%2  ティック %3  デルタ %4：%5 → %6")
                     .arg(step.track)
                     .arg(QString::number(step.offset, 16).toUpper())
                     .arg(step.tick)
                     .arg(step.delta)
                     .arg(step.before)
                     .arg(step.after);
    }
    return lines.join('\n');
}

} // namespace

Form1::Form1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    SubstituteFonts();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("最適分解能計算ソフト－Quorvel"));
    setFont(Font(kWindowPointSize));
    setFixedSize(Px(6480), Px(4425));
    move(Px(1755), Px(1650));
    setAcceptDrops(true);
    createControls();

    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form1::Drive1_Change);
    connect(Dir1, &DirectoryList::pathChanged, this, &Form1::Dir1_Change);
    connect(File1, &QListWidget::itemDoubleClicked, this, &Form1::File1_DblClick);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);

    check_.AddObserver(steps_);
    check_.AddObserver(grid_);
    Dir1_Change();
    Drive1->setFocus();
}

void Form1::createControls() {
    const QFont listFont = Font(kListPointSize);

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(Pixels({120, 1920, 3015, 300}));
    Drive1->setFont(listFont);

    Dir1 = new DirectoryList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(Pixels({120, 120, 3015, 1770}));
    Dir1->setFont(listFont);

    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(Pixels({3240, 120, 3135, 2070}));
    File1->setFont(listFont);

    Command1 = new QPushButton(QStringLiteral("チェック開始"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Pixels({3240, 2280, 1335, 495}));
    Command1->setDefault(true);

    Command2 = new QPushButton(QStringLiteral("バージョン情報"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Pixels({4680, 2280, 1695, 495}));

    struct LabelSetup {
        Place place;
        std::string_view text;
    };
    const std::array<LabelSetup, 4> labels{{
        {{240, 3240, 5895, 255}, quorvel::kFileNameLabel},
        {{240, 3600, 5895, 255}, quorvel::kResolutionLabel},
        {{240, 3960, 5895, 255}, quorvel::kOptimalResolutionLabel},
        {{120, 2880, 6015, 255}, ""},
    }};
    fileNameLine_ = new FileNameLabel(FromUtf8(labels[0].text), this);
    Label1[0] = fileNameLine_;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (Label1[i] == nullptr) {
            Label1[i] = new QLabel(FromUtf8(labels[i].text), this);
        }
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(Pixels(labels[i].place));
        Label1[i]->setAlignment(Qt::AlignCenter);
    }
    // The optimal-resolution line opens the comparison of resolutions, by a
    // double-click or from its context menu.
    QLabel* optimalLine = Label1[quorvel::kOptimalResolutionLine];
    optimalLine->installEventFilter(this);
    optimalLine->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* compare = new QAction(QStringLiteral("分解能の比較…"), optimalLine);
    compare->setObjectName(QStringLiteral("CompareAction"));
    compare->setEnabled(false);
    connect(compare, &QAction::triggered, this, &Form1::showGridComparison);
    optimalLine->addAction(compare);

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, Command1);
    setTabOrder(Command1, Command2);
}

void Form1::Drive1_Change() {
    if (!Dir1->setPath(Drive1->drive())) {
        // A drive that cannot be read: stay on the directory shown.
        Beep();
        Drive1->showDriveOf(Dir1->path());
    }
}

void Form1::Dir1_Change() {
    File1->setPath(Dir1->path());
    Drive1->showDriveOf(Dir1->path());
}

void Form1::File1_DblClick() { checkSelectedFile(); }

void Form1::Command1_Click() { checkSelectedFile(); }

void Form1::Command2_Click() { ShowVersionBox(this); }

void Form1::checkSelectedFile() {
    // A start from a pause of the running check: that check is the one to
    // finish, show and, when asked, close after. The busy cursor says why
    // nothing happens.
    if (check_.IsRunning()) {
        return;
    }
    {
        // A big file takes seconds to read and walk.
        const BusyCursor busy;
        check_.StartCalc();
    }
    const quorvel::CheckOutcome& outcome = check_.Outcome();
    if (outcome.completed) {
        QLabel* optimalLine = Label1[quorvel::kOptimalResolutionLine];
        QString tip = QStringLiteral("ダブルクリックで分解能の比較を開きます");
        if (!steps_.Steps().empty()) {
            tip += '\n' + StepsToolTip(steps_.Steps());
        }
        optimalLine->setToolTip(tip);
        comparison_ = GridComparison{quorvel::ComposePath(FileListDirectory(), SelectedFileName()),
                                     File1->selectedName(), check_.GridRows(), outcome.Optimal()};
        optimalLine->findChild<QAction*>(QStringLiteral("CompareAction"))->setEnabled(true);
    }
    if (closeAfterCheck_) {
        closeAfterCheck_ = false;
        close();
    }
}

void Form1::showGridComparison() {
    if (!comparison_ || check_.IsRunning()) {
        return;
    }
    GridDialog dialog(*comparison_, *saveQuestions_, this);
    dialog.exec();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1[quorvel::kOptimalResolutionLine] &&
        event->type() == QEvent::MouseButtonDblClick) {
        showGridComparison();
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
    if (check_.IsRunning()) {
        check_.RequestStop();
        closeAfterCheck_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const QFileInfo dropped(event->mimeData()->urls().front().toLocalFile());
    event->acceptProposedAction();
    if (!Dir1->setPath(dropped.absolutePath()) || !File1->selectName(dropped.fileName())) {
        // Not a "*.mid" file the list can show: nothing to check.
        Beep();
        return;
    }
    checkSelectedFile();
}

void Form1::openFiles(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // Only a file the list would show moves the lists: anything else leaves
    // the window as it opened.
    const QFileInfo file(paths.front());
    const bool shown = paths.size() == 1 && File1->wouldShow(file) &&
                       Dir1->setPath(file.absolutePath()) && File1->selectName(file.fileName());
    if (!shown) {
        SetDisplayLine(quorvel::kStatusLine, quorvel::kNoFileText);
        Beep();
        return;
    }
    checkSelectedFile();
}

std::string Form1::FileListDirectory() const {
    return ToUtf8(QDir::toNativeSeparators(File1->path()));
}

std::string Form1::SelectedFileName() const { return ToUtf8(File1->selectedName()); }

void Form1::SetDisplayLine(int line, std::string_view text) {
    if (line == quorvel::kFileNameLine) {
        fileNameLine_->setLine(FromUtf8(text));
        // Painted now: the file is read next, which can take seconds.
        fileNameLine_->repaint();
        return;
    }
    Label1.at(static_cast<std::size_t>(line))->setText(FromUtf8(text));
}

void Form1::Beep() { QApplication::beep(); }

void Form1::ProcessPendingEvents() {
    if (pauseThrottle_.Due()) {
        QCoreApplication::processEvents();
    }
}
