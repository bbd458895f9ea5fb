#pragma once
// The alarms dialog, opened from the tray menu's Alarms item, on two pages. Alarms: the alarms
// set, with when each plays next, and a row to set one (time, days, station, volume, fade-in)
// or remove the one chosen. Recordings: the timed recordings the same way (time, days, station,
// length, muted). It sets them through the receiver, as a command from another start does;
// while shown it follows what changes elsewhere (another start, an alarm played, stations).
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTimer;

namespace kelvari {

class Receiver;

class AlarmDialog : public QDialog {
    Q_OBJECT
  public:
    AlarmDialog(Receiver& receiver, QWidget* owner);
    // Shows the alarms and stations as they are now.
    void refresh();

    QListWidget* list() const { return list_; }
    QTimeEdit* time() const { return time_; }
    QCheckBox* day(int weekday) const { return days_[size_t(weekday)]; }
    QComboBox* station() const { return station_; }
    QSpinBox* volume() const { return volume_; }
    QSpinBox* fade() const { return fade_; }
    QPushButton* setButton() const { return set_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* message() const { return message_; }

    // The recordings page.
    struct RecordingPage {
        QListWidget* list;
        QTimeEdit* time;
        std::array<QCheckBox*, 7> days;
        QComboBox* station;
        QSpinBox* minutes;
        QCheckBox* muted;
        QPushButton* setButton;
        QPushButton* removeButton;
        QLabel* message;
    };
    const RecordingPage& recordings() const { return recordings_; }
    QTabWidget* pages() const { return pages_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // The listings and stations as the dialog would show them now.
    std::string shownText() const;
    void setAlarm();
    void removeAlarm();
    QWidget* makeRecordingPage();
    void setRecording();
    void removeRecording();

    Receiver& receiver_;
    QListWidget* list_;
    QTimeEdit* time_;
    std::array<QCheckBox*, 7> days_{};
    QComboBox* station_;
    QSpinBox* volume_;
    QSpinBox* fade_;
    QPushButton* set_;
    QPushButton* remove_;
    QLabel* message_;
    RecordingPage recordings_{};
    QTabWidget* pages_;
    QTimer* follow_;
    std::string shown_;
};

}  // namespace kelvari
