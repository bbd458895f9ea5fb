// Start-up, the tuning controls and the exit path, through the real window.
#include <QSignalSpy>
#include <QTest>

#include "form_rig.h"

using namespace kelvari;

class StartupTuningTest : public QObject {
    Q_OBJECT
  private slots:
    void firstStartWritesDefaultsAndTunesMono();
    void storedFrequencyIsPlacedOnTheDial_data();
    void storedFrequencyIsPlacedOnTheDial();
    void currentStationSlotWinsOverLastFrequency();
    void tuneOnStartupOtherThanOneStartsMuted_data();
    void tuneOnStartupOtherThanOneStartsMuted();
    void portOutsideTheTableIsUsedAsRead();
    void portWhoseRangeWouldWrapGivesWayToTheDefault_data();
    void portWhoseRangeWouldWrapGivesWayToTheDefault();
    void cardOutsideTheFamiliesReachesNoCard();
    void outOfRangeStationAndVolumeAreLimited();
    void aFailedReadEndsStartUpWithTheStoreError();
    void choicesDuringTheAccessMessageWaitForTheConstructor();
    void dialSnapsAndTunesAtEveryStep_data();
    void dialSnapsAndTunesAtEveryStep();
    void dialKeysGoTheWindowsWay();
    void tuningWhileMutedClearsTheMarkButTheVolumeDoesNot();
    void muteToggleFollowsTheMark();
    void theSpeedButtonDownLooksPressed();
    void volumeSliderSetsTheCardLevel();
    void makeFMChangesStoresTheSnappedFrequency();
    void makeFMChangesStoreErrorIsShownAndTheCardStaysTuned();
    void exitMutesOnlyWhenChosen_data();
    void exitMutesOnlyWhenChosen();
};

void StartupTuningTest::firstStartWritesDefaultsAndTunesMono() {
    FormRig rig;
    rig.accessGranted = false;
    TForm1& f = rig.start();

    QCOMPARE(rig.store.writeLog,
             (std::vector<std::string>{"FMSystem", "LastFrequency", "LastStantion", "TuneOnStartup",
                                       "FreqInNames", "AnimTray", "MuteOnExit", "FMRadioPort",
                                       "RadioVolume"}));
    QCOMPARE(rig.accessBoxes.size(), size_t(1));
    QCOMPARE(rig.accessBoxes[0].title, std::string("Access error"));
    QCOMPARE(f.Label4->text(), QString("Linux test"));

    const SimulatedCardState card = rig.card.state();
    QCOMPARE(card.frequency, 91200000u);
    QVERIFY(!card.stereoWanted);  // slot 1 is empty: mono
    for (const PortEvent& e : rig.bus.events())
        if (e.kind != PortEvent::Kind::Pause) QCOMPARE(e.port, uint16_t(0x350));

    QCOMPARE(f.ScrollBar2->value(), 1);
    QCOMPARE(int(rig.state.CardVolume), 0);
    QCOMPARE(f.ScrollBar1->value(), 3700);
    QCOMPARE(f.Edit2->text(), QString("91200"));
    QCOMPARE(f.Progress1->position(), 18);
    QVERIFY(!f.Mute1Checked());
    QCOMPARE(f.StatusIcon1->iconIndex(), 0);
    QCOMPARE(f.StatusIcon1->hint(), QString());
    QCOMPARE(rig.state.StereoWanted, 0);
    QVERIFY(f.MonoB->isChecked());  // the buttons show what is tuned
    QCOMPARE(f.Edit3->text(), QString());
    QCOMPARE(f.Edit4->text(), QString("1"));
    QCOMPARE(f.RadioGroup2->itemIndex(), 0);
    QCOMPARE(f.RadioGroup3->itemIndex(), 4);
    QCOMPARE(f.RadioGroup1->itemIndex(), 1);
    QVERIFY(f.CheckBox1->isChecked() && f.CheckBox2->isChecked() && f.CheckBox3->isChecked());
    QVERIFY(!f.isVisible());
    QVERIFY(rig.errorBoxes.empty());
}

void StartupTuningTest::storedFrequencyIsPlacedOnTheDial_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("dial");
    QTest::addColumn<uint>("tuned");
    QTest::addColumn<QString>("text");
    QTest::newRow("off the grid") << 91234000 << 3700 << 91200000u << "91200";
    QTest::newRow("above the band") << 120000000 << 20500 << 108000000u << "108000";
    QTest::newRow("top of the band") << 108000000 << 20500 << 108000000u << "108000";
    // The dial stays at 0, no dial handler runs, the stored value itself is tuned.
    QTest::newRow("87500999") << 87500999 << 0 << 87500999u << "";
    QTest::newRow("below the band") << 80000000 << 0 << 80000000u << "";
    QTest::newRow("zero") << 0 << 0 << 0u << "";
}

void StartupTuningTest::storedFrequencyIsPlacedOnTheDial() {
    QFETCH(int, stored);
    QFETCH(int, dial);
    QFETCH(uint, tuned);
    QFETCH(QString, text);
    FormRig rig;
    rig.store.values["LastFrequency"] = stored;
    TForm1& f = rig.start();
    QCOMPARE(f.ScrollBar1->value(), dial);
    QCOMPARE(rig.state.Frequency, tuned);
    QCOMPARE(f.Edit2->text(), text);
    QCOMPARE(rig.lastOperation(), expectedTune(rig.state, tuned));
    // Start-up stores nothing but missing defaults.
    QCOMPARE(rig.stored("LastFrequency"), stored);
}

void StartupTuningTest::currentStationSlotWinsOverLastFrequency() {
    FormRig rig;
    rig.store.values = {{"LastStantion", 5},
                        {"LastFrequency", 91200000},
                        {"N5Name", std::string("Five")},
                        {"N5Freq", 101730000},
                        {"N5Stereo", 1}};
    TForm1& f = rig.start();
    QCOMPARE(f.ScrollBar1->value(), 14200);
    QCOMPARE(rig.state.Frequency, 101700000u);
    QCOMPARE(rig.card.state().frequency, 101700000u);
    QVERIFY(rig.card.state().stereoWanted);
    QVERIFY(f.StereoB->isChecked());
    QCOMPARE(f.Edit4->text(), QString("5"));
    QCOMPARE(f.Edit3->text(), QString("Five"));
    QCOMPARE(f.StatusIcon1->hint(), QString("Five"));
    QCOMPARE(menuTag(f.stationItem(5)), int(TagCurrentStation));
}

void StartupTuningTest::tuneOnStartupOtherThanOneStartsMuted_data() {
    QTest::addColumn<int>("tuneOnStartup");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("2") << 2 << true;
}

void StartupTuningTest::tuneOnStartupOtherThanOneStartsMuted() {
    QFETCH(int, tuneOnStartup);
    QFETCH(bool, ticked);
    FormRig rig;
    rig.store.values["TuneOnStartup"] = tuneOnStartup;
    TForm1& f = rig.start();
    QCOMPARE(f.CheckBox1->isChecked(), ticked);
    QVERIFY(f.Mute1Checked());
    QCOMPARE(f.StatusIcon1->iconIndex(), 1);
    QCOMPARE(rig.card.state().frequency, 91200000u);  // the dial tuned it first
    QVERIFY(rig.card.state().muted);
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
}

void StartupTuningTest::portOutsideTheTableIsUsedAsRead() {
    FormRig rig;
    rig.store.values["FMRadioPort"] = 768;
    TForm1& f = rig.start();
    QCOMPARE(f.RadioGroup3->itemIndex(), 5);
    QVERIFY(rig.operationCount() > 0);
    for (const PortEvent& e : rig.bus.events())
        if (e.kind != PortEvent::Kind::Pause) QVERIFY(e.port >= 0x300 && e.port <= 0x303);
    QCOMPARE(rig.card.state().frequency, 91200000u);
}

void StartupTuningTest::portWhoseRangeWouldWrapGivesWayToTheDefault_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("told");
    QTest::newRow("highest base") << 0xFFFC << 0xFFFC << QString();
    QTest::newRow("0xfffd") << 0xFFFD << 0x350 << QString("0xFFFD");
    QTest::newRow("0xfffe") << 0xFFFE << 0x350 << QString("0xFFFE");
    QTest::newRow("0xffff") << 0xFFFF << 0x350 << QString("0xFFFF");
    QTest::newRow("low 16 bits") << 0x1FFFE << 0x350 << QString("0xFFFE");
    QTest::newRow("negative") << -1 << 0x350 << QString("0xFFFF");
}

// Base to base+3 would wrap to port 0: the default port is used and the user is told.
void StartupTuningTest::portWhoseRangeWouldWrapGivesWayToTheDefault() {
    QFETCH(int, stored);
    QFETCH(int, used);
    QFETCH(QString, told);
    FormRig rig;
    rig.store.values["FMRadioPort"] = int32_t(stored);
    TForm1& f = rig.start();
    QCOMPARE(int(rig.state.Port.load()), used);
    QVERIFY(rig.operationCount() > 0);
    for (const PortEvent& e : rig.bus.events())
        if (e.kind != PortEvent::Kind::Pause) QVERIFY(e.port >= used && e.port <= used + 3);
    QCOMPARE(rig.stored("FMRadioPort"), int32_t(stored));  // the file keeps it until OK
    if (told.isEmpty()) {
        QVERIFY(rig.accessBoxes.empty());
        return;
    }
    QCOMPARE(f.RadioGroup3->itemIndex(), 4);
    QCOMPARE(rig.accessBoxes.size(), size_t(1));
    QCOMPARE(rig.accessBoxes[0].title, std::string("Access error"));
    const QString text = QString::fromStdString(rig.accessBoxes[0].text);
    QVERIFY2(text.contains(told) && text.contains("0x350") && text.contains("0xFFFF"),
             qPrintable(text));
}

void StartupTuningTest::cardOutsideTheFamiliesReachesNoCard() {
    FormRig rig;
    rig.store.values["FMSystem"] = 7;
    TForm1& f = rig.start();
    QVERIFY(rig.bus.events().empty());
    QCOMPARE(f.RadioGroup2->itemIndex(), 4);  // shown as the last item
    f.ScrollBar1->setValue(5000);
    f.TurnRadioOnOff();
    f.ScrollBar2->setValue(9);
    QVERIFY(rig.bus.events().empty());

    FormRig below;
    below.store.values["FMSystem"] = -1;
    TForm1& g = below.start();
    QCOMPARE(g.RadioGroup2->itemIndex(), -1);
}

void StartupTuningTest::outOfRangeStationAndVolumeAreLimited() {
    FormRig rig;
    rig.store.values = {{"LastStantion", 99},
                        {"RadioVolume", -5},
                        {"N1Name", std::string("One")},
                        {"N1Freq", 99000000},
                        {"N1Stereo", 1}};
    TForm1& f = rig.start();
    QCOMPARE(rig.state.CurrentStation, 1);
    QCOMPARE(f.StatusIcon1->hint(), QString("One"));
    QCOMPARE(menuTag(f.stationItem(1)), int(TagCurrentStation));
    QCOMPARE(rig.state.VolumePosition, 0);
    QCOMPARE(int(rig.state.CardVolume), 0);
    QCOMPARE(rig.stored("LastStantion"), 99);  // nothing written because of it
    QCOMPARE(rig.stored("RadioVolume"), -5);

    FormRig loud;
    loud.store.values["RadioVolume"] = 40;
    TForm1& g = loud.start();
    QCOMPARE(g.ScrollBar2->value(), 15);
    QCOMPARE(loud.state.VolumePosition, 15);
    QCOMPARE(int(loud.state.CardVolume), 5);
}

void StartupTuningTest::aFailedReadEndsStartUpWithTheStoreError() {
    const struct {
        const char* name;
        MemorySettingsStore::Value value;
        const char* error;
    } cases[] = {
        {"LastFrequency", std::string("91.2"), "Invalid data type for 'LastFrequency'"},
        {"N3Freq", std::string("x"), "Invalid data type for 'N3Freq'"},
        {"N4Freq", 0, "Failed to get data for 'N4Freq'"},  // removed below: missing
    };
    for (const auto& c : cases) {
        FormRig rig;
        rig.store.values = {
            {"N3Name", std::string("Three")}, {"N3Freq", 90000000}, {"N3Stereo", 0},
            {"N4Name", std::string("Four")},  {"N4Stereo", 0},      {"N4Freq", 90000000}};
        if (std::string(c.error).rfind("Failed", 0) == 0)
            rig.store.values.erase(c.name);
        else
            rig.store.values[c.name] = c.value;
        try {
            rig.start();
            QFAIL("start-up went on");
        } catch (const SettingsError& e) {
            QCOMPARE(std::string(e.what()), std::string(c.error));
        }
        // Nothing of the failed group is kept.
        QVERIFY(rig.store.writeLog.empty());
    }

    FormRig unwritable;
    unwritable.store.failWrites = true;
    QVERIFY_THROWS_EXCEPTION(SettingsError, unwritable.start());
}

void StartupTuningTest::choicesDuringTheAccessMessageWaitForTheConstructor() {
    FormRig rig;
    rig.accessGranted = false;
    rig.store.values["MuteOnExit"] = 0;
    rig.store.values["RadioVolume"] = 9;
    TForm1* during = nullptr;
    rig.duringAccessMessage = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TForm1*>(w)) during = f;
        QVERIFY(during);
        QVERIFY(!during->startupComplete());
        during->Exit1->trigger();
        during->Mute1->trigger();
    };
    TForm1& f = rig.start();
    QSignalSpy exited(&f, &TForm1::exitFinished);
    QCOMPARE(during, &f);
    // The exit waited: start-up read the settings and tuned.
    QCOMPARE(rig.card.state().frequency, 91200000u);
    QVERIFY(!f.Mute1Checked());
    QCOMPARE(exited.count(), 0);
    QTRY_COMPARE(exited.count(), 1);
    // Then the exit ran with the stored choice; the mute item queued after it did not run.
    QVERIFY(rig.card.state().muted);
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
    QVERIFY(!f.Mute1Checked());
}

void StartupTuningTest::dialSnapsAndTunesAtEveryStep_data() {
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("dial");
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tunes");
    QTest::newRow("3749") << 3749 << 3700 << 91200000u << 18 << "91200" << 2;
    QTest::newRow("3751") << 3751 << 3750 << 91250000u << 18 << "91250" << 2;
    QTest::newRow("3750") << 3750 << 3750 << 91250000u << 18 << "91250" << 1;
    QTest::newRow("top") << 20500 << 20500 << 108000000u << 100 << "108000" << 1;
    QTest::newRow("bottom") << 0 << 0 << 87500000u << 0 << "87500" << 1;
    QTest::newRow("clamped") << 30000 << 20500 << 108000000u << 100 << "108000" << 1;
    QTest::newRow("unchanged") << 3700 << 3700 << 91200000u << 18 << "91200" << 0;
}

void StartupTuningTest::dialSnapsAndTunesAtEveryStep() {
    QFETCH(int, moveTo);
    QFETCH(int, dial);
    QFETCH(uint, frequency);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QFETCH(int, tunes);
    FormRig rig;
    TForm1& f = rig.start();
    rig.bus.clear();
    f.ScrollBar1->setValue(moveTo);
    QCOMPARE(f.ScrollBar1->value(), dial);
    QCOMPARE(rig.state.Frequency, frequency);
    QCOMPARE(f.Progress1->position(), percent);
    QCOMPARE(f.Edit2->text(), text);
    QCOMPARE(int(rig.operationCount()), tunes);
    if (tunes) QCOMPARE(rig.lastOperation(), expectedTune(rig.state, frequency));
    QCOMPARE(rig.stored("LastFrequency"), 91200000);  // the dial stores nothing
}

void StartupTuningTest::dialKeysGoTheWindowsWay() {
    FormRig rig;
    TForm1& f = rig.start();
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Right, 3750},  {Qt::Key_PageDown, 3850}, {Qt::Key_Left, 3800},
                 {Qt::Key_PageUp, 3700}, {Qt::Key_End, 20500},     {Qt::Key_Home, 0}};
    for (const auto& s : steps) {
        QTest::keyClick(f.ScrollBar1, s.key);
        QCOMPARE(f.ScrollBar1->value(), s.position);
    }
    QCOMPARE(rig.state.Frequency, 87500000u);
    QCOMPARE(f.ScrollBar1->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.ScrollBar2->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.StereoB->focusPolicy(), Qt::NoFocus);
}

void StartupTuningTest::tuningWhileMutedClearsTheMarkButTheVolumeDoesNot() {
    const std::vector<std::pair<const char*, std::function<void(TForm1&)>>> actions = {
        {"dial", [](TForm1& f) { f.ScrollBar1->setValue(5000); }},
        {"stereo", [](TForm1& f) { f.StereoB->click(); }},
        {"mono", [](TForm1& f) { f.MonoB->click(); }},
    };
    for (const auto& [name, act] : actions) {
        FormRig rig;
        TForm1& f = rig.start();
        f.TurnRadioOnOff();
        QVERIFY(f.Mute1Checked());
        act(f);
        QVERIFY2(!f.Mute1Checked(), name);
        QCOMPARE(f.StatusIcon1->iconIndex(), 0);
        QVERIFY2(rig.lastOperation() == expectedTune(rig.state, rig.state.Frequency), name);
        f.TurnRadioOnOff();  // the next toggle mutes
        QVERIFY(f.Mute1Checked());
    }

    FormRig rig;
    TForm1& f = rig.start();
    f.TurnRadioOnOff();
    QVERIFY(rig.card.state().muted);
    f.ScrollBar2->setValue(9);
    QVERIFY(f.Mute1Checked());
    QCOMPARE(f.StatusIcon1->iconIndex(), 1);
    QVERIFY(!rig.card.state().muted);  // Aztech's volume is its unmute sequence
    f.TurnRadioOnOff();
    QVERIFY(!f.Mute1Checked());
}

void StartupTuningTest::muteToggleFollowsTheMark() {
    FormRig rig;
    rig.store.values["RadioVolume"] = 9;  // level 4: audible, unlike Aztech's level 0
    TForm1& f = rig.start();
    QVERIFY(!f.Mute1->isCheckable());
    f.Mute1->trigger();
    QVERIFY(f.Mute1Checked());
    QVERIFY(rig.card.state().muted);
    emit f.StatusIcon1->clicked();
    QVERIFY(!f.Mute1Checked());
    QVERIFY(!rig.card.state().muted);
    QCOMPARE(rig.card.state().volume, 4);

    // Stereo and Mono: StereoWanted and a re-tune, the slot untouched; a click on the button
    // already down still runs.
    f.StereoB->click();
    QCOMPARE(rig.state.StereoWanted, 1);
    QVERIFY(rig.card.state().stereoWanted);
    const size_t before = rig.operationCount();
    f.StereoB->click();
    QCOMPARE(rig.operationCount(), before + 1);
    f.MonoB->click();
    QCOMPARE(rig.state.StereoWanted, 0);
    QVERIFY(!rig.card.state().stereoWanted);
}

// Average grey of a button's face, its frame left out.
static double faceGrey(QWidget* button) {
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect face = image.rect().adjusted(3, 3, -3, -3);
    double sum = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (face.width() * face.height());
}

void StartupTuningTest::theSpeedButtonDownLooksPressed() {
    FormRig rig;
    TForm1& f = rig.start();
    f.Image14Click();
    f.show();
    f.StereoB->click();
    QVERIFY(f.StereoB->isChecked() && !f.MonoB->isChecked());
    const double down = faceGrey(f.StereoB);
    f.MonoB->click();
    QVERIFY(!f.StereoB->isChecked() && f.MonoB->isChecked());
    const double up = faceGrey(f.StereoB);
    // Plainly darker, not the shade Fusion gives a checked tool button.
    QVERIFY2(up - down >= 45, qPrintable(QString("up %1, down %2").arg(up).arg(down)));
    QVERIFY(up - faceGrey(f.MonoB) >= 45);
    QCOMPARE(f.StereoB->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.MonoB->focusPolicy(), Qt::NoFocus);
}

void StartupTuningTest::volumeSliderSetsTheCardLevel() {
    FormRig rig;
    TForm1& f = rig.start();
    const int cases[][3] = {{0, 0, 0}, {3, 0, 20}, {4, 1, 26}, {11, 4, 73}, {15, 5, 100}};
    for (const auto& c : cases) {
        f.ScrollBar2->setValue(c[0]);
        QCOMPARE(rig.state.VolumePosition, c[0]);
        QCOMPARE(int(rig.state.CardVolume), c[1]);
        QCOMPARE(f.Progress2->position(), c[2]);
    }
    QCOMPARE(rig.stored("RadioVolume"), 1);  // only the properties apply stores it
    QVERIFY(!f.Mute1Checked());
}

void StartupTuningTest::makeFMChangesStoresTheSnappedFrequency() {
    FormRig rig;
    rig.store.values = {{"N4Name", std::string("Four")}, {"N4Freq", 91230000}, {"N4Stereo", 1}};
    TForm1& f = rig.start();
    f.NClick(4);
    QCOMPARE(f.ScrollBar1->value(), 3700);
    QCOMPARE(rig.state.Frequency, 91200000u);
    QCOMPARE(rig.card.state().frequency, 91200000u);
    QCOMPARE(rig.stored("LastFrequency"), 91200000);
    QCOMPARE(rig.stored("LastStantion"), 4);
    QCOMPARE(f.Edit4->text(), QString("4"));
    QCOMPARE(f.Edit3->text(), QString("Four"));
    QVERIFY(f.StereoB->isChecked());
    QCOMPARE(f.StatusIcon1->hint(), QString("Four"));
    QCOMPARE(menuTag(f.stationItem(4)), int(TagCurrentStation));
    QCOMPARE(menuTag(f.stationItem(1)), int(TagNone));
    QVERIFY(rig.errorBoxes.empty());
}

void StartupTuningTest::makeFMChangesStoreErrorIsShownAndTheCardStaysTuned() {
    FormRig rig;
    rig.store.values = {{"N2Name", std::string("Two")}, {"N2Freq", 99000000}, {"N2Stereo", 0}};
    TForm1& f = rig.start();
    rig.store.failWrites = true;
    f.stationItem(2)->trigger();
    QCOMPARE(rig.errorBoxes.size(), size_t(1));
    QCOMPARE(rig.errorBoxes[0].text, std::string("Failed to set data for 'LastFrequency'"));
    QCOMPARE(rig.card.state().frequency, 99000000u);
    QCOMPARE(f.Edit3->text(), QString("Two"));
    QCOMPARE(rig.stored("LastFrequency"), 91200000);
    QCOMPARE(rig.stored("LastStantion"), 1);
}

void StartupTuningTest::exitMutesOnlyWhenChosen_data() {
    QTest::addColumn<int>("muteOnExit");
    QTest::addColumn<bool>("mutes");
    QTest::newRow("mute") << 0 << true;
    QTest::newRow("current state") << 1 << false;
    QTest::newRow("other") << 3 << false;
}

void StartupTuningTest::exitMutesOnlyWhenChosen() {
    QFETCH(int, muteOnExit);
    QFETCH(bool, mutes);
    FormRig rig;
    rig.store.values["MuteOnExit"] = muteOnExit;
    rig.store.values["RadioVolume"] = 9;
    TForm1& f = rig.start();
    QSignalSpy exited(&f, &TForm1::exitFinished);
    QVERIFY(f.Timer1->isActive() && f.Timer2->isActive());
    const size_t before = rig.operationCount();
    const auto valuesBefore = rig.store.values;
    f.Exit1->trigger();
    QCOMPARE(exited.count(), 1);
    QVERIFY(!f.Timer1->isActive() && !f.Timer2->isActive());
    QCOMPARE(rig.operationCount(), before + (mutes ? 1 : 0));
    QCOMPARE(rig.card.state().muted, mutes);
    if (mutes) QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
    QVERIFY(rig.store.values == valuesBefore);  // nothing stored at exit
    f.close();                                  // a second close changes nothing
    QCOMPARE(exited.count(), 1);
    QCOMPARE(rig.operationCount(), before + (mutes ? 1 : 0));
}

QTEST_MAIN(StartupTuningTest)
#include "startup_tuning_test.moc"
