// The properties command, the scan buttons and the exit path.
#include <QCloseEvent>
#include <QTimer>

#include "app/form.h"

namespace kelvari {

void TForm1::Button1Click() { scan_->Button1Click(); }
void TForm1::Button3Click() { scan_->Button3Click(); }
void TForm1::Timer2Timer() { scan_->Timer2Timer(); }
void TForm1::StopScan() { scan_->StopScan(); }

void TForm1::About1Click() { show(); }

void TForm1::Close1Click() {
    StopScan();
    close();
}

void TForm1::FormClose() {
    if (state().MuteOnExit == 0) dispatch_.Mute();
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closed_) return;
    closed_ = true;
    // A close from the window manager takes the exit item's path too: the scan first, then the
    // timers, then the on-exit mute, so no probe or stereo read follows it.
    StopScan();
    Timer1->stop();
    Timer2->stop();
    FormClose();
    emit exitFinished();
}

}  // namespace kelvari
