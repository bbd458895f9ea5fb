/*
 * Keeps a number within a range, stepped by two arrow buttons, and writes it into the associated
 * box; both arrows go through setPosition, so its clamp holds for them too.
 */
#include "app/widgets/up_down.h"

#include <QLineEdit>
#include <QToolButton>

namespace kelvari {

UpDown::UpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      position_(position),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (auto* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setPosition(int position) {
    position_ = position < minimum_ ? minimum_ : position > maximum_ ? maximum_ : position;
    // At a limit the text stays the same, so QLineEdit sends no textChanged.
    if (associate_) associate_->setText(QString::number(position_));
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace kelvari
