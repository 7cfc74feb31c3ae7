/*
 * Lists the MIDI files of one directory and reads them again whenever the watcher reports a change
 * there. Both setPath and refresh rebuild the whole list from path_; setPath starts afresh, while
 * refresh carries the selection, the current item and the scroll position across the rebuild by
 * name and number, since the items themselves are destroyed.
 */
#include "FileList.h"

#include "FolderContents.h"
#include "QtText.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace {

QStringList MidiFilesIn(const QString& directory) {
    QStringList names;
    for (const std::string& name : quorvel::window::MidiFileNames(ToUtf8(directory))) {
        names << FromUtf8(name);
    }
    return names;
}

} // namespace

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileList::refresh);
}

void FileList::setPath(const QString& directory) {
    if (!path_.isEmpty()) {
        // Only one directory is watched at a time; a former one left in the watcher would go on
        // causing refreshes.
        watcher_.removePath(path_);
    }
    path_ = directory;
    clear();
    addItems(MidiFilesIn(directory));
    watcher_.addPath(directory);
}

void FileList::refresh() {
    const QString selected = selectedName();
    const QString current = currentItem() != nullptr ? currentItem()->text() : QString();
    const int scrolled = verticalScrollBar()->value();
    clear();
    addItems(MidiFilesIn(path_));
    if (!selected.isEmpty()) {
        // If the selected file is gone this finds nothing, and the list is left without a
        // selection.
        selectName(selected);
    } else if (!current.isEmpty()) {
        // The keyboard's place, without selecting it.
        const QList<QListWidgetItem*> found = findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) {
            setCurrentItem(found.front(), QItemSelectionModel::NoUpdate);
        }
    }
    // The scroll bar limits the value to its new range when the list has become shorter.
    verticalScrollBar()->setValue(scrolled);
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
        // The key is used up here; passing it on would move the selection one item further.
        return;
    }
    QListWidget::keyPressEvent(event);
}
