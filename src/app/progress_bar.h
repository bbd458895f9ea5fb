#pragma once
// A bar showing a position from 0 to 100 (the dial's and the volume's bars).
#include <QProgressBar>

namespace kelvari {

class ProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressBar(QWidget* parent) : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
        setTextVisible(false);
    }
    void setPosition(int position) { setValue(position < 0 ? 0 : position > 100 ? 100 : position); }
    int position() const { return value(); }
};

}  // namespace kelvari
