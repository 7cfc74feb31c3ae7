#pragma once

#include <QApplication>

// The busy cursor over the whole application, on and off in pairs.
inline void SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}
