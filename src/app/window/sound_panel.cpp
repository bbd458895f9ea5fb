/*
 * Lets the user pick where the radio's sound is captured, where it is played and which format
 * recordings take, and keeps the two device choices as stored strings. A choice has two forms:
 * showValues() turns a stored value into the listed item or typed name the box shows, and source()
 * and output() turn it back. The fixed choices exist from construction. The system's devices join
 * them once, at the first show, with the choices read before and shown again after. Nothing here
 * applies a choice; callers read it through the getters.
 */
#include "app/window/sound_panel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/window/panel_support.h"
#include "app/window/properties_panel.h"

namespace kelvari {
namespace {

QComboBox* deviceChoice(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // Any device name can be typed in, as ALSA knows more than it lists.
    box->setEditable(true);
    // With the default policy Enter would add the typed name as an item without data, and chosen()
    // would then find that item and return an empty string.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// The stored value for what the box shows: a listed item's value, or the typed name.
std::string chosen(const QComboBox* box, const char* empty) {
    const QString text = box->currentText().trimmed();
    // Looked up by text, as the current index can still point at the item picked before the user
    // typed over it. "None" gives "none"; an unlisted "hw:1,0" gives itself; a blank box gives the
    // fallback.
    const int index = box->findText(text);
    if (index >= 0) return box->itemData(index).toString().toStdString();
    return text.isEmpty() ? empty : text.toStdString();
}

// Shows value: the item holding it, or the name itself as typed.
void showChoice(QComboBox* box, const std::string& value) {
    const int index = box->findData(QString::fromStdString(value));
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else {
        // Dropping the index also clears the edit text, so the name must be set after it.
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromStdString(value));
    }
}

}  // namespace

SoundPanel::SoundPanel(SoundSystem* system, const std::string& musicFolder, QWidget* window)
    : QWidget(window), system_(system) {
    makeGreyPanel(this, 47, 118, 276, 187);
    auto* sourceBox = new QGroupBox(QStringLiteral("Sound source: "), this);
    place(sourceBox, 0, 0, 273, 65);
    source_ = deviceChoice(sourceBox);
    place(source_, 8, 17, 257, 20);
    source_->addItem(QStringLiteral("Automatic"), QStringLiteral("auto"));
    source_->addItem(QStringLiteral("None"), QStringLiteral("none"));
    automatic_ =
        placeCaption("Automatic: none for this card: choose a capture device", sourceBox, 8, 43);

    auto* outputBox = new QGroupBox(QStringLiteral("Sound output: "), this);
    place(outputBox, 0, 72, 273, 49);
    output_ = deviceChoice(outputBox);
    place(output_, 8, 17, 257, 20);
    output_->addItem(QStringLiteral("System default"), QStringLiteral("default"));

    auto* recordingsBox = new QGroupBox(QStringLiteral("Recordings: "), this);
    place(recordingsBox, 0, 128, 273, 59);
    const QString folder = QString::fromStdString(musicFolder);
    folder_ = placeCaption("", recordingsBox, 8, 16);
    folderText_ = folder;
    // Needs folder_ and folderText_ set first: an empty line shows the folder.
    showRecordingLine({});
    QLabel* named = placeCaption("Named by station and time, in", recordingsBox, 8, 34);
    named->adjustSize();
    format_ = new QComboBox(recordingsBox);
    // Right after the caption, whatever width the font gives it.
    const int formatLeft = named->geometry().right() + 6;
    // Keeps the right edge at 265, level with the boxes above (8 + 257): a caption ending at 180
    // gives left 186 and width 79.
    place(format_, formatLeft, 31, 265 - formatLeft, 20);
    format_->addItem(QStringLiteral("FLAC"), int(SoundFileFormat::Flac));
    format_->addItem(QStringLiteral("WAV"), int(SoundFileFormat::Wav));
    format_->addItem(QStringLiteral("Ogg Vorbis"), int(SoundFileFormat::OggVorbis));
    format_->addItem(QStringLiteral("MP3"), int(SoundFileFormat::Mp3));
    format_->addItem(QStringLiteral("Ogg Opus"), int(SoundFileFormat::OggOpus));

    usePanelLook(this);
    hide();
}

void SoundPanel::showEvent(QShowEvent* event) {
    if (!filled_) fillDevices();
    QWidget::showEvent(event);
}

void SoundPanel::fillDevices() {
    // Set before the null check and never reset, so the devices are asked for once at most.
    filled_ = true;
    if (!system_) return;
    // Read before the lists grow. A stored "hw:1,0" stands as typed text until its item exists;
    // showValues() below then finds the item and shows its description, and source() still returns
    // "hw:1,0".
    const std::string source = this->source(), output = this->output();
    for (const auto& [box, direction] : {std::pair{source_, SoundDirection::Capture},
                                         std::pair{output_, SoundDirection::Playback}}) {
        for (const SoundDeviceName& d : system_->devices(direction)) {
            const QString name = QString::fromStdString(d.name);
            // A name already listed is skipped, be it a repeat or a fixed value such as "default".
            if (box->findData(name) >= 0) continue;
            const QString text =
                d.description.empty() ? name : QString::fromStdString(d.description);
            box->addItem(text, name);
            // The visible text may be only the description, so the tooltip carries the device
            // name.
            box->setItemData(box->count() - 1, name, Qt::ToolTipRole);
        }
    }
    showValues(source, output);
}

std::string SoundPanel::source() const { return chosen(source_, "auto"); }
std::string SoundPanel::output() const { return chosen(output_, "default"); }

SoundFileFormat SoundPanel::recordFormat() const {
    return SoundFileFormat(format_->currentData().toInt());
}

void SoundPanel::showRecordFormat(SoundFileFormat format) {
    // A format not in the list gives -1, which is raised to 0, the FLAC item.
    format_->setCurrentIndex(std::max(0, format_->findData(int(format))));
}

void SoundPanel::showAutomaticSource(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    automatic_->setText(automatic_->fontMetrics().elidedText(shown, Qt::ElideMiddle, 257));
    automatic_->setToolTip(shown);
    automatic_->adjustSize();
}

void SoundPanel::showRecordingLine(const std::string& line) {
    // The tooltip below keeps this text whole, while the label drops the middle of what exceeds
    // 257 pixels, so both ends stay readable.
    const QString text = line.empty() ? folderText_ : QString::fromStdString(line);
    folder_->setText(folder_->fontMetrics().elidedText(text, Qt::ElideMiddle, 257));
    folder_->setToolTip(text);
    folder_->setStyleSheet(line.empty() ? QString() : QStringLiteral("color: #c00000"));
    folder_->adjustSize();
}

void SoundPanel::showValues(const std::string& source, const std::string& output) {
    showChoice(source_, source);
    showChoice(output_, output);
}

}  // namespace kelvari
