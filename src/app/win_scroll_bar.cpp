#include "app/win_scroll_bar.h"

#include <QKeyEvent>
#include <QWheelEvent>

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

}  // namespace kelvari
