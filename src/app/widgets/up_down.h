#pragma once
// Up-down arrows beside a read-only number box: they set the position, then the box's text, so
// the box's textChanged is the one change event.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kelvari {

class UpDown : public QWidget {
    Q_OBJECT
  public:
    UpDown(int minimum, int maximum, int position, QWidget* parent);

    void setAssociate(QLineEdit* edit) { associate_ = edit; }
    // Clamped to the range, no wrap; the associated box then shows it.
    void setPosition(int position);
    int position() const { return position_; }

    void stepUp() { setPosition(position_ + 1); }
    void stepDown() { setPosition(position_ - 1); }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int minimum_, maximum_, position_;
    QLineEdit* associate_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace kelvari
