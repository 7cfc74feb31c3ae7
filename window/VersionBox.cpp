/*
 * Builds the two-line version text, its second line indented by forty spaces, and shows it
 * modally.
 */
#include "VersionBox.h"

#include <QMessageBox>

QString VersionBoxText() {
    return QStringLiteral("最適分解能計算ソフト ― Quorvel\n") + QString(40, QLatin1Char(' ')) +
           QStringLiteral("Version " QUORVEL_VERSION);
}

void ShowVersionBox(QWidget* parent) {
    QMessageBox::information(parent, kVersionBoxTitle, VersionBoxText());
}
