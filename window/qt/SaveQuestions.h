#pragma once

#include <QString>

class QWidget;

// What saving from the comparison asks the user, through one seam: the
// tests answer in place of the modal dialogs, which would block them.
class SaveQuestions {
public:
    virtual ~SaveQuestions() = default;

    // Whether to write a file whose events move; question says what it costs.
    virtual bool ConfirmRounding(QWidget* parent, const QString& question) = 0;
    // The file to write, from a save dialog that starts at suggested (a path
    // in the input's folder); empty when the user cancelled. The dialog asks
    // itself before an existing file is replaced.
    virtual QString AskOutputPath(QWidget* parent, const QString& suggested) = 0;
    // Where to save the list of moves, from a save dialog for CSV files.
    virtual QString AskListPath(QWidget* parent, const QString& suggested) = 0;
    virtual void Beep() = 0;

protected:
    SaveQuestions() = default;
    SaveQuestions(const SaveQuestions&) = default;
    SaveQuestions& operator=(const SaveQuestions&) = default;
};

// The questions as Qt's own dialogs ask them.
class DialogSaveQuestions : public SaveQuestions {
public:
    bool ConfirmRounding(QWidget* parent, const QString& question) override;
    QString AskOutputPath(QWidget* parent, const QString& suggested) override;
    QString AskListPath(QWidget* parent, const QString& suggested) override;
    void Beep() override;
};
