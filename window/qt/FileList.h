#pragma once

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QString>

// The "*.mid" files of one directory, matched regardless of letter case and
// without hidden files, in name order, one selectable at a time. The list
// follows its directory while it shows it: files saved into it or deleted
// from it by other programs appear and vanish, and the selection stays on
// its file while that file is there.
class FileList : public QListWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& directory);
    // The selected name, or an empty string when nothing is selected.
    QString selectedName() const;
    // Selects name when the list shows it; false otherwise.
    bool selectName(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    QString path_;
    QFileSystemWatcher watcher_;
};
