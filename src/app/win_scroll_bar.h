#pragma once
// A horizontal scroll bar that behaves like the Windows one the handlers were written for:
// valueChanged on every position change (user or code, never for the same position), positions
// from code clamped, the focus taken on a click, and the keys going the Windows way.
#include <QScrollBar>

namespace kelvari {

class WinScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    WinScrollBar(int minimum, int maximum, int singleStep, int pageStep, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    int wheelRest_ = 0;
};

}  // namespace kelvari
