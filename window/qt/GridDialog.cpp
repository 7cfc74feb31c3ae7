#include "GridDialog.h"

#include "BusyCursor.h"
#include "ComparisonTexts.h"
#include "MovesModel.h"
#include "MovesStrip.h"
#include "QtText.h"
#include "SaveQuestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace texts = quorvel::window;

GridDialog::GridDialog(quorvel::window::GridComparison comparison, ::SaveQuestions& questions,
                       QWidget* parent)
    : QDialog(parent), questions_(questions), presenter_(*this, std::move(comparison)) {
    setModal(true);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("GridTable"));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this] { presenter_.SaveRowRequested(); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { presenter_.RowChosen(); });

    // Where the chosen row moves the file: a line, the strip across the song
    // and the list of every moved event, drawn as it is scrolled to.
    movesSummary_ = new QLabel(this);
    movesSummary_->setObjectName(QStringLiteral("MovesSummary"));
    movesSummary_->setWordWrap(true);
    movesSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    strip_ = new MovesStrip(this);
    moves_ = new MovesModel([this](std::size_t row) { return presenter_.MoveCells(row); }, this);
    movesView_ = new QTableView(this);
    movesView_->setObjectName(QStringLiteral("MovesList"));
    movesView_->setModel(moves_);
    movesView_->verticalHeader()->hide();
    movesView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    movesView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows chosen together are copied together (Ctrl+C).
    movesView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    movesView_->installEventFilter(this);
    // Every row one line high, so that the view never measures a row it
    // does not draw.
    movesView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    movesView_->horizontalHeader()->setStretchLastSection(true);
    // A header sorts the list by its column, the presenter deciding how.
    movesView_->horizontalHeader()->setSectionsClickable(true);
    connect(
        movesView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { presenter_.MovesHeaderClicked(static_cast<std::size_t>(section)); });
    connect(strip_, &MovesStrip::barChosen, this,
            [this](std::int64_t bar) { presenter_.BarChosen(bar); });

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("SaveResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* saveRow = new QPushButton(FromUtf8(texts::kSaveRowButton), this);
    saveRow->setObjectName(QStringLiteral("SaveRowButton"));
    saveRow->setAutoDefault(false);
    connect(saveRow, &QPushButton::clicked, this, [this] { presenter_.SaveRowRequested(); });

    auto* typedLabel = new QLabel(FromUtf8(texts::kTypedLabel), this);
    typed_ = new QSpinBox(this);
    typed_->setObjectName(QStringLiteral("TypedResolution"));
    typedLabel->setBuddy(typed_);
    auto* saveTyped = new QPushButton(FromUtf8(texts::kSaveTypedButton), this);
    saveTyped->setObjectName(QStringLiteral("SaveTypedButton"));
    saveTyped->setAutoDefault(false);
    connect(saveTyped, &QPushButton::clicked, this, [this] { presenter_.SaveTypedRequested(); });

    auto* toleranceLabel = new QLabel(FromUtf8(texts::kToleranceLabel), this);
    tolerance_ = new QLineEdit(this);
    tolerance_->setObjectName(QStringLiteral("Tolerance"));
    tolerance_->setMaximumWidth(80);
    toleranceLabel->setBuddy(tolerance_);
    connect(tolerance_, &QLineEdit::textEdited, this,
            [this](const QString& text) { presenter_.ToleranceEdited(ToUtf8(text)); });

    // What a save may move, and whether it keeps the division.
    moveChoiceLabel_ = new QLabel(FromUtf8(texts::kMoveChoiceLabel), this);
    moveChoice_ = new QComboBox(this);
    moveChoice_->setObjectName(QStringLiteral("MoveChoice"));
    moveChoiceLabel_->setBuddy(moveChoice_);
    connect(moveChoice_, &QComboBox::activated, this,
            [this](int index) { presenter_.MoveChoiceChosen(static_cast<std::size_t>(index)); });
    keepDivision_ = new QCheckBox(FromUtf8(texts::kKeepDivisionBox), this);
    keepDivision_->setObjectName(QStringLiteral("KeepDivision"));
    connect(keepDivision_, &QCheckBox::clicked, this,
            [this](bool checked) { presenter_.KeepDivisionChanged(checked); });
    auto* choosing = new QHBoxLayout;
    choosing->addWidget(moveChoiceLabel_);
    choosing->addWidget(moveChoice_);
    choosing->addWidget(keepDivision_);
    choosing->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(FromUtf8(texts::kCloseButton));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* saving = new QHBoxLayout;
    saving->addWidget(saveRow);
    saving->addStretch();
    saving->addWidget(toleranceLabel);
    saving->addWidget(tolerance_);
    saving->addWidget(typedLabel);
    saving->addWidget(typed_);
    saving->addWidget(saveTyped);

    auto* movesPart = new QWidget(this);
    auto* movesLayout = new QVBoxLayout(movesPart);
    movesLayout->setContentsMargins(0, 0, 0, 0);
    movesLayout->addWidget(movesSummary_);
    movesLayout->addWidget(strip_);
    movesLayout->addWidget(movesView_);
    auto* saveMoves = new QPushButton(FromUtf8(texts::kSaveMovesButton), this);
    saveMoves->setObjectName(QStringLiteral("SaveMovesButton"));
    connect(saveMoves, &QPushButton::clicked, this, [this] { presenter_.SaveMovesRequested(); });
    movesLayout->addWidget(saveMoves, 0, Qt::AlignLeft);
    // The file's tracks, a line each: what each needs, how its notes were
    // put down, what in it holds the file back.
    tracks_ = new QPlainTextEdit(this);
    tracks_->setObjectName(QStringLiteral("TrackLines"));
    tracks_->setReadOnly(true);
    tracks_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tracks_->setAccessibleName(FromUtf8(texts::kTracksLabel));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(tracks_);
    split->addWidget(table_);
    split->addWidget(movesPart);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 2);

    // Why the recommended row is, under the tracks.
    recommendation_ = new QLabel(this);
    recommendation_->setObjectName(QStringLiteral("Recommendation"));
    recommendation_->setWordWrap(true);
    recommendation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(recommendation_);
    layout->addWidget(split, 1);
    layout->addWidget(result_);
    layout->addLayout(choosing);
    layout->addLayout(saving);
    layout->addWidget(buttons);
    presenter_.Open();
}

void GridDialog::ShowTable(const quorvel::window::ComparisonTable& table) {
    setWindowTitle(FromUtf8(table.title));
    QStringList lines;
    for (const std::string& line : table.tracks) {
        lines << FromUtf8(line);
    }
    tracks_->setPlainText(lines.join(QLatin1Char('\n')));
    recommendation_->setText(FromUtf8(table.recommendation));
    table_->setRowCount(static_cast<int>(table.cells.size()));
    table_->setColumnCount(static_cast<int>(table.headers.size()));
    QStringList headers;
    for (const std::string& header : table.headers) {
        headers << FromUtf8(header);
    }
    table_->setHorizontalHeaderLabels(headers);
    for (std::size_t row = 0; row < table.cells.size(); ++row) {
        for (std::size_t column = 0; column < table.cells[row].size(); ++column) {
            auto* item = new QTableWidgetItem(FromUtf8(table.cells[row][column]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
    }
    if (table.chosenRow) {
        table_->selectRow(static_cast<int>(*table.chosenRow));
    }
    // A file that nothing in particular holds back has nothing to choose.
    moveChoiceLabel_->setVisible(!table.moveChoices.empty());
    moveChoice_->setVisible(!table.moveChoices.empty());
    moveChoice_->clear();
    for (const std::string& choice : table.moveChoices) {
        moveChoice_->addItem(FromUtf8(choice));
    }
    moveChoice_->setCurrentIndex(static_cast<int>(table.moveChoice));
    table_->resizeColumnsToContents();
    // Wide enough for every column, so that nothing needs a sideways scroll,
    // where the screen has room; on a smaller one (1024 × 768) the dialog
    // fits it, and the table scrolls sideways instead.
    const int needed = table_->horizontalHeader()->length() + table_->frameWidth() * 2 +
                       table_->verticalScrollBar()->sizeHint().width();
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int room = shownOn != nullptr ? shownOn->availableGeometry().width() - 24 : needed;
    const int width = std::min(needed, room);
    table_->setMinimumWidth(std::min(needed, 320));
    // The fields start from the table's values once; a table drawn again for
    // a new tolerance keeps what the user typed.
    if (!opened_) {
        opened_ = true;
        typed_->setRange(table.typedMin, table.typedMax);
        typed_->setValue(table.typedDefault);
        tolerance_->setText(FromUtf8(table.tolerance));
        resize(width + 24,
               std::min(640, shownOn != nullptr ? shownOn->availableGeometry().height() : 640));
    }
}

std::optional<std::size_t> GridDialog::SelectedRow() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selected.front()->row());
}

std::optional<std::int64_t> GridDialog::TypedResolution() const { return typed_->value(); }

void GridDialog::ShowSaveResult(std::string_view text, bool /*failed*/) {
    result_->setText(FromUtf8(text));
}

void GridDialog::Beep() { questions_.Beep(); }

quorvel::window::Reply GridDialog::ConfirmRounding(std::string_view question) {
    return questions_.ConfirmRounding(this, FromUtf8(question)) ? quorvel::window::Reply::Yes
                                                                : quorvel::window::Reply::No;
}

std::optional<std::string> GridDialog::AskOutputPath(std::string_view suggested) {
    const QString output = questions_.AskOutputPath(this, FromUtf8(suggested));
    return output.isEmpty() ? std::nullopt : std::optional(ToUtf8(output));
}

std::optional<std::string> GridDialog::AskListPath(std::string_view suggested) {
    const QString output = questions_.AskListPath(this, FromUtf8(suggested));
    return output.isEmpty() ? std::nullopt : std::optional(ToUtf8(output));
}

bool GridDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == movesView_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyMoves();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GridDialog::CopyMoves() {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : movesView_->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(index.row()));
    }
    std::sort(rows.begin(), rows.end());
    if (const std::string tsv = presenter_.CopyMoves(rows); !tsv.empty()) {
        QGuiApplication::clipboard()->setText(FromUtf8(tsv));
    }
}

void GridDialog::SetBusy(bool busy) { SetBusyCursor(busy); }

quorvel::window::BusyEnd GridDialog::RunBusy(const std::function<void()>& work) {
    if (!isVisible()) {
        // Before the dialog shows (its first list is found as it opens),
        // there is nothing of it to repaint, and a loop of its own would run
        // what was meant for the shown dialog.
        SetBusyCursor(true);
        const auto end = quorvel::window::RunCaught(work);
        SetBusyCursor(false);
        return end;
    }
    // The control that had the focus has it again after: a disabled dialog
    // loses it, and choosing rows with the arrow keys goes on from the row.
    QPointer<QWidget> focused = QApplication::focusWidget();
    SetBusyCursor(true);
    setEnabled(false);
    // The dialog repaints and takes no input until the work is done: its
    // own loop, left when the worker says so through the event queue.
    QEventLoop waiting;
    std::exception_ptr failure;
    auto end = quorvel::window::BusyEnd::Done;
    try {
        std::thread worker = quorvel::window::StartBusyWork(work, failure, [&waiting] {
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        end = quorvel::window::EndOf(failure);
    } catch (const std::system_error&) {
        end = quorvel::window::RunCaught(work); // no thread to be had: here, as before
    }
    setEnabled(true);
    if (focused && isAncestorOf(focused)) {
        focused->setFocus();
    }
    SetBusyCursor(false);
    return end;
}

void GridDialog::ShowMoves(const quorvel::window::MovesList& list) {
    movesSummary_->setText(FromUtf8(list.summary));
    strip_->Show(list);
    strip_->setVisible(!list.strip.empty());
    moves_->Reset(list.headers, list.wordColumns, list.count);
    QHeaderView* header = movesView_->horizontalHeader();
    header->setSortIndicatorShown(list.sortColumn.has_value());
    if (list.sortColumn) {
        header->setSortIndicator(static_cast<int>(*list.sortColumn),
                                 list.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // Another row's list starts at its first move, wherever a jump on the
    // strip had taken the last one.
    movesView_->scrollToTop();
    // Sized by the first rows, not by all of them.
    for (int column = 0; column < moves_->columnCount(); ++column) {
        movesView_->resizeColumnToContents(column);
    }
}

void GridDialog::ScrollMovesTo(std::size_t index) {
    const QModelIndex at = moves_->index(static_cast<int>(index), 0);
    // Current as well as selected: the row keys move from is this one.
    movesView_->selectRow(at.row());
    movesView_->scrollTo(at, QAbstractItemView::PositionAtTop);
}

void GridDialog::ShowKeepDivision(bool offered, bool checked) {
    keepDivision_->setEnabled(offered);
    keepDivision_->setChecked(checked);
}

void GridDialog::SelectRow(std::size_t row) {
    table_->selectRow(static_cast<int>(row));
    table_->setFocus();
}

void GridDialog::Close() { reject(); }

void GridDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a shown table knows how many rows fit, and so where the centre is.
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (!chosen.isEmpty()) {
        table_->scrollToItem(chosen.front(), QAbstractItemView::PositionAtCenter);
    }
}

void GridDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        presenter_.EnterPressed(typed_->hasFocus()       ? quorvel::window::EnterIn::TypedField
                                : tolerance_->hasFocus() ? quorvel::window::EnterIn::ToleranceField
                                                         : quorvel::window::EnterIn::Table);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        presenter_.TableKeyPressed(quorvel::window::TableKey::Escape);
        return;
    }
    QDialog::keyPressEvent(event);
}
