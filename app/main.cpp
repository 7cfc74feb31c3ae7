#include "Form1.h"
#include "JapaneseTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallJapaneseTranslations(app);
    // Lets the desktop match the window to its menu entry and icon; the
    // installed icon shows in the title bar where Qt can draw SVG icons.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quorvel.Quorvel")));
    Form1 form;
    form.show();
    // A file given by the command line or a file manager is checked once the
    // window is on screen.
    QStringList files = QApplication::arguments();
    files.removeFirst();
    QTimer::singleShot(0, &form, [&form, files] { form.openFiles(files); });
    return QApplication::exec();
}
