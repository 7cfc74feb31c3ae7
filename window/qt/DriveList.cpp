/*
 * Fills a combo box with drive roots when it is built and later picks the entry that holds a given
 * path. The entries' text is the only record of the roots: availableDrives writes it and
 * showDriveOf compares paths with it, so on Windows both sides use native separators.
 */
#include "DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

#ifndef Q_OS_WIN
bool IsUserVolume(const QStorageInfo& volume) {
    static const QStringList kSystemPrefixes{"/proc", "/sys", "/dev", "/run", "/boot/efi", "/snap"};
    const QString root = volume.rootPath();
    // The root is turned away here because availableDrives has already put it first.
    if (!volume.isValid() || !volume.isReady() || root == "/") {
        return false;
    }
    for (const QString& prefix : kSystemPrefixes) {
        // The added slash keeps the match to whole path parts: "/dev/shm" is left out, "/devices"
        // is not.
        if (root == prefix || root.startsWith(prefix + '/')) {
            return false;
        }
    }
    // Only volumes backed by a device: this leaves out tmpfs, overlays of
    // containers, cgroup and the like.
    return volume.device().startsWith("/dev/");
}
#endif

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    addItems(availableDrives());
    showDriveOf(QDir::currentPath());
}

QStringList DriveList::availableDrives() {
    QStringList drives;
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives()) {
        drives << QDir::toNativeSeparators(drive.absolutePath());
    }
#else
    drives << "/";
    QStringList others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (IsUserVolume(volume) && !others.contains(volume.rootPath())) {
            others << volume.rootPath();
        }
    }
    others.sort();
    drives << others;
#endif
    return drives;
}

void DriveList::showDriveOf(const QString& path) {
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemText(i);
        const bool matches =
            absolute.compare(root, kPathCase) == 0 ||
            absolute.startsWith(root.endsWith(QDir::separator()) ? root : root + QDir::separator(),
                                kPathCase);
        // The longest root wins: for "/home/ann" both "/" (length 1) and "/home" (length 5) match,
        // and "/home" is taken.
        if (matches && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    const QSignalBlocker blocker(this);
    // With no match best is still -1, which leaves the box without a current entry.
    setCurrentIndex(best);
}
