// The frequency dial, stereo and mono, the mute toggle, the volume slider, MakeFMChanges.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/flat_progress.h"
#include "app/form.h"
#include "app/up_down.h"
#include "app/win_scroll_bar.h"
#include "core/settings.h"
#include "core/tuning.h"

namespace kelvari {

void TForm1::ScrollBar1Change() {
    RadioState& s = state();
    const int p = ScrollBar1->value();
    const int a = snapDialPosition(p);
    // Moving to the snapped position runs this handler once more, nested, before going on.
    ScrollBar1->setValue(a);
    Progress1->setPosition(dialPercent(a));
    s.Frequency = frequencyForDialPosition(a);
    dispatch_.Tune(s.Frequency);
    showPlaying();
    Edit2->setText(QString::number(a + kDialBaseKhz));
}

void TForm1::StereoBClick() {
    state().StereoWanted = 1;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void TForm1::MonoBClick() {
    state().StereoWanted = 0;
    dispatch_.Tune(state().Frequency);
    showPlaying();
}

void TForm1::TurnRadioOnOff() {
    // The mark is the only record of the mute state.
    if (Mute1Checked()) {
        dispatch_.Unmute();
        showPlaying();
    } else {
        dispatch_.Mute();
        showMuted();
    }
}

void TForm1::ScrollBar2Change() {
    RadioState& s = state();
    s.VolumePosition = ScrollBar2->value();
    Progress2->setPosition(volumePercent(s.VolumePosition));
    emit shownChanged();
    if (const auto level = volumeLevelFor(s.Card.load(), s.VolumePosition))
        dispatch_.SetVolume(*level);
}

void TForm1::MakeFMChanges() {
    RadioState& s = state();
    ScrollBar1->setValue(dialPositionFor(s.Frequency));
    UpDown2->setPosition(s.CurrentStation);
    const StationSlot& slot = stations_.slot(s.CurrentStation);
    Edit3->setText(QString::fromStdString(slot.Name));
    putStereoButtons(slot.Stereo);
    // Frequency as it stands now: what the card was last tuned to.
    settingsGroup([&](SettingsKey& key) {
        key.WriteInteger(kLastFrequency, int32_t(s.Frequency));
        key.WriteInteger(kLastStantion, s.CurrentStation);
    });
}

void TForm1::putStereoButtons(bool stereo) { (stereo ? StereoB : MonoB)->setChecked(true); }

void TForm1::setDialPosition(int position) { ScrollBar1->setValue(position); }

void TForm1::setScanButtonsEnabled(bool enabled) {
    // Disabling the focused button would hand the focus along the tab chain (to Delete).
    if (!enabled && (Button1->hasFocus() || Button3->hasFocus())) setFocus();
    Button1->setEnabled(enabled);
    Button3->setEnabled(enabled);
}

}  // namespace kelvari
