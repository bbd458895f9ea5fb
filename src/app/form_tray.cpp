// The tray icon's handlers: the click, the Mute item and the 10 ms animation and stereo tick.
#include <QTimer>

#include "app/form.h"
#include "app/status_icon.h"
#include "app/tray_fallback.h"
#include "app/tray_menu.h"
#include "core/tray_animation.h"

namespace kelvari {

void TForm1::Timer1Timer() {
    // Only an Aztech card is asked, and only while playing: the tick asks nothing when muted.
    const std::optional<int> picture =
        TrayAnimationTick(state(), Mute1Checked(), [this] { return dispatch_.StereoPresent(); });
    // The icon hands a picture to the desktop only when it differs from the one shown.
    if (picture) StatusIcon1->setIconIndex(*picture);
}

void TForm1::StatusIcon1Click() { TurnRadioOnOff(); }
void TForm1::TurnOFF1Click() { TurnRadioOnOff(); }

void TForm1::showTrayIcon() {
    if (!trayFallback) trayFallback = new TrayFallback(StatusIcon1, this, TrayMenu);
    StatusIcon1->show();
}

}  // namespace kelvari
