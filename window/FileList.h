#pragma once

#include <QListWidget>
#include <QString>

// The "*.mid" files of one directory, matched regardless of letter case and
// without hidden files, in name order, one selectable at a time.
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
    QString path_;
};
