#pragma once
// The band and sensitivity dialog, opened from the properties panel while a radio device is
// chosen: the bands the device lists, the region whose band the dial, the seek and find-all
// cover (those it cannot receive offered but not choosable), and how strong a station must be.
// OK sets each through the receiver, which stores only what changed.
#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;

namespace kelvari {

class Receiver;

class BandDialog : public QDialog {
    Q_OBJECT
  public:
    BandDialog(Receiver& receiver, QWidget* owner);
    // Shows the device's bands and the choices as they are now.
    void refresh();
    // What OK does: the region and the sensitivity shown go to the receiver.
    void applyChoices();

    QLabel* deviceBands() const { return deviceBands_; }
    QComboBox* regionChoice() const { return region_; }
    QSpinBox* sensitivity() const { return sensitivity_; }

  private:
    Receiver& receiver_;
    QLabel* deviceBands_;
    QComboBox* region_;
    QSpinBox* sensitivity_;
};

}  // namespace kelvari
