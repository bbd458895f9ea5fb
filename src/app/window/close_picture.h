#pragma once
// The close picture in the window's upper right corner: one widget for the plain picture
// and the pressed one, so it keeps the press's moves and release while it changes its look.
// Its "Close" hint shows on hover whether or not the window is active.
#include <QWidget>

namespace kelvari {

class ClosePicture : public QWidget {
    Q_OBJECT
  public:
    explicit ClosePicture(QWidget* parent = nullptr);

    // The pressed picture is shown.
    bool isPressed() const { return pressed_; }
    QSize sizeHint() const override;

  signals:
    // A release while pressed: the properties apply.
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void setPressed(bool pressed);

    bool pressed_ = false;
};

}  // namespace kelvari
