#include "GridDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString FirstOffGrid(const std::optional<quorvel::GridPosition>& first) {
    return first ? QStringLiteral("%1 / %2").arg(first->track).arg(first->tick)
                 : QStringLiteral("―");
}

} // namespace

GridDialog::GridDialog(const QString& fileName, const std::vector<quorvel::GridRow>& rows,
                       std::optional<std::int32_t> optimal, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("分解能の比較 ― ") + fileName);
    setModal(true);

    auto* table = new QTableWidget(static_cast<int>(rows.size()), 5, this);
    table->setObjectName(QStringLiteral("GridTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("分解能"), QStringLiteral("ずれるイベント数"),
                                      QStringLiteral("ずれるノート数"),
                                      QStringLiteral("最大のずれ (ティック)"),
                                      QStringLiteral("最初のずれ (トラック/ティック)")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const quorvel::GridRow& row = rows[static_cast<std::size_t>(i)];
        const QStringList cells{QString::number(row.resolution), QString::number(row.offGrid),
                                QString::number(row.offGridNotes), QString::number(row.maxError),
                                FirstOffGrid(row.first)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, column, item);
        }
        if (optimal == row.resolution) {
            table->selectRow(i);
        }
    }
    table->resizeColumnsToContents();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for every column, so that nothing needs a sideways scroll.
    const int width = table->horizontalHeader()->length() + table->frameWidth() * 2 +
                      table->verticalScrollBar()->sizeHint().width();
    table->setMinimumWidth(width);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(width + 24, 360);
}

void GridDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a shown table knows how many rows fit, and so where the centre is.
    auto* table = findChild<QTableWidget*>(QStringLiteral("GridTable"));
    const QList<QTableWidgetItem*> optimal = table->selectedItems();
    if (!optimal.isEmpty()) {
        table->scrollToItem(optimal.front(), QAbstractItemView::PositionAtCenter);
    }
}
