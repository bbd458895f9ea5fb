#pragma once
// A flat progress bar showing a position from 0 to 100 (the dial's and the volume's bars).
#include <QColor>
#include <QWidget>

namespace kelvari {

class FlatProgress : public QWidget {
    Q_OBJECT
  public:
    explicit FlatProgress(QWidget* parent = nullptr);

    // Clamped to 0 to 100.
    void setPosition(int position);
    int position() const { return position_; }
    void setBarColour(QColor colour);
    QColor barColour() const { return colour_; }

    QSize sizeHint() const override { return {100, 6}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int position_ = 0;
    QColor colour_{0x1E, 0x4E, 0x9E};
};

}  // namespace kelvari
