#include "FileNameLabel.h"

#include "DisplayTexts.h"
#include "FileNameElision.h"
#include "QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

// The label word the check writes before the name ("ファイル名－ "), when the
// line starts with it; empty otherwise.
QString LabelWordOf(const QString& line) {
    const QString labelWord = FromUtf8(quorvel::kFileNameLabel) + ' ';
    return line.startsWith(labelWord) ? labelWord : QString();
}

} // namespace

QString ElideFileNameLine(const QString& line, const QFontMetrics& metrics, int width) {
    return FromUtf8(quorvel::window::ElideFileNameLine(
        ToUtf8(line),
        [&metrics](std::string_view text) { return metrics.horizontalAdvance(FromUtf8(text)); },
        width));
}

FileNameLabel::FileNameLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void FileNameLabel::setLine(const QString& line) {
    setText(line);
    const QString labelWord = LabelWordOf(line);
    setToolTip(labelWord.isEmpty() ? QString() : line.mid(labelWord.size()));
}

QString FileNameLabel::shownText() const {
    return ElideFileNameLine(text(), fontMetrics(), contentsRect().width());
}

void FileNameLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
