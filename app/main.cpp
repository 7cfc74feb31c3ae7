#include "Form1.h"
#include "JapaneseTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <iostream>
#include <optional>
#include <string_view>

namespace {

// --help and --version answer on the terminal, as the command-line programs
// do, and open no window: a user asking from a shell wants the words.
std::optional<int> AnsweredOnTheTerminal(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            std::cout << "usage: quorvel [FILE...]\n"
                         "Opens the window that checks Standard MIDI Files: the division, the\n"
                         "greatest common divisor of the division and every delta time, and\n"
                         "the smallest resolution at which every event stays on its tick.\n"
                         "The files given are checked once the window is on screen.\n"
                         "\n"
                         "  --help     this text\n"
                         "  --version  the program's version\n"
                         "\n"
                         "quorvel-check and quorvel-rescale do the same from the command line.\n";
            return 0;
        }
        if (argument == "--version") {
            std::cout << "quorvel " << QUORVEL_VERSION << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> answered = AnsweredOnTheTerminal(argc, argv)) {
        return *answered;
    }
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
