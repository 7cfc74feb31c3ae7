#pragma once

#include <QListWidget>
#include <QString>

// A directory list: the chain from the root down to the current directory,
// then its subdirectories, each entry indented by its depth. Activating an
// entry (double-click or Enter) moves the list there.
class DirectoryList : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Moves to directory and announces pathChanged. A directory that does not
    // exist or cannot be read is refused: the list stays where it was and
    // false is returned.
    bool setPath(const QString& directory);

signals:
    void pathChanged(const QString& path);

private:
    void fill();

    QString path_;
};
