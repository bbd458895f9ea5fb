// The station presets: loading, the tray menu's station items, choosing, editing.
#include <QAction>
#include <QLineEdit>

#include "app/form.h"
#include "app/menu_item.h"
#include "app/status_icon.h"
#include "app/up_down.h"
#include "app/win_scroll_bar.h"
#include "core/tuning.h"

namespace kelvari {
namespace {

// A menu caption shows '&' as typed only when doubled, and a tab would start the shortcut
// column: it is shown as white space.
QString menuCaption(const std::string& text) {
    return QString::fromStdString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QStringLiteral("    "));
}

constexpr const char* kEmptySlotName = "<none>";

}  // namespace

// The slot being edited, which may differ from CurrentStation: stepping through the editor leaves
// CurrentStation and the menu mark alone.
int TForm1::editorSlot() const { return UpDown2->position(); }

void TForm1::LoadStationTable(SettingsKey& key) {
    stations_.load(key);
    // The table gets the FreqInNames choice before AssignN reads the captions from it.
    SetFreqS();
    AssignN();
}

void TForm1::SetFreqS() { stations_.SetFreqS(state().FreqInNames); }

void TForm1::AssignN() {
    for (int i = 1; i <= StationTable::kSlots; ++i) {
        stationItem(i)->setText(menuCaption(stations_.caption(i)));
        stationItem(i)->setVisible(stations_.slot(i).Used);
    }
    emit shownChanged();
}

void TForm1::ClearN() {
    // Clears all the items, not just the current one, because callers such as BitOkClick change
    // CurrentStation first and the old slot is then no longer known.
    for (QAction* item : N_) setMenuTag(item, TagNone);
}

void TForm1::SetN() {
    const int k = state().CurrentStation;
    // CurrentStation also comes from the settings. Without this check a value of 0 would index N_
    // at size_t(-1), and at() would throw.
    if (StationTable::isSlot(k)) setMenuTag(stationItem(k), TagCurrentStation);
    emit shownChanged();
}

void TForm1::NClick(int slotNumber) {
    RadioState& s = state();
    ClearN();
    s.CurrentStation = slotNumber;
    SetN();
    const StationSlot& slot = stations_.slot(slotNumber);
    s.Frequency = slot.Frequency;
    s.StereoWanted = slot.Stereo ? 1 : 0;
    dispatch_.Tune(s.Frequency);
    showPlaying();
    StatusIcon1->setHint(QString::fromStdString(slot.Name));
    MakeFMChanges();
}

void TForm1::Edit4Change() {
    RadioState& s = state();
    const StationSlot& slot = stations_.slot(editorSlot());
    // A used slot is tuned at once. An unused one leaves Frequency and the card as they were, so
    // SaveClick then stores the frequency last tuned in that slot.
    if (slot.Used) {
        s.Frequency = slot.Frequency;
        Edit3->setText(QString::fromStdString(slot.Name));
        s.StereoWanted = slot.Stereo ? 1 : 0;
        putStereoButtons(slot.Stereo);
        dispatch_.Tune(s.Frequency);
        showPlaying();
    } else {
        s.StereoWanted = 0;
        putStereoButtons(false);
        Edit3->setText(QString::fromUtf8(kEmptySlotName));
    }
    ScrollBar1->setValue(dialPositionFor(s.Frequency));
}

void TForm1::SaveClick() {
    const RadioState& s = state();
    const int pos = editorSlot();
    // The in-memory change stays even when the write fails.
    stations_.store(pos, Edit3->text().toStdString(), s.Frequency, s.StereoWanted != 0);
    // After a failed write the menu keeps its old captions until AssignN next runs.
    if (!settingsGroup([&](SettingsKey& key) { stations_.writeSlot(key, pos); })) return;
    SetFreqS();
    AssignN();
}

void TForm1::DeleteClick() {
    const int pos = editorSlot();
    stations_.markDeleted(pos);
    // The slot is already marked in memory here; an error skips only the menu and editor refresh.
    if (!settingsGroup([&](SettingsKey& key) { StationTable::deleteSlotValues(key, pos); })) return;
    AssignN();
    // The editor's position has not moved, so its fields are reloaded by a direct call.
    Edit4Change();
}

}  // namespace kelvari
