#include "app/win_scroll_bar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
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

// A raised button face: light along the top and left, dark along the bottom and right.
void drawRaised(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(WinScrollBar::kFace));
    p.setPen(QColor(WinScrollBar::kLight));
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p.setPen(QColor(WinScrollBar::kShadow));
    p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
    p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
    p.setPen(QColor(WinScrollBar::kEdge));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// A pressed arrow button: flat, in a shadow-coloured line.
void drawPressed(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(WinScrollBar::kFace));
    p.setPen(QColor(WinScrollBar::kShadow));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void drawArrow(QPainter& p, const QRect& r, bool left, bool enabled, bool pressed) {
    const int half = std::max(2, std::min(r.width(), r.height()) / 4);
    const QPoint c = r.center() + (pressed ? QPoint(1, 1) : QPoint());
    const int dx = left ? -1 : 1;
    const QPolygon triangle{c + QPoint(dx * (half / 2 + 1) - dx, 0),
                            c + QPoint(-dx * (half / 2), -half),
                            c + QPoint(-dx * (half / 2), half)};
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(Qt::black) : QColor(WinScrollBar::kShadow));
    p.drawPolygon(triangle);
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
