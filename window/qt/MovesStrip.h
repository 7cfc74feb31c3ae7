#pragma once

#include "ComparisonPresenter.h"

#include <QWidget>

#include <cstdint>
#include <vector>

// The strip across the song under the comparison: one cell a bar, shaded by
// the largest error the chosen row makes there, blank where nothing moves. A
// click on a shaded cell, or Enter on the one Left and Right reach, chooses
// its bar; its text for a screen reader says the same in words.
class MovesStrip : public QWidget {
    Q_OBJECT

public:
    explicit MovesStrip(QWidget* parent = nullptr);

    void Show(const quorvel::window::MovesList& list);

signals:
    void barChosen(std::int64_t bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    QSize sizeHint() const override;

private:
    // The shaded cell drawn at x, or none.
    const quorvel::window::StripCell* CellAt(int x) const;

    std::int64_t songBars_ = 0;
    std::vector<quorvel::window::StripCell> cells_;
    std::size_t focused_ = 0; // into cells_
};
