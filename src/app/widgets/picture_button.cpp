/*
 * Shows a picture from a drawing function and turns a left click on it into clicked(). Each paint
 * asks the function for an image at the current device pixel ratio, while armed_ carries the press
 * over to the release that ends it. The make functions at the end pair each panel picture's
 * drawing function with its size.
 */
#include "app/widgets/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/widgets/artwork.h"

namespace kelvari {

PictureButton::PictureButton(Painter draw, QSize size, QWidget* parent)
    : QWidget(parent), draw_(draw), size_(size) {
    setFixedSize(size_);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), draw_(devicePixelRatioF()));
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) armed_ = true;
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    // Accepted before the early return, so releases of other buttons do not pass on to the parent
    // either.
    event->accept();
    if (event->button() != Qt::LeftButton || !armed_) return;
    // Cleared wherever the release falls: a press dragged off the picture is spent without a
    // click.
    armed_ = false;
    if (rect().contains(event->position().toPoint())) emit clicked();
}

namespace {
// Painter is a plain function pointer and cannot carry a picture's number, so each picture has its
// own function.
QImage about(qreal dpr) { return artwork::panelPicture(artwork::PanelPicture::About, dpr); }
QImage configuration(qreal dpr) {
    return artwork::panelPicture(artwork::PanelPicture::Configuration, dpr);
}
QImage broadcasting(qreal dpr) {
    return artwork::panelPicture(artwork::PanelPicture::Broadcasting, dpr);
}
QImage sound(qreal dpr) { return artwork::panelPicture(artwork::PanelPicture::Sound, dpr); }
}  // namespace

PictureButton* makeAboutPicture(QWidget* parent) {
    return new PictureButton(about, artwork::panelPictureSize(artwork::PanelPicture::About),
                             parent);
}
PictureButton* makeConfigurationPicture(QWidget* parent) {
    return new PictureButton(
        configuration, artwork::panelPictureSize(artwork::PanelPicture::Configuration), parent);
}
PictureButton* makeBroadcastingPicture(QWidget* parent) {
    return new PictureButton(
        broadcasting, artwork::panelPictureSize(artwork::PanelPicture::Broadcasting), parent);
}
PictureButton* makeSoundPicture(QWidget* parent) {
    return new PictureButton(sound, artwork::panelPictureSize(artwork::PanelPicture::Sound),
                             parent);
}

}  // namespace kelvari
