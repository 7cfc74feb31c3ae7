/*
 * Shows a folder as an indented list: its ancestors from the root down, the folder itself, then
 * its subfolders. Activating a line only emits folderChosen; the list moves when setPath is
 * called, which rebuilds it and then emits pathChanged.
 */
#include "DirectoryList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

constexpr int kPathRole = Qt::UserRole;
const QString kIndent = QStringLiteral("  ");

// The directories from the root down to directory itself.
QStringList Chain(const QString& directory) {
    QStringList chain;
    QDir dir(directory);
    chain.prepend(dir.absolutePath());
    // cdUp fails at the root, which ends the walk; prepending leaves the root first.
    while (dir.cdUp()) {
        chain.prepend(dir.absolutePath());
    }
    return chain;
}

// A root has no file name, so its path is shown instead.
QString EntryName(const QString& directory) {
    const QString name = QFileInfo(directory).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(directory) : name;
}

} // namespace

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit folderChosen(item->data(kPathRole).toString()); });
}

void DirectoryList::setPath(const QString& directory) {
    path_ = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // Filled before the signal, so that a listener finds the new folder's lines.
    fill();
    emit pathChanged(path_);
}

void DirectoryList::fill() {
    clear();
    const QStyle* style = QApplication::style();
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList chain = Chain(path_);
    QListWidgetItem* current = nullptr;
    for (qsizetype depth = 0; depth < chain.size(); ++depth) {
        current =
            new QListWidgetItem(open, kIndent.repeated(depth) + EntryName(chain[depth]), this);
        current->setData(kPathRole, chain[depth]);
    }
    const QDir dir(path_);
    // Subfolders stand one level below the folder: a chain of three has depths 0 to 2, and they
    // get three indents.
    const QString subIndent = kIndent.repeated(chain.size());
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(closed, subIndent + sub.fileName(), this);
        item->setData(kPathRole, sub.absoluteFilePath());
    }
    // The chain holds at least the folder itself, so current is its line and not null.
    setCurrentItem(current);
}
