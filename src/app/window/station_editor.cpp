/*
 * Builds the station editor's controls at fixed places and links them to the receiver in both
 * directions. User actions go out through the handlers made in connectHandlers(); the receiver's
 * state comes back through the set and show methods, which only change what is displayed or the
 * control's position. Because the dial and the slot box report changes made by code as well as by
 * the user, the first values belong before connectHandlers(). The Save and Delete strip is a
 * sibling of the panel, so setShown() must be used to show or hide both.
 */
#include "app/window/station_editor.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <limits>

#include "app/widgets/flat_progress.h"
#include "app/widgets/line_edits.h"
#include "app/widgets/up_down.h"
#include "app/widgets/win_scroll_bar.h"
#include "app/window/panel_support.h"
#include "app/window/rds_box.h"
#include "core/receiver/receiver.h"
#include "core/tuning.h"

namespace kelvari {

StationEditor::StationEditor(Receiver& receiver, QWidget* window)
    : QWidget(window), receiver_(receiver) {
    makeGreyPanel(this, 48, 119, 277, 192);
    // Left: the slot, its name, the frequency and the stereo choice; right: how to use it.
    placeCaption("Stantion №:", this, 0, 4);
    slotNumberBox_ = new QLineEdit(QStringLiteral("1"), this);
    // Typing is shut out, so the slot number comes from the arrows' position and the box merely
    // displays it.
    slotNumberBox_->setReadOnly(true);
    place(slotNumberBox_, 72, 2, 30, 20);
    slotArrows_ = new UpDown(1, 20, 1, this);
    place(slotArrows_, 102, 2, 15, 20);
    slotArrows_->setAssociate(slotNumberBox_);

    placeCaption("Name:", this, 0, 28);
    nameBox_ = new QLineEdit(this);
    // Names are kept whole, whatever their length (a line edit cuts at 32767 by default).
    nameBox_->setMaxLength(std::numeric_limits<int>::max());
    place(nameBox_, 40, 26, 100, 20);

    placeCaption("Frequency:", this, 0, 52);
    frequencyBox_ = new QLineEdit(this);
    frequencyBox_->setReadOnly(true);
    frequencyBox_->setEnabled(false);
    makeReadableReadout(frequencyBox_);
    place(frequencyBox_, 66, 50, 74, 20);

    stereoButton_ = new QToolButton(this);
    stereoButton_->setText(QStringLiteral("Stereo"));
    monoButton_ = new QToolButton(this);
    monoButton_->setText(QStringLiteral("Mono"));
    // One group: pressing one releases the other; a click on the one down still runs its
    // handler.
    auto* stereoGroup = new QButtonGroup(this);
    for (QToolButton* b : {stereoButton_, monoButton_}) {
        b->setCheckable(true);
        // A click here leaves the keyboard focus where it was, for example in the name box.
        b->setFocusPolicy(Qt::NoFocus);
        // The style's checked shade is hard to tell from the raised one: the button down must
        // plainly look pressed in.
        b->setAutoRaise(false);
        b->setStyleSheet(
            QStringLiteral("QToolButton:checked { background-color: #8a8a8a; color: black;"
                           " border: 1px solid; border-color: #404040 #f4f4f4 #f4f4f4 #404040;"
                           " border-radius: 2px; padding-top: 2px; padding-left: 1px; }"));
        stereoGroup->addButton(b);
    }
    stereoGroup->setExclusive(true);
    stereoButton_->setChecked(true);
    place(stereoButton_, 0, 76, 68, 22);
    place(monoButton_, 72, 76, 68, 22);

    howTo_ = {placeCaption("To change/add stantion:", this, 146, 4),
              placeCaption("1. Select № of stantion", this, 146, 20),
              placeCaption("2. Enter the name", this, 146, 36),
              placeCaption("3. Select frequency", this, 146, 52),
              placeCaption("4. Press Save button", this, 146, 68)};
    // A radio device's RDS stands there instead.
    rdsBox_ = place(new RdsBox(this), 146, 4, RdsBox::kWidth, RdsBox::kHeight);
    // Starts with the how-to visible. The RDS box covers the same area, 146 + 131 = 277 wide to
    // the panel's edge and 4 + 98 = 102 down, just above the line at 104, so one of the two has to
    // be hidden.
    showStationRds(std::nullopt);
    placeCaption("To remove stantion press Delete button", this, 0, 104);

    placeCaption("FM Scale", this, 0, 124);
    placeCaption("Auto scan", this, 200, 124);
    dialBar_ = new FlatProgress(this);
    place(dialBar_, 0, 142, 192, 8);
    dial_ = new WinScrollBar(kDialMin, kDialMax, 50, 100, this);
    place(dial_, 0, 154, 192, 17);
    scanDownButton_ = new QPushButton(QStringLiteral("<<"), this);
    place(scanDownButton_, 200, 146, 36, 24);
    scanUpButton_ = new QPushButton(QStringLiteral(">>"), this);
    place(scanUpButton_, 240, 146, 36, 24);
    // A radio device's signal under the dial, and its one-pass search beside it.
    signalCaption_ = placeCaption("Signal", this, 0, 176);
    signalBar_ = new FlatProgress(this);
    place(signalBar_, 40, 180, 100, 8);
    signalStereo_ = placeCaption("", this, 146, 176);
    findAllButton_ = new QPushButton(QStringLiteral("Find all"), this);
    place(findAllButton_, 200, 173, 76, 19);
    // Comes after the four signal widgets are made, since it hides them all.
    showSignal(std::nullopt);

    // Save and Delete stand below the panel, on the window's background.
    buttonStrip_ = new QWidget(window);
    makeGreyPanel(buttonStrip_, 146, 317, 159, 27);
    saveButton_ = new QPushButton(QStringLiteral("&Save"), buttonStrip_);
    place(saveButton_, 0, 2, 75, 23);
    deleteButton_ = new QPushButton(QStringLiteral("&Delete"), buttonStrip_);
    place(deleteButton_, 84, 2, 75, 23);
    // Delete is the window's cancel button: Escape clicks it while the editor is shown.
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // Escape works wherever the focus is in the window. The shortcut also stays active while the
    // editor is hidden, which is why its handler checks the Delete button first.
    cancelShortcut_->setContext(Qt::WindowShortcut);
    setShown(false);
}

// Each connection has the editor as its context, so it ends with the editor even where the sender
// belongs to the window. The receiver is held by reference and must outlive these handlers.
// Calling this twice would run each handler twice per event.
void StationEditor::connectHandlers() {
    connect(dial_, &QScrollBar::valueChanged, this,
            [this](int position) { receiver_.dialMoved(position); });
    connect(stereoButton_, &QToolButton::clicked, this, [this] { receiver_.stereoClicked(); });
    connect(monoButton_, &QToolButton::clicked, this, [this] { receiver_.monoClicked(); });
    // The arrows set the position, then the box's text: the text's change is the one event.
    connect(slotNumberBox_, &QLineEdit::textChanged, this,
            [this] { receiver_.editorSlotChanged(slotArrows_->position()); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { receiver_.saveClicked(); });
    connect(findAllButton_, &QPushButton::clicked, this, [this] { receiver_.findStations(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { receiver_.deleteClicked(); });
    connect(cancelShortcut_, &QShortcut::activated, this, [this] {
        // Going through click() makes Escape take the same path as the mouse, ending in
        // deleteClicked(). The visibility test keeps Escape from deleting a station while the
        // editor is hidden.
        if (deleteButton_->isVisible() && deleteButton_->isEnabled()) deleteButton_->click();
    });
    connect(scanDownButton_, &QPushButton::clicked, this, [this] { receiver_.scanDownClicked(); });
    connect(scanUpButton_, &QPushButton::clicked, this, [this] { receiver_.scanUpClicked(); });
}

// The strip does not follow the panel's visibility by itself, so calling setVisible() on the
// editor alone would leave Save and Delete behind or missing.
void StationEditor::setShown(bool shown) {
    setVisible(shown);
    buttonStrip_->setVisible(shown);
}

// Signals stay on here: once the handlers are connected, a position that differs from the current
// one also runs dialMoved(). Setting the same position runs nothing.
void StationEditor::setDialPosition(int position) { dial_->setValue(position); }
int StationEditor::dialPosition() const { return dial_->value(); }

void StationEditor::setDialScale(int maximum, int arrowStep, int pageStep, int position) {
    // Both a new range that cuts off the old position and the new position itself would otherwise
    // reach dialMoved() as if the user had moved the dial. The block ends when the method returns.
    const QSignalBlocker quiet(dial_);
    // The range goes first because a scroll bar limits its value to the range in force: a position
    // above the old maximum would be cut to it.
    dial_->setRange(kDialMin, maximum);
    dial_->setSingleStep(arrowStep);
    dial_->setPageStep(pageStep);
    dial_->setValue(position);
}

void StationEditor::showDialReadout(int percent, int kilohertz) {
    dialBar_->setPosition(percent);
    frequencyBox_->setText(QString::number(kilohertz));
}

int StationEditor::slotNumber() const { return slotArrows_->position(); }
// Set through the arrows and not the box, as slotNumber() and the slot handler both read the
// arrows' position.
void StationEditor::setSlotNumber(int slot) { slotArrows_->setPosition(slot); }

// The suggestion is only placeholder text: nameBoxText() still returns an empty string until a
// name is really entered.
void StationEditor::showNameSuggestion(const std::string& name) {
    const QString text = QString::fromStdString(name);
    if (nameBox_->placeholderText() != text) nameBox_->setPlaceholderText(text);
}

std::string StationEditor::nameBoxText() const { return nameBox_->text().toStdString(); }
void StationEditor::setNameBoxText(const std::string& text) {
    setTextFromStart(nameBox_, QString::fromStdString(text));
}

// Checking one button releases the other through their exclusive group. The handlers listen to
// clicked, which setChecked() does not send, so showing the state never calls back into the
// receiver.
void StationEditor::showStereo(bool stereo) {
    (stereo ? stereoButton_ : monoButton_)->setChecked(true);
}

void StationEditor::setScanButtonsEnabled(bool enabled) {
    // Disabling the focused button would hand the focus along the tab chain (to Delete).
    if (!enabled && (scanDownButton_->hasFocus() || scanUpButton_->hasFocus()))
        window()->setFocus();
    // The focus has to be moved before this, as a button loses it the moment it is disabled. On
    // Delete, the next press of Space would delete the station.
    scanDownButton_->setEnabled(enabled);
    scanUpButton_->setEnabled(enabled);
}

// With RDS the box replaces the how-to lines; without it they return, and the hidden box keeps its
// last content until the next call with a value.
void StationEditor::showStationRds(const std::optional<StationRds>& rds) {
    rdsBox_->setVisible(rds.has_value());
    for (QLabel* l : howTo_) l->setVisible(!rds);
    if (rds) rdsBox_->showRds(*rds);
}

// An empty reading hides the meter and Find all together; a reading shows them and fills in the
// values.
void StationEditor::showSignal(std::optional<SignalReading> reading) {
    for (QWidget* w : {static_cast<QWidget*>(signalCaption_), static_cast<QWidget*>(signalBar_),
                       static_cast<QWidget*>(signalStereo_), static_cast<QWidget*>(findAllButton_)})
        w->setVisible(reading.has_value());
    // The reading may be used only past this point; when hidden, the bar and text keep their old
    // values.
    if (!reading) return;
    signalBar_->setPosition(reading->percent);
    // A reading of 62 percent in stereo shows as "62 % stereo", in mono as "62 %".
    signalStereo_->setText(QString::number(reading->percent) + QStringLiteral(" %") +
                           (reading->stereo ? QStringLiteral(" stereo") : QString()));
}

}  // namespace kelvari
