#pragma once
// The window shaper: cuts a borderless window to a picture's pixels that are not the mask
// colour, both ways a desktop may need: the window's mask, which on X11 also decides what is
// drawn but on Wayland only where clicks land, and a see-through window whose picture leaves
// the mask colour transparent, which every compositor draws as cut. It also moves the window with
// the pointer while the left button is held on the background or on no control (the window has no
// title bar to drag).
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSet>

class QWidget;

namespace kelvari {

// The pixels of `picture` that are not `maskColour`, in the picture's logical pixels; at a
// ratio above 1 a logical pixel counts when any of its device pixels does. Beware: pixels of
// the mask colour inside the outline are cut out too.
QRegion regionFromPicture(const QImage& picture, QRgb maskColour = 0xFF000000);
// The picture with its pixels of the mask colour made transparent, at the same ratio.
QImage cutOutPicture(const QImage& picture, QRgb maskColour = 0xFF000000);

class WindowShaper : public QObject {
    Q_OBJECT
  public:
    // Installs itself on `window` (its parent); inactive until setActive(true).
    explicit WindowShaper(QWidget* window);

    // Frameless, no taskbar entry, see-through where nothing is painted: the window paints its
    // picture with cutOutPicture and fills no background. Call before the window is first
    // shown.
    static void makeShapedWindow(QWidget* window);

    void setMaskColour(QRgb colour) { maskColour_ = colour; }
    QRgb maskColour() const { return maskColour_; }
    void setPicture(const QImage& picture) { picture_ = picture; }
    // Active: cut the window to the picture and drag it; inactive: full window, no dragging.
    void setActive(bool active);
    bool isActive() const { return active_; }
    QRegion shape() const { return shape_; }

    // Widgets that count as the background for dragging (the background picture). Presses on
    // any other child start no move.
    void addDragSurface(QWidget* widget);

  signals:
    void moveStarted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isDragSpot(QPoint windowPos) const;
    // A compositor that moves the window keeps the button's release (Wayland): the pressed
    // widget then keeps the pointer, no other widget sees it come and no hint wakes until the
    // next click. The first move with the button up after the move gets that release.
    void endUnseenRelease(QObject* watched, QEvent* event);

    QWidget* window_;
    QRgb maskColour_ = 0xFF000000;
    QImage picture_;
    QRegion shape_;
    bool active_ = false;
    QSet<const QWidget*> dragSurfaces_;
    // Without window-manager moves (offscreen, some platforms) the window is moved by hand.
    bool manualMove_ = false;
    QPoint grabOffset_;
    bool releaseUnseen_ = false;
};

}  // namespace kelvari
