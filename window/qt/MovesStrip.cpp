/*
 * Draws the song as a row of shaded cells and turns clicks and keys into barChosen signals. Show
 * replaces the cells and puts the focus back on the first; painting places them with LeftOf, while
 * mouse and tooltip go the other way, from pixel to bar with BarAt and on to a cell with CellOf.
 * Mouse, keyboard and painting share focused_, an index into cells_.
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
    focused_ = 0;
    setAccessibleDescription(FromUtf8(list.stripText));
    setToolTip(FromUtf8(list.stripText));
    update();
}

// Bars count from 1, and the product is taken in 64 bits before dividing. At 400 pixels and 100
// bars, bar 2 starts at 1 * 400 / 100 = 4; with 1000 bars, bars 1 to 3 all start at 0.
int MovesStrip::LeftOf(std::int64_t bar) const {
    return songBars_ <= 0 ? 0 : static_cast<int>((bar - 1) * width() / songBars_);
}

// On a strip of 400 pixels and 100 bars, pixels 4 to 7 give bar 2.
std::int64_t MovesStrip::BarAt(int x) const {
    if (songBars_ <= 0 || width() <= 0 || x < 0 || x >= width()) {
        return 0;
    }
    return std::int64_t{x} * songBars_ / width() + 1;
}

// A binary search, so cells_ must be in ascending order of bar. The pointer holds until Show next
// replaces the cells.
const quorvel::window::StripCell* MovesStrip::CellOf(std::int64_t bar) const {
    const auto at = std::lower_bound(cells_.begin(), cells_.end(), bar,
                                     [](const quorvel::window::StripCell& cell,
                                        std::int64_t wanted) { return cell.bar < wanted; });
    return at != cells_.end() && at->bar == bar ? &*at : nullptr;
}

void MovesStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    const QColor dark = colours.color(QPalette::Highlight);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const quorvel::window::StripCell& cell = cells_[i];
        const int left = LeftOf(cell.bar);
        // At least a pixel, however many bars share it.
        const int right = std::max(LeftOf(cell.bar + 1), left + 1);
        QColor shade = dark;
        shade.setAlphaF(quorvel::window::StripDarkness(cell));
        painter.fillRect(QRect(left, 0, right - left, height()), shade);
        if (hasFocus() && i == focused_) {
            painter.setPen(colours.color(QPalette::Text));
            // The outline drawn by drawRect reaches one pixel past the given size, hence the -1.
            painter.drawRect(QRect(left, 0, right - left - 1, height() - 1));
        }
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MovesStrip::mousePressEvent(QMouseEvent* event) {
    const std::int64_t bar = BarAt(event->position().toPoint().x());
    if (const auto* cell = CellOf(bar)) {
        focused_ = static_cast<std::size_t>(cell - cells_.data());
        update();
        emit barChosen(bar);
        return;
    }
    QWidget::mousePressEvent(event);
}

void MovesStrip::keyPressEvent(QKeyEvent* event) {
    // With no cells there is nothing for focused_ to index, so the key goes on to the base class.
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
    // Enter and Space leave key at Choose, which alone emits barChosen; the other keys handled
    // here just move focused_ and update the spoken text.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        break;
    default:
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
        // A pixel without a shaded cell shows the text of the whole strip instead.
        if (const auto* cell = CellOf(BarAt(help->pos().x()))) {
            QToolTip::showText(help->globalPos(), FromUtf8(cell->tip), this);
        } else {
            QToolTip::showText(help->globalPos(), toolTip(), this);
        }
        return true;
    }
    return QWidget::event(event);
}

QSize MovesStrip::sizeHint() const { return {400, kHeight}; }
