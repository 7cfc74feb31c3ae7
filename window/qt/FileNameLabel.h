#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

// Line 0, which names the checked file. A long name is shown shortened in
// its middle, so that the label word before it and the extension after it
// stay in sight; text() keeps the whole line as the check set it, and the
// window's behaviour gives its tooltip the whole name.
class FileNameLabel : public QLabel {
    Q_OBJECT

public:
    explicit FileNameLabel(const QString& text, QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// line shortened to width: the label word (up to and including "－ ") and the
// name's extension are kept, and the rest of the name elided in its middle.
QString ElideFileNameLine(const QString& line, const QFontMetrics& metrics, int width);
