/*
 * Draws a song as one horizontal band and lets the mouse or the keyboard pick a bar from it. Show
 * replaces the cells, the bar count and the focused position together, and painting, hit testing
 * and keys then work from that copy. Pixel positions are worked out from the current width at each
 * use, so a resize leaves nothing stale. Picking a bar emits barChosen and leaves the rest to
 * whoever is connected.
 */
#include "MovesStrip.h"

#include "ComparisonTexts.h"
#include "QtText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kHeight = 18;

} // namespace

MovesStrip::MovesStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MovesStrip"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(FromUtf8(quorvel::window::kStripLabel));
}

void MovesStrip::Show(const quorvel::window::MovesList& list) {
    songBars_ = list.songBars;
    cells_ = list.strip;
    // An index kept from a longer list could lie past the end of this one.
    focused_ = 0;
    setAccessibleDescription(FromUtf8(list.stripText));
    setToolTip(FromUtf8(list.stripText));
    update();
}

const quorvel::window::StripCell* MovesStrip::CellAt(int x) const {
    // The pointer goes into cells_, so it holds only until Show next replaces them.
    const auto at = quorvel::window::StripCellAt(x, cells_, songBars_, width());
    return at ? &cells_[*at] : nullptr;
}

void MovesStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    const QColor dark = colours.color(QPalette::Highlight);
    for (const quorvel::window::StripRun& run :
         quorvel::window::StripRuns(cells_, songBars_, width())) {
        QColor shade = dark;
        shade.setAlphaF(run.darkness);
        painter.fillRect(QRect(run.left, 0, run.right - run.left, height()), shade);
    }
    // focused_ is 0 even when there are no cells, hence the bound check.
    if (hasFocus() && focused_ < cells_.size()) {
        const auto [left, right] =
            quorvel::window::StripCellSpan(cells_[focused_].bar, songBars_, width());
        painter.setPen(colours.color(QPalette::Text));
        // A one-pixel outline covers one pixel more than the size given: a span from 10 to 14
        // passes width 3 and paints pixels 10 to 13.
        painter.drawRect(QRect(left, 0, right - left - 1, height() - 1));
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MovesStrip::mousePressEvent(QMouseEvent* event) {
    if (const auto* cell = CellAt(event->position().toPoint().x())) {
        // Left and Right go on from the clicked cell.
        focused_ = static_cast<std::size_t>(cell - cells_.data());
        update();
        emit barChosen(cell->bar);
        return;
    }
    QWidget::mousePressEvent(event);
}

void MovesStrip::keyPressEvent(QKeyEvent* event) {
    if (cells_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    using quorvel::window::StripKey;
    StripKey key = StripKey::Choose;
    switch (event->key()) {
    case Qt::Key_Left:
        key = StripKey::Previous;
        break;
    case Qt::Key_Right:
        key = StripKey::Next;
        break;
    case Qt::Key_Home:
        key = StripKey::First;
        break;
    case Qt::Key_End:
        key = StripKey::Last;
        break;
    // These keep the preset Choose. The event stays accepted, so the dialog's own Enter handling
    // does not run as well.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        break;
    default:
        // The base class ignores the key, which lets it reach the dialog, as Escape must.
        QWidget::keyPressEvent(event);
        return;
    }
    focused_ = quorvel::window::StripCellAfter(key, focused_, cells_.size());
    if (key == StripKey::Choose) {
        emit barChosen(cells_[focused_].bar);
        return;
    }
    setAccessibleDescription(FromUtf8(cells_[focused_].tip));
    update();
}

bool MovesStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto* cell = CellAt(help->pos().x())) {
            QToolTip::showText(help->globalPos(), FromUtf8(cell->tip), this);
        } else {
            QToolTip::showText(help->globalPos(), toolTip(), this);
        }
        return true;
    }
    return QWidget::event(event);
}

QSize MovesStrip::sizeHint() const { return {400, kHeight}; }
