/*
 * Builds a dialog that saves the receiver's stations to a file and loads them back from one. The
 * constructor lays out the widgets and ties the two buttons to the export and import handlers.
 * Both handlers work alike: chosenFile supplies a path, the receiver does the reading or writing,
 * and the text of its outcome lands in one shared message label. The dialog holds no station data
 * itself, just a reference to the receiver, which must outlive it.
 */
#include "app/window/station_file_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/receiver/receiver.h"

namespace kelvari {

// Widgets get a parent here or through the layouts, so Qt deletes them with the dialog and the
// member pointers own nothing.
StationFileDialog::StationFileDialog(Receiver& receiver, QWidget* owner)
    : QDialog(owner), receiver_(receiver) {
    setObjectName(QStringLiteral("stationFileDialog"));
    setWindowTitle(QStringLiteral("Kelvari station lists"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);

    auto* exportRow = new QHBoxLayout;
    auto* exportText = new QLabel(
        QStringLiteral("The 20 stations to a CSV file (slot, name, frequency, stereo):"), this);
    exportText->setWordWrap(true);
    export_ = new QPushButton(QStringLiteral("&Export..."), this);
    export_->setObjectName(QStringLiteral("exportStations"));
    exportRow->addWidget(exportText, 1);
    exportRow->addWidget(export_);
    layout->addLayout(exportRow);

    auto* importBox = new QGroupBox(QStringLiteral("From a CSV file or a registry export"), this);
    auto* importLayout = new QVBoxLayout(importBox);
    replace_ = new QRadioButton(QStringLiteral("&Replace the stations by the file's"), importBox);
    replace_->setObjectName(QStringLiteral("importReplaces"));
    // Both radio buttons have importBox as parent, which makes them exclude each other; with one
    // checked from the start, importStations can ask fill_ alone.
    replace_->setChecked(true);
    fill_ = new QRadioButton(QStringLiteral("&Fill the free slots with the file's"), importBox);
    fill_->setObjectName(QStringLiteral("importFills"));
    import_ = new QPushButton(QStringLiteral("&Import..."), importBox);
    import_->setObjectName(QStringLiteral("importStations"));
    auto* importRow = new QHBoxLayout;
    auto* choices = new QVBoxLayout;
    choices->addWidget(replace_);
    choices->addWidget(fill_);
    importRow->addLayout(choices, 1);
    importRow->addWidget(import_, 0, Qt::AlignBottom);
    importLayout->addLayout(importRow);
    layout->addWidget(importBox);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("stationFileMessage"));
    // Left to itself the label guesses the format, and a message with markup-like characters in it
    // could be drawn as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    // The standard Close button has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(export_, &QPushButton::clicked, this, [this] { exportStations(); });
    connect(import_, &QPushButton::clicked, this, [this] { importStations(); });
}

QString StationFileDialog::chosenFile(bool saving) {
    if (chooseFile_) return chooseFile_(saving);
    const QString types = QStringLiteral("Station lists (*.csv *.reg);;All files (*)");
    if (saving)
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Export the stations"),
            QDir::home().filePath(QStringLiteral("kelvari-stations.csv")),
            QStringLiteral("CSV files (*.csv);;All files (*)"));
    return QFileDialog::getOpenFileName(this, QStringLiteral("Import stations"), QDir::homePath(),
                                        types);
}

void StationFileDialog::exportStations() {
    const QString path = chosenFile(true);
    // An empty path means that no file was chosen: the receiver is not called and the last message
    // stays.
    if (path.isEmpty()) return;
    const ActionOutcome outcome = receiver_.exportStations(path.toStdString());
    message_->setText(QString::fromStdString(outcome.message));
}

void StationFileDialog::importStations() {
    const QString path = chosenFile(false);
    if (path.isEmpty()) return;
    // False replaces the stations, true fills the free slots.
    const ActionOutcome outcome = receiver_.importStations(path.toStdString(), fill_->isChecked());
    message_->setText(QString::fromStdString(outcome.state == ActionOutcome::State::Refused
                                                 ? "Nothing was imported: " + outcome.message
                                                 : outcome.message));
}

}  // namespace kelvari
