#pragma once
// The sound panel, a fourth panel reached by its picture like the others: where the radio's
// sound comes from (automatic, none, or a capture device), where it is played, and where the
// recordings go. Its choices take effect at the apply, with the properties.
#include <QWidget>
#include <string>

#include "platform/sound/recording_names.h"
#include "platform/sound/sound_device.h"

class QComboBox;
class QLabel;

namespace kelvari {

class SoundPanel : public QWidget {
    Q_OBJECT
  public:
    // system lists the devices (null: only the fixed choices); musicFolder is shown.
    SoundPanel(SoundSystem* system, const std::string& musicFolder, QWidget* window);

    // The stored values: "auto", "none" or a device; "default" or a device.
    std::string source() const;
    std::string output() const;
    void showValues(const std::string& source, const std::string& output);
    SoundFileFormat recordFormat() const;
    void showRecordFormat(SoundFileFormat format);
    // While a recording runs its line ("Recording 12:34 into ...") stands in red in the folder's
    // place; empty: the folder again.
    void showRecordingLine(const std::string& line);
    QLabel* folderLine() const { return folder_; }
    // What Automatic finds for the card chosen, under the source choice.
    void showAutomaticSource(const std::string& text);
    QLabel* automaticLine() const { return automatic_; }

    QComboBox* sourceChoice() const { return source_; }
    QComboBox* outputChoice() const { return output_; }
    QComboBox* formatChoice() const { return format_; }

  protected:
    // The device lists are asked for when the panel is first shown, not at start-up.
    void showEvent(QShowEvent* event) override;

  private:
    void fillDevices();

    SoundSystem* system_;
    QComboBox* source_;
    QComboBox* output_;
    QComboBox* format_;
    QLabel* folder_;
    QLabel* automatic_;
    QString folderText_;
    bool filled_ = false;
};

}  // namespace kelvari
