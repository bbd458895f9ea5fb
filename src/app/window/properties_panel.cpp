/*
 * Lays out the panel for the card, its port or radio device, the volume and a few options, and
 * carries those choices to and from the receiver. The constructor sets defaults but tells the
 * receiver nothing; the owner fills in values and then calls connectHandlers(), after which slider
 * moves go out at once, and card, port and device choices when the focus leaves them.
 * showReachOf() keeps either the port or the device box in view to suit the card. The option boxes
 * and the exit choice send nothing themselves and are read through shown().
 */
#include "app/window/properties_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionGroupBox>

#include "app/widgets/flat_progress.h"
#include "app/widgets/radio_group.h"
#include "app/widgets/ui_fonts.h"
#include "app/widgets/win_scroll_bar.h"
#include "app/window/band_dialog.h"
#include "app/window/card_choice.h"
#include "app/window/panel_support.h"
#include "core/receiver/receiver.h"
#include "core/tuning.h"
#include "drivers/card_family.h"

namespace kelvari {
namespace {

// The panel's controls the Windows way, for which its places are laid out: radio and check
// marks of the Windows size, and group boxes whose frame runs through the middle of the caption
// (the platform styles put it under the caption, across the first row of controls).
class PanelStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
                // A 12 pixel mark fits the 14 pixel rows in which the check boxes are stacked.
                return 12;
            case PM_RadioButtonLabelSpacing:
            case PM_CheckBoxLabelSpacing:
                return 3;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // The cast gives null for an option of another type, so whatever is not a group box falls
        // through to the base style.
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QFontMetrics& metrics = option->fontMetrics;
        switch (sub) {
            case SC_GroupBoxFrame:
                // With a font height of 14 the frame starts 7 pixels down, level with the middle
                // of the caption, and the contents start at 14, just below it.
                return option->rect.adjusted(0, metrics.height() / 2, 0, 0);
            case SC_GroupBoxLabel:
                return {option->rect.left() + 8, option->rect.top(),
                        metrics.size(Qt::TextShowMnemonic, box->text).width(), metrics.height()};
            case SC_GroupBoxContents:
                return option->rect.adjusted(2, metrics.height(), -2, -2);
            default:
                return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
        const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        // An etched line, broken where the caption stands.
        painter->setClipRegion(QRegion(option->rect).subtracted(caption.adjusted(-2, 0, 2, 0)));
        painter->setPen(option->palette.color(QPalette::Dark));
        // With a one pixel pen drawRect covers one pixel more than the rectangle's width and
        // height. In a frame 100 wide the dark line therefore spans columns 0 to 98 and the light
        // one 1 to 99, so the pair ends exactly on the frame's edge.
        painter->drawRect(frame.adjusted(0, 0, -2, -2));
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(frame.adjusted(1, 1, -1, -1));
        painter->restore();
        // Drawn only after restore(), because the clip above shuts out the caption's own area.
        drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     option->palette, option->state & State_Enabled, box->text,
                     QPalette::WindowText);
    }
};

// isAncestorOf() is false for the widget itself, hence the separate comparison. A null widget,
// which means no focus, counts as outside.
bool isInside(const QWidget* group, const QWidget* widget) {
    return widget && (widget == group || group->isAncestorOf(widget));
}

}  // namespace

PropertiesPanel::PropertiesPanel(Receiver& receiver, QWidget* window)
    : QWidget(window), receiver_(receiver) {
    makeGreyPanel(this, 47, 118, 276, 187);
    cardChoice_ = new CardChoice(offeredFamilies(), this);
    place(cardChoice_, 0, 0, 273, 65);
    cardChoice_->setCard(offeredCard(0));

    portChoice_ =
        new RadioGroup(QStringLiteral("FM Port: "),
                       {QStringLiteral("20C"), QStringLiteral("20F"), QStringLiteral("30C"),
                        QStringLiteral("30F"), QStringLiteral("350"), QStringLiteral("358")},
                       3, this);
    place(portChoice_, 0, 72, 129, 49);
    // Index 5 is the sixth item, 358.
    portChoice_->setItemIndex(5);

    // In the port choice's place while the Linux radio device is chosen.
    deviceBox_ = new QGroupBox(QStringLiteral("Device: "), this);
    // The same rectangle as the port choice, so only one of the two may be visible at a time;
    // showReachOf() sees to that.
    place(deviceBox_, 0, 72, 129, 49);
    deviceChoice_ = new QComboBox(deviceBox_);
    place(deviceChoice_, 6, 18, 94, 22);
    // Room for the device's path beside it: "...", as a button that opens more settings.
    bandButton_ = new QPushButton(QStringLiteral("..."), deviceBox_);
    bandButton_->setToolTip(QStringLiteral("Band and station sensitivity"));
    bandButton_->setAccessibleName(bandButton_->toolTip());
    place(bandButton_, 101, 18, 22, 22);
    connect(bandButton_, &QPushButton::clicked, this, [this] {
        BandDialog* dialog = bandDialog();
        dialog->refresh();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    noDeviceLabel_ = new QLabel(deviceBox_);
    noDeviceLabel_->setObjectName(QStringLiteral("noDevice"));
    noDeviceLabel_->setTextFormat(Qt::PlainText);
    noDeviceLabel_->setFont(arialFont(12));
    noDeviceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(noDeviceLabel_, 4, 15, 123, 32);
    noDeviceLabel_->hide();
    deviceBox_->hide();
    connect(cardChoice_, &CardChoice::cardChecked, this,
            [this](int32_t card) { showReachOf(card); });

    volumeBox_ = new QGroupBox(QStringLiteral("Radio Volume: "), this);
    place(volumeBox_, 136, 72, 137, 49);
    placeCaption("Min", volumeBox_, 6, 14);
    QLabel* max = placeCaption("Max", volumeBox_, 0, 14);
    // Placed at 0 first, since its width is known only once it has been sized to its text. A
    // caption 20 pixels wide lands at 137 - 6 - 20 = 111, leaving 6 pixels to the box's right
    // edge, as "Min" has on the left.
    max->move(137 - 6 - max->width(), 14);
    volumeBar_ = new FlatProgress(volumeBox_);
    volumeBar_->setBarColour(Qt::red);
    place(volumeBar_, 30, 18, 77, 6);
    volumeSlider_ = new WinScrollBar(0, kVolumePositions, 1, 1, volumeBox_);
    place(volumeSlider_, 6, 30, 125, 15);

    optionsBox_ = new QGroupBox(QStringLiteral("Misc. options "), this);
    place(optionsBox_, 0, 128, 169, 59);
    // The check boxes end inside the frame's right edge.
    frequencyInNames_ = new QCheckBox(QStringLiteral("Frequency in names"), optionsBox_);
    place(frequencyInNames_, 3, 14, 164, 14);
    animateTray_ = new QCheckBox(QStringLiteral("Animate tray icon"), optionsBox_);
    place(animateTray_, 3, 28, 164, 14);
    tuneOnStartup_ = new QCheckBox(QStringLiteral("Tune last stantion at startup"), optionsBox_);
    place(tuneOnStartup_, 3, 42, 164, 14);
    for (QCheckBox* c : {tuneOnStartup_, frequencyInNames_, animateTray_}) c->setChecked(true);

    onExitChoice_ =
        new RadioGroup(QStringLiteral("On exit: "),
                       {QStringLiteral("Mute Radio"), QStringLiteral("Current state")}, 1, this);
    place(onExitChoice_, 176, 128, 97, 59);
    onExitChoice_->setItemIndex(1);

    // Must follow the last control: the look goes only to children that exist at this moment.
    usePanelLook(this);
    // A child that is not hidden explicitly would appear together with its window.
    hide();
}

// A style set on a widget does not pass to its children, so each button and group box gets it in
// turn; the drop-down keeps the platform's. setStyle() takes no ownership, so the one shared style
// is made a child of the panel and goes with it.
void usePanelLook(QWidget* panel) {
    auto* look = new PanelStyle;
    look->setParent(panel);
    for (QAbstractButton* b : panel->findChildren<QAbstractButton*>()) b->setStyle(look);
    for (QGroupBox* g : panel->findChildren<QGroupBox*>()) g->setStyle(look);
}

// Kept apart from the constructor so that the starting values can be set without the receiver
// hearing of them. Call it once: a second call would connect the lambdas again and report each
// change twice.
void PropertiesPanel::connectHandlers() {
    connect(volumeSlider_, &QScrollBar::valueChanged, this,
            [this](int position) { receiver_.volumeMoved(position); });
    // A choice is left when the focus goes from inside it to another widget of this window; a
    // window that hides or loses activation (no new focus widget, or one in another window such
    // as an error box) leaves nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Going from one port button to another reports nothing, since both lie inside the choice;
        // going from a port button to the volume slider reports the port. Focus that arrives with
        // no previous widget also reports nothing.
        if (!now || now->window() != this->window()) return;
        if (isInside(cardChoice_, old) && !isInside(cardChoice_, now))
            receiver_.cardChoiceLeft(cardChoice_->card());
        if (isInside(portChoice_, old) && !isInside(portChoice_, now))
            receiver_.portChoiceLeft(portChoice_->itemIndex());
        // The item's data is the bare path, whereas its text may also carry the card's name. With
        // no item chosen the path sent is empty.
        if (isInside(deviceBox_, old) && !isInside(deviceBox_, now))
            receiver_.radioDeviceChoiceLeft(deviceChoice_->currentData().toString().toStdString());
    });
}

// The sound fields keep their defaults here, as this panel has no controls for them;
// MainWindow::propertiesShown() fills them in from the sound panel.
PropertiesShown PropertiesPanel::shown() const {
    PropertiesShown out;
    out.cardChoice = cardChoice_->card();
    out.portChoice = portChoice_->itemIndex();
    out.onExitChoice = onExitChoice_->itemIndex();
    out.tuneOnStartup = tuneOnStartup_->isChecked();
    out.frequencyInNames = frequencyInNames_->isChecked();
    out.animateTray = animateTray_->isChecked();
    out.radioDevice = deviceChoice_->currentData().toString().toStdString();
    return out;
}

void PropertiesPanel::showValues(const PropertiesShown& shown) {
    cardChoice_->setCard(shown.cardChoice);
    portChoice_->setItemIndex(shown.portChoice);
    onExitChoice_->setItemIndex(shown.onExitChoice);
    tuneOnStartup_->setChecked(shown.tuneOnStartup);
    frequencyInNames_->setChecked(shown.frequencyInNames);
    animateTray_->setChecked(shown.animateTray);
    selectDevice(shown.radioDevice);
    // Goes by the card the control holds after setCard(), so the box in view matches what is
    // checked.
    showReachOf(cardChoice_->card());
}

// A card without a known family counts as one reached through a port, so the port choice stays in
// view.
void PropertiesPanel::showReachOf(int32_t card) {
    const CardFamily* family = cardFamily(card);
    const bool device = family && family->reach == CardReach::DeviceFile;
    portChoice_->setVisible(!device);
    deviceBox_->setVisible(device);
}

// An empty path leaves the present selection alone. The search goes by the item's data, so a card
// name in the visible text does not matter.
void PropertiesPanel::selectDevice(const std::string& path) {
    if (path.empty()) return;
    const QString wanted = QString::fromStdString(path);
    int index = deviceChoice_->findData(wanted);
    // A stored device that is not there now stays chosen.
    if (index < 0) {
        deviceChoice_->addItem(wanted, wanted);
        index = deviceChoice_->count() - 1;
    }
    deviceChoice_->setCurrentIndex(index);
}

void PropertiesPanel::showRadioDevices(const std::vector<RadioDeviceEntry>& devices) {
    // Read before clear(), which drops the selection along with the items. If /dev/radio0 was
    // chosen and only /dev/radio1 is listed now, selectDevice() adds /dev/radio0 back as a second
    // item and makes it current. If nothing was chosen, Qt makes the first item added the current
    // one.
    const std::string chosen = deviceChoice_->currentData().toString().toStdString();
    deviceChoice_->clear();
    for (const RadioDeviceEntry& d : devices) {
        const QString path = QString::fromStdString(d.path);
        deviceChoice_->addItem(
            d.card.empty() ? path : path + QStringLiteral(" ") + QString::fromStdString(d.card),
            path);
    }
    selectDevice(chosen);
    // An empty drop-down does not open and says nothing: the reason stands in its place, in
    // full on hover (the second line may be cut).
    const QString missing = QString::fromStdString(noRadioDeviceText(devices));
    noDeviceLabel_->setText(missing);
    noDeviceLabel_->setToolTip(missing);
    noDeviceLabel_->setVisible(!missing.isEmpty());
    // Hiding the drop-down does not empty it: a path put back above is still what shown() returns.
    deviceChoice_->setVisible(missing.isEmpty());
    bandButton_->setVisible(missing.isEmpty());
}

// Made at the first call and then kept, so the button refreshes it before each showing.
BandDialog* PropertiesPanel::bandDialog() {
    if (!bandDialog_) bandDialog_ = new BandDialog(receiver_, window());
    return bandDialog_;
}

// Once the handlers are connected, a move made here reaches the receiver just as the user's does;
// setting the value it already has emits nothing.
void PropertiesPanel::setVolumePosition(int position) { volumeSlider_->setValue(position); }

void PropertiesPanel::showVolumePercent(int percent) { volumeBar_->setPosition(percent); }

}  // namespace kelvari
