#include "FileList.h"

#include <QDir>
#include <QKeyEvent>

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileList::setPath(const QString& directory) {
    path_ = directory;
    clear();
    // Without QDir::System, pipes and devices named "*.mid" are not listed;
    // QDir's name filters ignore letter case unless told otherwise.
    addItems(QDir(directory).entryList({QStringLiteral("*.mid")}, QDir::Files,
                                       QDir::Name | QDir::IgnoreCase));
}

QString FileList::selectedName() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

bool FileList::selectName(const QString& name) {
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        return false;
    }
    setCurrentItem(found.front());
    return true;
}

void FileList::keyPressEvent(QKeyEvent* event) {
    // Taking the focus gives the list a current item without selecting it; the
    // first arrow key then selects that item instead of moving past it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && selectedItems().isEmpty() && currentItem() != nullptr) {
        currentItem()->setSelected(true);
        return;
    }
    QListWidget::keyPressEvent(event);
}
