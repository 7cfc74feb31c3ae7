#pragma once

#include <QListWidget>
#include <QString>

// A directory list: the chain from the root down to the current directory,
// then its subdirectories, each entry indented by its depth. Activating an
// entry (double-click or Enter) offers its directory through folderChosen;
// the window's behaviour decides whether the list moves there.
class DirectoryList : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Moves to directory and announces pathChanged.
    void setPath(const QString& directory);

signals:
    void pathChanged(const QString& path);
    void folderChosen(const QString& directory);

private:
    void fill();

    QString path_;
};
