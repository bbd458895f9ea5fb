#include "app/window/close_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/widgets/artwork.h"

namespace kelvari {

ClosePicture::ClosePicture(QWidget* parent) : QWidget(parent) {
    setFixedSize(artwork::kClosePictureSize);
    setFocusPolicy(Qt::NoFocus);
    setToolTip("Close");
}

void ClosePicture::showEvent(QShowEvent* event) {
    // The window is often shown without being made active (no window manager, or one that
    // leaves the focus where it was); Qt shows hints only in the active window unless told.
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    QWidget::showEvent(event);
}

QSize ClosePicture::sizeHint() const { return artwork::kClosePictureSize; }

void ClosePicture::setPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    update();
}

void ClosePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), artwork::closePicture(pressed_, devicePixelRatioF()));
}

void ClosePicture::mousePressEvent(QMouseEvent* event) {
    setPressed(true);  // any button
    event->accept();
}

void ClosePicture::mouseMoveEvent(QMouseEvent* event) {
    // Whole pixels as the pointer reports them; the box includes x = 13 and y = 17, one past the
    // picture. Moving back inside does not press again.
    const int x = static_cast<int>(std::floor(event->position().x()));
    const int y = static_cast<int>(std::floor(event->position().y()));
    if (x < 0 || x > 13 || y < 0 || y > 17) setPressed(false);
    event->accept();
}

void ClosePicture::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!pressed_) return;  // released after leaving the box: nothing
    setPressed(false);
    emit clicked();
}

}  // namespace kelvari
