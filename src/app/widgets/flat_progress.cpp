/*
 * Draws a framed bar filled from the left in proportion to a stored position; the setters store
 * values and schedule repaints.
 */
#include "app/widgets/flat_progress.h"

#include <QPainter>
#include <algorithm>

namespace kelvari {

FlatProgress::FlatProgress(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatProgress::setPosition(int position) {
    position = std::clamp(position, 0, 100);
    if (position == position_) return;
    position_ = position;
    update();
}

void FlatProgress::setBarColour(QColor colour) {
    colour_ = colour;
    update();
}

void FlatProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect();
    p.fillRect(frame, QColor(0xE8, 0xE8, 0xE8));
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    // Multiplying before dividing keeps the integer fraction: 98 inner pixels at position 50 fill
    // 49.
    p.fillRect(QRect(inner.left(), inner.top(), inner.width() * position_ / 100, inner.height()),
               colour_);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline drawn by drawRect reaches one pixel past the given size, hence the
    // shrink.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}

}  // namespace kelvari
