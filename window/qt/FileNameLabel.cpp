/*
 * Works out the shortened line afresh from the label's text, font and width each time it is
 * painted or asked for, so nothing stored can go stale after a resize.
 */
#include "FileNameLabel.h"

#include "DisplayTexts.h"
#include "FileNameElision.h"
#include "QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

QString ElideFileNameLine(const QString& line, const QFontMetrics& metrics, int width) {
    // The shortening itself knows no fonts: it measures each candidate text through this callback,
    // in pixels like width.
    return FromUtf8(quorvel::window::ElideFileNameLine(
        ToUtf8(line),
        [&metrics](std::string_view text) { return metrics.horizontalAdvance(FromUtf8(text)); },
        width));
}

FileNameLabel::FileNameLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QString FileNameLabel::shownText() const {
    return ElideFileNameLine(text(), fontMetrics(), contentsRect().width());
}

void FileNameLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
