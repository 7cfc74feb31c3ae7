#pragma once

class QCoreApplication;

// The window speaks Japanese whatever the system's language: Qt's own texts
// (the standard buttons, the save dialog's questions) are made Japanese too,
// from Qt's translations where they are installed. True when they were.
bool InstallJapaneseTranslations(QCoreApplication& application);
