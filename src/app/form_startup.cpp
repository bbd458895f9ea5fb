// The start-up sequence, run once by the constructor.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "app/form.h"
#include "app/radio_group.h"
#include "app/status_icon.h"
#include "app/up_down.h"
#include "app/win_scroll_bar.h"
#include "core/settings.h"
#include "core/tuning.h"

namespace kelvari {

void TForm1::runStartup() {
    RadioState& s = state();

    // 1. The window stays hidden until the tray menu shows it.
    hide();

    // 2. Port access, then the system line.
    if (deps_.checkPortAccess) deps_.checkPortAccess(deps_.accessMessage);
    Label4->setText(QString::fromStdString(deps_.systemLine));

    // 3 to 7. One settings group: the nine values, the port choice, the station table.
    std::optional<uint16_t> refusedPort;
    {
        auto key = deps_.store.openKey();
        const TopLevelValues v = readTopLevelValues(*key);
        dispatch_.setCard(v.Card);
        s.Frequency = v.Frequency;
        s.CurrentStation = v.CurrentStation;
        s.TuneOnStartup = v.TuneOnStartup;
        s.FreqInNames = v.FreqInNames;
        s.AnimTray = v.AnimTray;
        s.MuteOnExit = v.MuteOnExit;
        dispatch_.setPort(v.Port);
        refusedPort = v.refusedPort;
        s.VolumePosition = v.VolumePosition;

        // A port outside the table leaves the choice as it is.
        if (const int index = portTableIndex(s.Port.load()); index >= 0)
            RadioGroup3->setItemIndex(index);

        LoadStationTable(*key);
        key->commit();
    }
    // Told once the group is written, like the access message.
    if (refusedPort) deps_.accessMessage("Access error", refusedStoredPortText(*refusedPort));

    // 8. The slider clamps to 0 to 15; a change runs ScrollBar2Change.
    ScrollBar2->setValue(s.VolumePosition);

    // 9.
    if (const auto level = volumeLevelFor(s.Card.load(), s.VolumePosition))
        s.CardVolume.store(*level);

    // 10. The properties panel.
    RadioGroup2->setItemIndex(s.Card.load());
    RadioGroup1->setItemIndex(s.MuteOnExit);
    CheckBox1->setChecked(s.TuneOnStartup != 0);
    CheckBox2->setChecked(s.FreqInNames != 0);
    CheckBox3->setChecked(s.AnimTray != 0);

    // 11 to 16, with the dial (13) in the middle.
    ShowCurrentStation();

    // 17.
    if (s.TuneOnStartup == 1) {
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        dispatch_.Mute();
        showMuted();
    }
}

void TForm1::ShowCurrentStation() {
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(s.CurrentStation);

    s.StereoWanted = slot.Stereo ? 1 : 0;
    // The buttons show the choice from here on, without a click.
    putStereoButtons(slot.Stereo);
    StatusIcon1->setHint(QString::fromStdString(slot.Name));

    ScrollBar1->setValue(dialPositionFor(s.Frequency));

    UpDown2->setPosition(s.CurrentStation);
    Edit3->setText(QString::fromStdString(slot.Name));
    ClearN();
    SetN();
}

}  // namespace kelvari
