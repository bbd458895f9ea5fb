// The alarms dialog through the tray menu's item: an alarm or a timed recording set there is
// stored and listed with its number, and removed again; one refused says why.
#include "app/window/alarm_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <fstream>

#include "app/window/station_file_dialog.h"
#include "form_rig.h"
#include "support/temp_folder.h"

using namespace kelvari;

class AlarmDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void anAlarmSetInTheDialogIsStoredListedAndRemoved();
    void aTimedRecordingSetOnItsPageIsStoredListedAndRemoved();
    void anOpenDialogFollowsChangesMadeElsewhere();
    void eachShownShortcutKeyHasOneControl_data();
    void eachShownShortcutKeyHasOneControl();
};

// Another start sets and removes alarms while the dialog is open: it lists them, keeps the
// entry chosen, and never leaves a number chosen that now names another entry.
void AlarmDialogTest::anOpenDialogFollowsChangesMadeElsewhere() {
    FormRig rig;
    rig.putStation(3, "Jazz", 101700000, 1);
    MainWindow& f = rig.start();
    f.tray()->alarmsItem()->trigger();
    AlarmDialog* dialog = f.tray()->alarmDialog();
    QCOMPARE(dialog->list()->count(), 0);
    const auto daily = [](int hour) {
        Alarm a;
        a.hour = hour;
        a.days = 0x7f;
        return a;
    };
    QCOMPARE(rig.receiver->addAlarm(daily(6)).state, ActionOutcome::State::Done);
    QTRY_COMPARE(dialog->list()->count(), 1);
    dialog->list()->setCurrentRow(0);
    QCOMPARE(rig.receiver->addAlarm(daily(8)).state, ActionOutcome::State::Done);
    QTRY_COMPARE(dialog->list()->count(), 2);
    QVERIFY(dialog->list()->currentItem());
    QVERIFY(dialog->list()->currentItem()->text().startsWith("1: 06:00 daily"));
    // Alarm 1 replaced by another: number 1 is no longer the one chosen.
    QCOMPARE(rig.receiver->removeAlarm(1).state, ActionOutcome::State::Done);
    QCOMPARE(rig.receiver->addAlarm(daily(5)).state, ActionOutcome::State::Done);
    QTRY_VERIFY(dialog->list()->item(0)->text().startsWith("1: 05:00 daily"));
    QVERIFY(!dialog->list()->currentItem());
    dialog->removeButton()->click();
    QCOMPARE(dialog->list()->count(), 2);
    // A station stored elsewhere is offered.
    TempFolder folder;
    std::ofstream(folder.file("more.csv")) << "slot,name,frequency_mhz,stereo\n5,Rock,99.1,1\n";
    QCOMPARE(rig.receiver->importStations(folder.file("more.csv"), true).state,
             ActionOutcome::State::Done);
    QTRY_COMPARE(dialog->station()->count(), 3);
}

namespace {

// The Alt+letter keys of what is shown in window: its buttons, labels that lead to a control,
// and tabs; each with the texts that mark it.
QMap<QString, QStringList> shortcutKeys(QWidget* window) {
    QMap<QString, QStringList> keys;
    const auto add = [&keys](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) keys[key.toString()] << text;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible()) add(b->text());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy()) add(l->text());
    for (QTabBar* tabs : window->findChildren<QTabBar*>())
        if (tabs->isVisible())
            for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
    return keys;
}

}  // namespace

// One Alt+letter for two controls takes turns between them and presses neither button.
void AlarmDialogTest::eachShownShortcutKeyHasOneControl_data() {
    QTest::addColumn<int>("page");
    QTest::addRow("alarms page") << 0;
    QTest::addRow("recordings page") << 1;
    QTest::addRow("station lists") << -1;
}

void AlarmDialogTest::eachShownShortcutKeyHasOneControl() {
    QFETCH(int, page);
    FormRig rig;
    MainWindow& f = rig.start();
    QWidget* window = nullptr;
    if (page < 0) {
        f.tray()->stationFilesItem()->trigger();
        window = f.tray()->stationFileDialog();
    } else {
        f.tray()->alarmsItem()->trigger();
        f.tray()->alarmDialog()->pages()->setCurrentIndex(page);
        window = f.tray()->alarmDialog();
    }
    QVERIFY(window->isVisible());
    const QMap<QString, QStringList> keys = shortcutKeys(window);
    QVERIFY(keys.size() >= 4);
    for (auto k = keys.begin(); k != keys.end(); ++k)
        QVERIFY2(k->size() == 1, qPrintable(k.key() + ": " + k->join(", ")));
}

void AlarmDialogTest::anAlarmSetInTheDialogIsStoredListedAndRemoved() {
    FormRig rig;
    rig.putStation(3, "Jazz", 101700000, 1);
    MainWindow& f = rig.start();
    f.tray()->alarmsItem()->trigger();
    AlarmDialog* dialog = f.tray()->alarmDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->list()->count(), 0);
    QCOMPARE(dialog->station()->count(), 2);  // what is tuned, and slot 3

    dialog->time()->setTime(QTime(6, 45));
    for (int d = 0; d < 5; ++d) dialog->day(d)->setChecked(true);
    dialog->station()->setCurrentIndex(1);
    dialog->volume()->setValue(9);
    dialog->fade()->setValue(20);
    dialog->setButton()->click();
    QCOMPARE(QString::fromStdString(rig.storedString("Alarm1")), QString("06:45,mon-fri,3,9,20"));
    QCOMPARE(dialog->message()->text(),
             QString("alarm 1: 06:45 mon-fri, slot 3, volume 9, fade 20 s"));
    QCOMPARE(dialog->list()->count(), 1);
    QVERIFY(dialog->list()->item(0)->text().startsWith("1: 06:45 mon-fri, slot 3, volume 9"));

    dialog->removeButton()->click();
    QCOMPARE(dialog->message()->text(), QString("Choose the alarm to remove in the list."));
    dialog->list()->setCurrentRow(0);
    dialog->removeButton()->click();
    QCOMPARE(dialog->list()->count(), 0);
    QCOMPARE(rig.store.values.count("Alarm1"), size_t(0));
}

void AlarmDialogTest::aTimedRecordingSetOnItsPageIsStoredListedAndRemoved() {
    FormRig rig;
    rig.putStation(3, "Jazz", 101700000, 1);
    MainWindow& f = rig.start();
    f.tray()->alarmsItem()->trigger();
    AlarmDialog* dialog = f.tray()->alarmDialog();
    const AlarmDialog::RecordingPage& page = dialog->recordings();
    dialog->pages()->setCurrentIndex(1);
    QVERIFY(page.list->isVisible());
    QCOMPARE(page.list->count(), 0);
    QCOMPARE(page.station->count(), 2);

    page.time->setTime(QTime(6, 55));
    for (int d = 0; d < 5; ++d) page.days[size_t(d)]->setChecked(true);
    page.station->setCurrentIndex(1);
    page.minutes->setValue(35);
    page.muted->setChecked(true);
    page.setButton->click();
    QCOMPARE(QString::fromStdString(rig.storedString("TimedRecording1")),
             QString("06:55,mon-fri,3,35,muted"));
    // The rig's card has no sound source: it is set, and the dialog says it will need one.
    QCOMPARE(page.message->text(),
             QString("recording 1: 06:55 mon-fri, slot 3, 35 min, muted (no sound source is "
                     "chosen yet: choose one in the Sound panel, or it will not record)"));
    QCOMPARE(page.list->count(), 1);
    QVERIFY(page.list->item(0)->text().startsWith("1: 06:55 mon-fri, slot 3, 35 min, muted; next"));
    QCOMPARE(dialog->list()->count(), 0);  // not an alarm

    // The same time again overlaps it.
    page.muted->setChecked(false);
    page.setButton->click();
    QCOMPARE(page.message->text(),
             QString("it would overlap recording 1 (06:55 mon-fri, slot 3, 35 min, muted)"));
    QCOMPARE(page.list->count(), 1);

    page.removeButton->click();
    QCOMPARE(page.message->text(), QString("Choose the recording to remove in the list."));
    page.list->setCurrentRow(0);
    page.removeButton->click();
    QCOMPARE(page.list->count(), 0);
    QCOMPARE(rig.store.values.count("TimedRecording1"), size_t(0));
}

QTEST_MAIN(AlarmDialogTest)
#include "alarm_dialog_test.moc"
