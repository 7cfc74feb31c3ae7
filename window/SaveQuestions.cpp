/*
 * Asks a save's two questions in modal Qt dialogs and returns plain answers: a yes or no for
 * rounding, a path for the output.
 */
#include "SaveQuestions.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

bool DialogSaveQuestions::ConfirmRounding(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("丸めて保存"), question,
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("丸めて保存"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    // Moving events is the step to think twice about: Enter keeps the file.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only the save button counts as yes; Escape or closing the box gives the cancel button.
    return box.clickedButton() == save;
}

QString DialogSaveQuestions::AskOutputPath(QWidget* parent, const QString& suggested) {
    // Cancelling gives a null string, which callers test with isEmpty.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("この分解能で保存"), suggested,
                                        QStringLiteral("MIDI ファイル (*.mid *.midi)"));
}

void DialogSaveQuestions::Beep() { QApplication::beep(); }
