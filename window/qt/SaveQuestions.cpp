/*
 * Puts the questions of saving to the user as modal Qt dialogs, each holding its caller until it
 * is answered; no state is kept between calls.
 */
#include "SaveQuestions.h"

#include "ComparisonTexts.h"
#include "QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

bool DialogSaveQuestions::ConfirmRounding(QWidget* parent, const QString& question) {
    namespace texts = quorvel::window;
    // NoButton leaves out the standard buttons, so the two added below are the only answers.
    QMessageBox box(QMessageBox::Question, FromUtf8(texts::kRoundingTitle), question,
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(FromUtf8(texts::kRoundingConfirm), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(FromUtf8(texts::kRoundingCancel), QMessageBox::RejectRole);
    // Moving events is the step to think twice about: Enter keeps the file.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Compared by pointer, since exec() returns an opaque value for added buttons; Escape counts
    // as cancel and gives false.
    return box.clickedButton() == save;
}

QString DialogSaveQuestions::AskOutputPath(QWidget* parent, const QString& suggested) {
    namespace texts = quorvel::window;
    // Cancelling returns a null QString, which isEmpty() also reports as empty. Qt takes the
    // patterns from the parentheses, separated by spaces.
    return QFileDialog::getSaveFileName(parent, FromUtf8(texts::kSaveDialogTitle), suggested,
                                        FromUtf8(texts::kMidiFilesFilter) +
                                            QStringLiteral(" (*.mid *.midi)"));
}

QString DialogSaveQuestions::AskListPath(QWidget* parent, const QString& suggested) {
    namespace texts = quorvel::window;
    return QFileDialog::getSaveFileName(parent, FromUtf8(texts::kSaveListDialogTitle), suggested,
                                        FromUtf8(texts::kCsvFilesFilter) +
                                            QStringLiteral(" (*.csv)"));
}

void DialogSaveQuestions::Beep() { QApplication::beep(); }
