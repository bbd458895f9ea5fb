#pragma once
// The station editor: the slot number and its arrows, the name box, the frequency readout,
// Stereo and Mono, the dial and its bar, the scan buttons, and the strip with Save and Delete
// below the panel.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/signal_meter.h"
#include "core/station_rds.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;

namespace kelvari {

class FlatProgress;
class RdsBox;
class Receiver;
class UpDown;
class WinScrollBar;

class StationEditor : public QWidget {
    Q_OBJECT
  public:
    StationEditor(Receiver& receiver, QWidget* window);
    // Once the controls show their first values: from here on a change runs its handler.
    void connectHandlers();

    // The panel and its button strip together.
    void setShown(bool shown);

    void setDialPosition(int position);
    int dialPosition() const;
    // The dial's range and steps, and its position in them, set without running its handler.
    void setDialScale(int maximum, int arrowStep, int pageStep, int position);
    void showDialReadout(int percent, int kilohertz);
    int slotNumber() const;
    void setSlotNumber(int slot);
    std::string nameBoxText() const;
    void setNameBoxText(const std::string& text);
    // Shown in the empty name box (the station's RDS name).
    void showNameSuggestion(const std::string& name);
    void showStereo(bool stereo);
    void setScanButtonsEnabled(bool enabled);
    // The signal meter under the dial, and Find all beside it: shown on a radio device only
    // (none: an ISA card).
    void showSignal(std::optional<SignalReading> reading);
    // The station's RDS in the place of the how-to, on a radio device (none: an ISA card).
    void showStationRds(const std::optional<StationRds>& rds);

    WinScrollBar* dial() const { return dial_; }
    FlatProgress* dialBar() const { return dialBar_; }
    QLineEdit* frequencyBox() const { return frequencyBox_; }
    QLineEdit* slotNumberBox() const { return slotNumberBox_; }
    UpDown* slotArrows() const { return slotArrows_; }
    QLineEdit* nameBox() const { return nameBox_; }
    QToolButton* stereoButton() const { return stereoButton_; }
    QToolButton* monoButton() const { return monoButton_; }
    QPushButton* scanDownButton() const { return scanDownButton_; }
    QPushButton* scanUpButton() const { return scanUpButton_; }
    QWidget* buttonStrip() const { return buttonStrip_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    FlatProgress* signalBar() const { return signalBar_; }
    QLabel* signalStereo() const { return signalStereo_; }
    QPushButton* findAllButton() const { return findAllButton_; }
    RdsBox* rdsBox() const { return rdsBox_; }
    const std::vector<QLabel*>& howTo() const { return howTo_; }

  private:
    Receiver& receiver_;
    QLineEdit* slotNumberBox_;
    UpDown* slotArrows_;
    QLineEdit* nameBox_;
    QLineEdit* frequencyBox_;
    QToolButton* stereoButton_;
    QToolButton* monoButton_;
    FlatProgress* dialBar_;
    WinScrollBar* dial_;
    QPushButton* scanDownButton_;
    QPushButton* scanUpButton_;
    QWidget* buttonStrip_;
    QPushButton* saveButton_;
    QPushButton* deleteButton_;
    QShortcut* cancelShortcut_;
    QLabel* signalCaption_;
    FlatProgress* signalBar_;
    QLabel* signalStereo_;
    QPushButton* findAllButton_;
    std::vector<QLabel*> howTo_;
    RdsBox* rdsBox_;
};

}  // namespace kelvari
