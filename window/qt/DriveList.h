#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

// The drives a user can pick: drive letters on Windows; elsewhere the root
// and the real mounted file systems (no /proc, /sys or other kernel views).
class DriveList : public QComboBox {
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    static QStringList availableDrives();

    QString drive() const { return currentText(); }
    // Shows the drive that holds path, without announcing a change.
    void showDriveOf(const QString& path);
};
