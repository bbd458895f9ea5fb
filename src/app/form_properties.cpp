// The window's own handlers: the panel pictures, the close picture's apply, the choices' exit
// handlers, the links, and the window's creation and activation.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/artwork.h"
#include "app/close_picture.h"
#include "app/form.h"
#include "app/link_launcher.h"
#include "app/picture_button.h"
#include "app/radio_group.h"
#include "app/up_down.h"
#include "app/window_shape.h"
#include "core/settings.h"
#include "platform/project_info.h"

namespace kelvari {
namespace {

// Runs an action on a left click (press and release on the watched widget).
class ClickFilter : public QObject {
  public:
    ClickFilter(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
            action_();
        return true;
    }

  private:
    std::function<void()> action_;
};

bool isInside(const QWidget* group, const QWidget* widget) {
    return widget && (widget == group || group->isAncestorOf(widget));
}

}  // namespace

void TForm1::connectWindowHandlers() {
    connect(Image9, &PictureButton::clicked, this, [this] { Image9Click(); });
    connect(Image13, &PictureButton::clicked, this, [this] { Image13Click(); });
    connect(Image14, &PictureButton::clicked, this, [this] { Image14Click(); });
    connect(Image2, &ClosePicture::clicked, this, [this] { BitOkClick(); });
    new ClickFilter(Label31, [this] { Label31Click(); });
    new ClickFilter(Label33, [this] { Label33Click(); });

    // A choice is left when the focus goes from inside it to another widget of this window; a
    // window that hides or loses activation (no new focus widget, or one in another window such
    // as an error box) leaves nothing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now || now->window() != this) return;
        if (isInside(RadioGroup2, old) && !isInside(RadioGroup2, now)) RadioGroup2Exit();
        if (isInside(RadioGroup3, old) && !isInside(RadioGroup3, now)) RadioGroup3Exit();
    });
}

void TForm1::switchPanel(QWidget* picture) {
    // The focus must not stay on a control that is about to be hidden: Qt would pass it along
    // the tab chain.
    setFocus();
    for (QWidget* p : {static_cast<QWidget*>(Image9), static_cast<QWidget*>(Image13),
                       static_cast<QWidget*>(Image14)})
        p->setVisible(p != picture);
    Panel1->setVisible(picture == Image9);
    Panel2->setVisible(picture == Image13);
    Panel3->setVisible(picture == Image14);
    Panel4->setVisible(picture == Image14);
}

void TForm1::Image9Click() { switchPanel(Image9); }
void TForm1::Image13Click() { switchPanel(Image13); }
void TForm1::Image14Click() { switchPanel(Image14); }

void TForm1::BitOkClick() {
    RadioState& s = state();
    s.TuneOnStartup = CheckBox1->isChecked() ? 1 : 0;
    s.FreqInNames = CheckBox2->isChecked() ? 1 : 0;
    s.AnimTray = CheckBox3->isChecked() ? 1 : 0;
    RadioGroup2Exit();
    s.MuteOnExit = RadioGroup1->itemIndex();
    RadioGroup3Exit();

    // On a store error the values above stay in effect and the window stays shown.
    if (!settingsGroup([&](SettingsKey& key) {
            key.WriteInteger(kFMSystem, s.Card.load());
            key.WriteInteger(kTuneOnStartup, s.TuneOnStartup);
            key.WriteInteger(kRadioVolume, s.VolumePosition);
            key.WriteInteger(kFreqInNames, s.FreqInNames);
            key.WriteInteger(kAnimTray, s.AnimTray);
            key.WriteInteger(kMuteOnExit, s.MuteOnExit);
            // The port as an unsigned 16-bit number.
            key.WriteInteger(kFMRadioPort, int32_t(uint32_t(s.Port.load())));
        }))
        return;

    SetFreqS();
    AssignN();
    ClearN();
    const int slot = editorSlot();
    if (stations_.slot(slot).Used) {
        s.CurrentStation = slot;
        SetN();
    }
    hide();
}

void TForm1::RadioGroup2Exit() { dispatch_.setCard(RadioGroup2->itemIndex()); }

void TForm1::RadioGroup3Exit() {
    if (const int index = RadioGroup3->itemIndex(); index >= 0) dispatch_.setPort(PortTable[index]);
}

void TForm1::Label31Click() { MailUrl->openAddress(Label31->text()); }

void TForm1::Label33Click() { MailUrl->startMail(Label33->text(), windowTitle()); }

void TForm1::FormCreate() {
    for (QWidget* w : {static_cast<QWidget*>(Image9), static_cast<QWidget*>(Image13),
                       static_cast<QWidget*>(Image14), static_cast<QWidget*>(Label31),
                       static_cast<QWidget*>(Label33)})
        w->setCursor(Qt::PointingHandCursor);
}

void TForm1::FormActivate() {
    FormShaper1->setMaskColour(qRgb(0, 0, 0));
    // The mask is cut from the picture at ratio 1: the window's own pixels.
    FormShaper1->setPicture(artwork::background(1.0));
    FormShaper1->setActive(true);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(event);
}

}  // namespace kelvari
