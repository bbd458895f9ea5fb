#pragma once
// The station lists dialog, opened from the tray menu's Station lists item: the stations to a CSV
// file, and from one (or a registry export) into the presets, replacing them or into the free
// slots only. A file with a bad line imports nothing; its line number and why are shown.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kelvari {

class Receiver;

class StationFileDialog : public QDialog {
    Q_OBJECT
  public:
    StationFileDialog(Receiver& receiver, QWidget* owner);

    // Asks for the file to write (saving) or read; empty: none chosen. The standard file
    // dialogs unless a test gives its own.
    using ChooseFile = std::function<QString(bool saving)>;
    void setFileChooser(ChooseFile choose) { chooseFile_ = std::move(choose); }

    QPushButton* exportButton() const { return export_; }
    QPushButton* importButton() const { return import_; }
    QRadioButton* replaceChoice() const { return replace_; }
    QRadioButton* fillChoice() const { return fill_; }
    QLabel* message() const { return message_; }

  private:
    void exportStations();
    void importStations();
    QString chosenFile(bool saving);

    Receiver& receiver_;
    ChooseFile chooseFile_;
    QPushButton* export_;
    QPushButton* import_;
    QRadioButton* replace_;
    QRadioButton* fill_;
    QLabel* message_;
};

}  // namespace kelvari
