#pragma once
// A horizontal scroll bar that behaves like the Windows one the handlers were written for:
// valueChanged on every position change (user or code, never for the same position), positions
// from code clamped, the focus taken on a click, and the keys going the Windows way. It is drawn
// as that bar looks too, whatever the style.
#include <QColor>
#include <QScrollBar>

namespace kelvari {

class WinScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    WinScrollBar(int minimum, int maximum, int singleStep, int pageStep, QWidget* parent);

    // Its colours: a light flat track; arrow buttons and the thumb raised on a darker face.
    static constexpr QRgb kTrack = 0xFFEBEBEB;
    static constexpr QRgb kFace = 0xFFB9B9B9;
    static constexpr QRgb kLight = 0xFFFFFFFF;
    static constexpr QRgb kShadow = 0xFF7A7A7A;
    static constexpr QRgb kEdge = 0xFF202020;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    int wheelRest_ = 0;
};

}  // namespace kelvari
