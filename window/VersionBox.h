#pragma once

#include <QString>

class QWidget;

inline const QString kVersionBoxTitle = QStringLiteral("Quorvel バージョン情報");

// Two lines: the program's name, then its version pushed to the right.
QString VersionBoxText();

// The modal version information box; returns when the user presses OK.
void ShowVersionBox(QWidget* parent);
