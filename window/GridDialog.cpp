/*
 * Fills a table with one row per compared resolution and turns a button press, a double click or
 * Enter into a save. The selected row and the typed field both lead to saveAt, which gives
 * SaveAtResolution the comparison and a small adapter that asks through questions_. The text that
 * comes back goes to the label under the table through report. Table rows and comparison_.rows
 * share one order, and saveAtSelectedRow uses the table's row number as an index into the vector,
 * so sorting the table alone would save at the wrong resolution.
 */
#include "GridDialog.h"

#include "BusyCursor.h"
#include "QtText.h"
#include "RescalePlan.h"
#include "SaveAtResolution.h"
#include "SaveQuestions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <variant>

namespace {

// An absent position becomes a dash; track 2 at tick 480 reads "2 / 480".
QString FirstOffGrid(const std::optional<quorvel::GridPosition>& first) {
    return first ? QStringLiteral("%1 / %2").arg(first->track).arg(first->tick)
                 : QStringLiteral("―");
}

} // namespace

GridDialog::GridDialog(quorvel::window::GridComparison comparison, SaveQuestions& questions,
                       QWidget* parent)
    : QDialog(parent), comparison_(std::move(comparison)), questions_(questions) {
    // The parameter has been moved from by now, so everything below reads comparison_ instead.
    setWindowTitle(QStringLiteral("分解能の比較 ― ") + FromUtf8(comparison_.fileName));
    setModal(true);

    const std::vector<quorvel::GridRow>& rows = comparison_.rows;
    table_ = new QTableWidget(static_cast<int>(rows.size()), 6, this);
    table_->setObjectName(QStringLiteral("GridTable"));
    // The six headers stand in the order in which the loop below lists a row's cells; a column is
    // added or moved in both places and in the column count.
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("分解能"), QStringLiteral("ずれるイベント数"),
         QStringLiteral("ずれるノート数"), QStringLiteral("最大のずれ (ティック)"),
         QStringLiteral("最大のずれ（ms）"), QStringLiteral("最初のずれ (トラック/ティック)")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const quorvel::GridRow& row = rows[static_cast<std::size_t>(i)];
        const QStringList cells{
            QString::number(row.resolution),         QString::number(row.offGrid),
            QString::number(row.offGridNotes),       QString::number(row.maxError),
            QString::number(row.maxErrorMs, 'f', 2), FirstOffGrid(row.first)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item, so nothing here deletes it.
            table_->setItem(i, column, item);
        }
        // An empty optimal equals no resolution, and then no row is selected.
        if (comparison_.optimal == row.resolution) {
            table_->selectRow(i);
        }
    }
    // The columns must be filled before they are sized, because the minimum width below is
    // measured from their final length.
    table_->resizeColumnsToContents();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for every column, so that nothing needs a sideways scroll.
    const int width = table_->horizontalHeader()->length() + table_->frameWidth() * 2 +
                      table_->verticalScrollBar()->sizeHint().width();
    table_->setMinimumWidth(width);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &GridDialog::saveAtSelectedRow);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("SaveResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* saveRow = new QPushButton(QStringLiteral("この分解能で保存(&S)…"), this);
    saveRow->setObjectName(QStringLiteral("SaveRowButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take Enter for
    // themselves. keyPressEvent decides what Enter does here, so each button gives that up.
    saveRow->setAutoDefault(false);
    connect(saveRow, &QPushButton::clicked, this, &GridDialog::saveAtSelectedRow);

    auto* typedLabel = new QLabel(QStringLiteral("分解能を指定(&R)"), this);
    typed_ = new QSpinBox(this);
    typed_->setObjectName(QStringLiteral("TypedResolution"));
    // The range has to come before the value: a spin box starts with 0 to 99 and would cut a value
    // such as 480 down to 99.
    typed_->setRange(1, quorvel::kLargestResolution);
    typed_->setValue(comparison_.optimal.value_or(1));
    typedLabel->setBuddy(typed_);
    auto* saveTyped = new QPushButton(QStringLiteral("保存"), this);
    saveTyped->setObjectName(QStringLiteral("SaveTypedButton"));
    saveTyped->setAutoDefault(false);
    connect(saveTyped, &QPushButton::clicked, this, [this] { saveAt(typed_->value()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("閉じる"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* saving = new QHBoxLayout;
    saving->addWidget(saveRow);
    saving->addStretch();
    saving->addWidget(typedLabel);
    saving->addWidget(typed_);
    saving->addWidget(saveTyped);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(result_);
    layout->addLayout(saving);
    layout->addWidget(buttons);
    resize(width + 24, 420);
}

void GridDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a shown table knows how many rows fit, and so where the centre is.
    const QList<QTableWidgetItem*> optimal = table_->selectedItems();
    // With no row selected the table stays where it is.
    if (!optimal.isEmpty()) {
        table_->scrollToItem(optimal.front(), QAbstractItemView::PositionAtCenter);
    }
}

void GridDialog::keyPressEvent(QKeyEvent* event) {
    // Enter on a row saves it, as its button does; in the typed field it
    // saves the typed resolution.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (typed_->hasFocus()) {
            saveAt(typed_->value());
        } else {
            saveAtSelectedRow();
        }
        // Enter stops here and does not reach QDialog's own handling; other keys go on to it,
        // Escape among them, which closes the dialog.
        return;
    }
    QDialog::keyPressEvent(event);
}

void GridDialog::saveAtSelectedRow() {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) {
        questions_.Beep();
        return;
    }
    // Whole rows are selected, one at a time, so every selected item lies in the same row and the
    // first is enough to find it.
    const std::size_t row = static_cast<std::size_t>(selected.front()->row());
    saveAt(comparison_.rows[row].resolution);
}

// SaveAtResolution speaks UTF-8 and knows no widgets, while questions_ takes QString and a parent
// window. The local adapter translates between them; it lives on the stack, so it serves only
// until this call returns.
void GridDialog::saveAt(std::int32_t resolution) {
    // The window's one way of saving, asking through Qt's dialogs.
    struct Asking : quorvel::window::SaveQuestions {
        GridDialog& dialog;
        explicit Asking(GridDialog& d) : dialog(d) {}
        bool ConfirmRounding(std::string_view question) override {
            return dialog.questions_.ConfirmRounding(&dialog, FromUtf8(question));
        }
        std::optional<std::string> AskOutputPath(std::string_view suggested) override {
            const QString output = dialog.questions_.AskOutputPath(&dialog, FromUtf8(suggested));
            // The dialog side reports a cancelled choice as an empty string, the save side as no
            // value.
            return output.isEmpty() ? std::nullopt : std::optional(ToUtf8(output));
        }
        void SetBusy(bool busy) override { SetBusyCursor(busy); }
    } asking(*this);
    const quorvel::window::SaveResult result =
        quorvel::window::SaveAtResolution(comparison_, resolution, asking);
    // Empty text leaves the line as it was, so an earlier result stays readable.
    if (!result.text.empty()) {
        report(FromUtf8(result.text), result.failed);
    }
}

void GridDialog::report(const QString& text, bool failed) {
    result_->setText(text);
    if (failed) {
        questions_.Beep();
    }
}
