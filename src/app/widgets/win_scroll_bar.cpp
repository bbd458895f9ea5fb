#include "app/widgets/win_scroll_bar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

namespace kelvari {

WinScrollBar::WinScrollBar(int minimum, int maximum, int singleStep, int pageStep, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent) {
    setRange(minimum, maximum);
    setSingleStep(singleStep);
    setPageStep(pageStep);
    setTracking(true);
    // Clicking it must move the focus out of a choice first, so that choice's exit runs before
    // the change.
    setFocusPolicy(Qt::StrongFocus);
}

void WinScrollBar::keyPressEvent(QKeyEvent* event) {
    // Qt's horizontal bar runs backwards on Right and PageUp; Windows' does not.
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            setValue(value() - singleStep());
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            setValue(value() + singleStep());
            break;
        case Qt::Key_PageUp:
            setValue(value() - pageStep());
            break;
        case Qt::Key_PageDown:
            setValue(value() + pageStep());
            break;
        case Qt::Key_Home:
            setValue(minimum());
            break;
        case Qt::Key_End:
            setValue(maximum());
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
    }
    event->accept();
}

void WinScrollBar::wheelEvent(QWheelEvent* event) {
    // One arrow step per notch: away from the user (up) goes towards the start, as the arrows do.
    const QPoint delta = event->angleDelta();
    wheelRest_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches != 0) setValue(value() - notches * singleStep());
    event->accept();
}

namespace {

// Lines as one-pixel rectangles: exact at any device pixel ratio, where a line drawn at a whole
// coordinate spills half a pixel to each side.
void line(QPainter& p, int left, int top, int width, int height, QRgb colour) {
    p.fillRect(QRect(left, top, width, height), QColor(colour));
}

// A raised button face: light along the top and left, dark along the bottom and right.
void drawRaised(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(WinScrollBar::kFace));
    line(p, r.left(), r.top(), r.width() - 1, 1, WinScrollBar::kLight);
    line(p, r.left(), r.top(), 1, r.height() - 1, WinScrollBar::kLight);
    line(p, r.left() + 1, r.bottom() - 1, r.width() - 2, 1, WinScrollBar::kShadow);
    line(p, r.right() - 1, r.top() + 1, 1, r.height() - 2, WinScrollBar::kShadow);
    line(p, r.left(), r.bottom(), r.width(), 1, WinScrollBar::kEdge);
    line(p, r.right(), r.top(), 1, r.height(), WinScrollBar::kEdge);
}

// A pressed arrow button: flat, in a shadow-coloured line.
void drawPressed(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(WinScrollBar::kShadow));
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(WinScrollBar::kFace));
}

void drawArrow(QPainter& p, const QRect& r, bool left, bool enabled, bool pressed) {
    // Whole-pixel columns, one pixel tall at the tip and two taller at each step, so it stays
    // sharp at any pixel ratio.
    const int columns = std::max(2, std::min(r.width(), r.height()) / 4 + 1);
    const QPoint c = r.center() + (pressed ? QPoint(1, 1) : QPoint());
    const int tip = left ? c.x() - columns / 2 : c.x() + (columns - 1) / 2;
    const QColor colour = enabled ? QColor(Qt::black) : QColor(WinScrollBar::kShadow);
    for (int i = 0; i < columns; ++i)
        p.fillRect(QRect(left ? tip + i : tip - i, c.y() - i, 1, 2 * i + 1), colour);
}

}  // namespace

void WinScrollBar::paintEvent(QPaintEvent*) {
    // Drawn the Windows way in the style's own places (so clicks land where they look): two
    // arrow buttons, a flat track, and one raised thumb, the only thing on it that looks like
    // a button.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle* look = style();
    auto place = [&](QStyle::SubControl sub) {
        return look->subControlRect(QStyle::CC_ScrollBar, &option, sub, this);
    };
    auto pressed = [&](QStyle::SubControl sub) {
        return (option.activeSubControls & sub) && (option.state & QStyle::State_Sunken);
    };
    QPainter p(this);
    p.fillRect(rect(), QColor(kTrack));
    const bool enabled = isEnabled();
    for (const auto sub : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect r = place(sub);
        if (r.isEmpty()) continue;
        const bool down = enabled && pressed(sub);
        if (down)
            drawPressed(p, r);
        else
            drawRaised(p, r);
        drawArrow(p, r, sub == QStyle::SC_ScrollBarSubLine, enabled, down);
    }
    const QRect thumb = place(QStyle::SC_ScrollBarSlider);
    if (!enabled || maximum() <= minimum() || thumb.isEmpty()) return;
    drawRaised(p, thumb);
    if (hasFocus()) {
        QPen dots(Qt::black, 1, Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(thumb.adjusted(2, 2, -3, -3));
    }
}

}  // namespace kelvari
