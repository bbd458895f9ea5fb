#pragma once
// The properties panel: the card and port choices, the volume slider, the options and the
// on-exit choice. A choice takes effect when the focus leaves it; the rest at the apply.
#include <QWidget>

#include "core/receiver/receiver_view.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kelvari {

class BandDialog;
class CardChoice;
class FlatProgress;
class RadioGroup;
class Receiver;
class WinScrollBar;

// The properties panel's look for the buttons and group boxes of a panel: marks of the Windows
// size, frames through the middle of their captions.
void usePanelLook(QWidget* panel);

class PropertiesPanel : public QWidget {
    Q_OBJECT
  public:
    PropertiesPanel(Receiver& receiver, QWidget* window);
    // Once the controls show their first values: from here on a change runs its handler.
    void connectHandlers();

    PropertiesShown shown() const;
    void showValues(const PropertiesShown& shown);
    void setVolumePosition(int position);
    void showVolumePercent(int percent);
    // The port choice's stand-in while the Linux radio device is the card chosen.
    void showRadioDevices(const std::vector<RadioDeviceEntry>& devices);

    CardChoice* cardChoice() const { return cardChoice_; }
    RadioGroup* portChoice() const { return portChoice_; }
    QComboBox* deviceChoice() const { return deviceChoice_; }
    // In the device choice's place when no device present can be used: says so and why.
    QLabel* noDeviceLabel() const { return noDeviceLabel_; }
    // Beside the device choice: opens the band and sensitivity dialog (made when first asked).
    QPushButton* bandButton() const { return bandButton_; }
    BandDialog* bandDialog();
    RadioGroup* onExitChoice() const { return onExitChoice_; }
    WinScrollBar* volumeSlider() const { return volumeSlider_; }
    FlatProgress* volumeBar() const { return volumeBar_; }
    QCheckBox* tuneOnStartupBox() const { return tuneOnStartup_; }
    QCheckBox* frequencyInNamesBox() const { return frequencyInNames_; }
    QCheckBox* animateTrayBox() const { return animateTray_; }

  private:
    // The ports or the devices, as the card chosen is reached.
    void showReachOf(int32_t card);  // the port or the device choice, as the card needs
    void selectDevice(const std::string& path);

    Receiver& receiver_;
    CardChoice* cardChoice_;
    RadioGroup* portChoice_;
    QGroupBox* deviceBox_;
    QComboBox* deviceChoice_;
    QLabel* noDeviceLabel_;
    QPushButton* bandButton_;
    BandDialog* bandDialog_ = nullptr;
    QGroupBox* volumeBox_;
    FlatProgress* volumeBar_;
    WinScrollBar* volumeSlider_;
    QGroupBox* optionsBox_;
    QCheckBox* frequencyInNames_;
    QCheckBox* animateTray_;
    QCheckBox* tuneOnStartup_;
    RadioGroup* onExitChoice_;
};

}  // namespace kelvari
