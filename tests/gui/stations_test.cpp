// The station presets through the real window: menu items, choosing, editing, saving, deleting.
#include <QShortcut>
#include <QTest>

#include "form_rig.h"

using namespace kelvari;

namespace {

void putStation(MemorySettingsStore& store, int slot, const std::string& name, int32_t frequency,
                int32_t stereo) {
    store.values[StationTable::nameValue(slot)] = name;
    store.values[StationTable::freqValue(slot)] = frequency;
    store.values[StationTable::stereoValue(slot)] = stereo;
}

}  // namespace

class StationsTest : public QObject {
    Q_OBJECT
  private slots:
    void captionsWithAndWithoutFrequencies_data();
    void captionsWithAndWithoutFrequencies();
    void menuHoldsTheStationsInSlotOrder();
    void noStationsLeaveOnlyTheCommands();
    void choosingAStationTunesAndMarksIt();
    void browsingTheSlotsPlaysTheUsedOnes();
    void saveWritesTheSlotAndOverwrites();
    void saveWithoutTypingStoresWhatTheNameBoxShows();
    void stereoFiveLoadsAsStereoAndIsSavedAsOne();
    void deletingTheCurrentStationHidesItsItem();
    void escapeDeletesWhileTheEditorIsShown();
    void storeErrorsInSaveAndDeleteEndOnlyTheHandler();
    void namesSurviveSaveRestartAndLoad();
    void aTabInANameStartsNoShortcutColumn();
    void aLongNameIsNeitherCutInTheEditorNorOnSave();
};

void StationsTest::captionsWithAndWithoutFrequencies_data() {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("withFrequency");
    QTest::newRow("87.5") << 87500000 << "Low"
                          << "  87.5   Low";
    QTest::newRow("99.95 truncated") << 99950000 << "Trunc"
                                     << "  99.9   Trunc";
    QTest::newRow("108.0") << 108000000 << "Top"
                           << "108.0   Top";
    QTest::newRow("0 Hz") << 0 << "Zero"
                          << "  0.0   Zero";
    QTest::newRow("empty name") << 91200000 << ""
                                << "  91.2   ";
    QTest::newRow("<none>") << 91200000 << "<none>"
                            << "  91.2   <none>";
    QTest::newRow("ampersand") << 91200000 << "R&B"
                               << "  91.2   R&&B";
}

void StationsTest::captionsWithAndWithoutFrequencies() {
    QFETCH(int, frequency);
    QFETCH(QString, name);
    QFETCH(QString, withFrequency);
    for (int freqInNames : {1, 0, 2}) {
        FormRig rig;
        rig.store.values["FreqInNames"] = freqInNames;
        putStation(rig.store, 3, name.toStdString(), frequency, 0);
        MainWindow& f = rig.start();
        QString bare = name;
        bare.replace("&", "&&");
        QCOMPARE(f.tray()->stationItem(3)->text(), freqInNames == 1 ? withFrequency : bare);
        QVERIFY(f.tray()->stationItem(3)->isVisible());
    }
}

void StationsTest::menuHoldsTheStationsInSlotOrder() {
    FormRig rig;
    putStation(rig.store, 18, "Eighteen", 100000000, 0);
    putStation(rig.store, 5, "Five", 95000000, 1);
    putStation(rig.store, 17, "Seventeen", 99000000, 0);
    MainWindow& f = rig.start();
    QCOMPARE(visibleStations(f), (std::vector<int>{5, 17, 18}));
    const auto actions = f.tray()->menu()->actions();
    QCOMPARE(actions.indexOf(f.tray()->stationItem(20)) + 1,
             actions.indexOf(f.tray()->stationsEnd()));
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(f.tray()->stationItem(i)->objectName(), QString("station%1").arg(i));
}

// The menu would lay out text after a tab as a shortcut, far right; a name is shown as typed.
void StationsTest::aTabInANameStartsNoShortcutColumn() {
    FormRig rig;
    rig.store.values["FreqInNames"] = int32_t(0);
    putStation(rig.store, 1, "Radio\tOne", 95000000, 0);
    putStation(rig.store, 2, "Radio    One", 95000000, 0);
    MainWindow& f = rig.start();
    QVERIFY(!f.tray()->stationItem(1)->text().contains('\t'));
    f.tray()->menu()->ensurePolished();
    QCOMPARE(f.tray()->menu()->actionGeometry(f.tray()->stationItem(1)).width(),
             f.tray()->menu()->actionGeometry(f.tray()->stationItem(2)).width());
    // The stored name itself is kept as typed.
    QCOMPARE(rig.stations().slot(1).Name, std::string("Radio\tOne"));
}

void StationsTest::noStationsLeaveOnlyTheCommands() {
    FormRig rig;
    MainWindow& f = rig.start();
    QVERIFY(visibleStations(f).empty());
    QStringList shown;
    for (QAction* a : f.tray()->menu()->actions())
        if (a->isVisible()) shown << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(shown, (QStringList{"-", "&Mute", "P&roperties...", "-", "E&xit"}));
    QCOMPARE(menuTag(f.tray()->exitItem()), int(TagExit));
    QCOMPARE(menuTag(f.tray()->propertiesItem()), int(TagProperties));
    QCOMPARE(menuTag(f.tray()->muteItem()), int(TagMute));
    QCOMPARE(menuTag(f.tray()->stationsEnd()), 0);
    QCOMPARE(f.tray()->menu()->defaultAction(), f.tray()->propertiesItem());
    // The current station's item carries the mark even when its slot is empty (hidden).
    QCOMPARE(menuTag(f.tray()->stationItem(1)), int(TagCurrentStation));
}

void StationsTest::choosingAStationTunesAndMarksIt() {
    FormRig rig;
    putStation(rig.store, 5, "Five", 95000000, 1);
    putStation(rig.store, 17, "Seventeen", 101700000, 0);
    MainWindow& f = rig.start();
    f.receiver().toggleMute();
    f.tray()->stationItem(17)->trigger();
    QCOMPARE(rig.card.state().frequency, 101700000u);
    QVERIFY(!rig.card.state().stereoWanted);
    QVERIFY(!f.tray()->muteMarked());
    QCOMPARE(f.tray()->icon()->iconIndex(), 0);
    QCOMPARE(f.tray()->icon()->hint(), QString("Seventeen"));
    QCOMPARE(rig.state.CurrentStation, 17);
    QCOMPARE(rig.stored("LastStantion"), 17);
    QCOMPARE(rig.stored("LastFrequency"), 101700000);
    QCOMPARE(f.editor()->dial()->value(), 14200);
    QVERIFY(f.editor()->monoButton()->isChecked());
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(menuTag(f.tray()->stationItem(i)), i == 17 ? int(TagCurrentStation) : 0);

    f.tray()->stationItem(5)->trigger();
    QVERIFY(rig.card.state().stereoWanted);
    QVERIFY(f.editor()->stereoButton()->isChecked());
    QCOMPARE(menuTag(f.tray()->stationItem(17)), 0);
    QCOMPARE(menuTag(f.tray()->stationItem(5)), int(TagCurrentStation));
}

void StationsTest::browsingTheSlotsPlaysTheUsedOnes() {
    FormRig rig;
    putStation(rig.store, 2, "Two", 99000000, 1);
    MainWindow& f = rig.start();
    f.editor()->slotArrows()->stepUp();
    QCOMPARE(f.editor()->slotNumberBox()->text(), QString("2"));
    QCOMPARE(rig.card.state().frequency, 99000000u);
    QCOMPARE(f.editor()->nameBox()->text(), QString("Two"));
    QVERIFY(f.editor()->stereoButton()->isChecked());
    QCOMPARE(f.editor()->dial()->value(), 11500);
    QCOMPARE(rig.state.CurrentStation, 1);  // browsing chooses nothing
    QCOMPARE(menuTag(f.tray()->stationItem(1)), int(TagCurrentStation));

    const size_t before = rig.operationCount();
    f.editor()->slotArrows()->stepUp();  // slot 3 is empty: nothing tuned
    QCOMPARE(rig.operationCount(), before);
    QCOMPARE(f.editor()->nameBox()->text(), QString("<none>"));
    QVERIFY(f.editor()->monoButton()->isChecked());
    QCOMPARE(rig.state.StereoWanted, 0);
    QCOMPARE(rig.state.Frequency, 99000000u);

    f.editor()->slotArrows()->setPosition(25);
    QCOMPARE(f.editor()->slotNumberBox()->text(), QString("20"));
    f.editor()->slotArrows()->stepUp();  // no wrap
    QCOMPARE(f.editor()->slotArrows()->position(), 20);
    f.editor()->slotArrows()->setPosition(1);
    f.editor()->slotArrows()->stepDown();
    QCOMPARE(f.editor()->slotArrows()->position(), 1);
}

void StationsTest::saveWritesTheSlotAndOverwrites() {
    FormRig rig;
    putStation(rig.store, 4, "Old", 90000000, 0);
    MainWindow& f = rig.start();
    rig.store.writeLog.clear();
    f.editor()->slotArrows()->setPosition(4);
    f.editor()->dial()->setValue(dialPositionFor(104350000));
    f.editor()->stereoButton()->click();
    f.editor()->nameBox()->setText("New");
    f.editor()->saveButton()->click();
    QCOMPARE(rig.store.writeLog, (std::vector<std::string>{"N4Name", "N4Stereo", "N4Freq"}));
    QCOMPARE(rig.storedString("N4Name"), std::string("New"));
    QCOMPARE(rig.stored("N4Freq"), 104350000);
    QCOMPARE(rig.stored("N4Stereo"), 1);
    QCOMPARE(f.tray()->stationItem(4)->text(), QString("104.3   New"));
    // Save neither tunes nor chooses.
    QCOMPARE(rig.state.CurrentStation, 1);
    QCOMPARE(menuTag(f.tray()->stationItem(4)), 0);
}

void StationsTest::saveWithoutTypingStoresWhatTheNameBoxShows() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.editor()->saveButton()->click();  // first start: the name box is empty
    QCOMPARE(rig.storedString("N1Name"), std::string());
    QCOMPARE(rig.stored("N1Freq"), 91200000);
    QCOMPARE(f.tray()->stationItem(1)->text(), QString("  91.2   "));
    QVERIFY(f.tray()->stationItem(1)->isVisible());

    f.editor()->slotArrows()->setPosition(6);
    QCOMPARE(f.editor()->nameBox()->text(), QString("<none>"));
    f.editor()->saveButton()->click();
    QCOMPARE(rig.storedString("N6Name"), std::string("<none>"));
    QCOMPARE(rig.stored("N6Stereo"), 0);
}

void StationsTest::stereoFiveLoadsAsStereoAndIsSavedAsOne() {
    FormRig rig;
    putStation(rig.store, 1, "One", 96000000, 5);
    MainWindow& f = rig.start();
    QVERIFY(rig.stations().slot(1).Stereo);
    QCOMPARE(rig.state.StereoWanted, 1);
    QVERIFY(f.editor()->stereoButton()->isChecked());
    QVERIFY(rig.card.state().stereoWanted);
    f.editor()->saveButton()->click();
    QCOMPARE(rig.stored("N1Stereo"), 1);
}

void StationsTest::deletingTheCurrentStationHidesItsItem() {
    FormRig rig;
    rig.store.values["LastStantion"] = 3;
    putStation(rig.store, 3, "Three", 98000000, 1);
    MainWindow& f = rig.start();
    QCOMPARE(f.editor()->slotNumberBox()->text(), QString("3"));
    rig.store.writeLog.clear();
    f.editor()->deleteButton()->click();
    QVERIFY(!f.tray()->stationItem(3)->isVisible());
    QCOMPARE(rig.store.values.count("N3Name"), size_t(0));
    QCOMPARE(rig.store.values.count("N3Freq"), size_t(0));
    QCOMPARE(rig.stored("N3Stereo"), 1);  // left in place
    QCOMPARE(rig.state.CurrentStation, 3);
    QCOMPARE(f.tray()->icon()->hint(), QString("Three"));
    QCOMPARE(menuTag(f.tray()->stationItem(3)), int(TagCurrentStation));
    QCOMPARE(f.editor()->nameBox()->text(), QString("<none>"));
    QVERIFY(f.editor()->monoButton()->isChecked());
    QCOMPARE(rig.state.StereoWanted, 0);

    rig.restart();
    QVERIFY(!rig.form->tray()->stationItem(3)->isVisible());
    QCOMPARE(rig.form->editor()->nameBox()->text(),
             QString());  // step 15: the deleted slot has no name
}

void StationsTest::escapeDeletesWhileTheEditorIsShown() {
    FormRig rig;
    putStation(rig.store, 1, "One", 96000000, 0);
    MainWindow& f = rig.start();
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.editor()->nameBox()->setFocus();
    QTest::keyClick(f.editor()->nameBox(), Qt::Key_Escape);  // editor hidden: nothing
    QVERIFY(f.tray()->stationItem(1)->isVisible());

    f.information()->hide();
    f.editor()->show();
    f.editor()->buttonStrip()->show();
    f.editor()->nameBox()->setFocus();
    QTest::keyClick(f.editor()->nameBox(), Qt::Key_Escape);
    QVERIFY(!f.tray()->stationItem(1)->isVisible());
    QCOMPARE(rig.store.values.count("N1Name"), size_t(0));
}

void StationsTest::storeErrorsInSaveAndDeleteEndOnlyTheHandler() {
    FormRig rig;
    putStation(rig.store, 2, "Two", 99000000, 0);
    MainWindow& f = rig.start();
    f.editor()->slotArrows()->setPosition(2);
    f.editor()->nameBox()->setText("Renamed");
    rig.store.failWrites = true;
    f.editor()->saveButton()->click();
    QCOMPARE(rig.errorBoxes.size(), size_t(1));
    QCOMPARE(rig.errorBoxes[0].text, std::string("Failed to set data for 'N2Name'"));
    QCOMPARE(rig.stations().slot(2).Name, std::string("Renamed"));        // memory keeps it
    QCOMPARE(f.tray()->stationItem(2)->text(), QString("  99.0   Two"));  // the menu is not rebuilt
    QCOMPARE(rig.storedString("N2Name"), std::string("Two"));
    rig.store.failWrites = false;

    rig.guardedStore.failDeletes = true;
    f.editor()->deleteButton()->click();
    QCOMPARE(rig.errorBoxes.size(), size_t(2));
    QCOMPARE(rig.errorBoxes[1].text, std::string("Failed to delete 'N2Name'"));
    QVERIFY(!rig.stations().slot(2).Used);                        // memory keeps the delete
    QVERIFY(f.tray()->stationItem(2)->isVisible());               // the menu is not rebuilt
    QCOMPARE(f.editor()->nameBox()->text(), QString("Renamed"));  // nor the editor shown again
    QCOMPARE(rig.storedString("N2Name"), std::string("Two"));

    // The program goes on: the next Save works.
    rig.guardedStore.failDeletes = false;
    f.editor()->saveButton()->click();
    QCOMPARE(rig.storedString("N2Name"), std::string("Renamed"));
    QVERIFY(f.tray()->stationItem(2)->isVisible());
    QCOMPARE(f.tray()->stationItem(2)->text(), QString("  99.0   Renamed"));
}

void StationsTest::namesSurviveSaveRestartAndLoad() {
    const std::string names[] = {
        "Radio \"Quote\" 'one'",           "Back\\slash\\\\", "Радио Ñandú 電台", "  spaced  ",
        "]\"FMRadioPort\"=dword:00000300",
    };
    FormRig rig;
    rig.start();
    for (int i = 0; i < 5; ++i) {
        MainWindow& f = *rig.form;
        f.editor()->slotArrows()->setPosition(i + 1);
        f.editor()->nameBox()->setText(QString::fromStdString(names[i]));
        f.editor()->saveButton()->click();
    }
    rig.restart();
    MainWindow& f = *rig.form;
    QVERIFY(rig.errorBoxes.empty());
    QCOMPARE(rig.stored("FMRadioPort"), 848);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(rig.stations().slot(i + 1).Name, names[i]);
        QCOMPARE(f.tray()->stationItem(i + 1)->text(),
                 QString::fromStdString("  91.2   " + names[i]).replace("&", "&&"));
        f.editor()->slotArrows()->setPosition(i + 1);
        QCOMPARE(f.editor()->nameBox()->text().toStdString(), names[i]);
    }
}

void StationsTest::aLongNameIsNeitherCutInTheEditorNorOnSave() {
    // Longer than a line edit holds by default.
    const std::string name = std::string(40000, 'x') + "end";
    FormRig rig;
    putStation(rig.store, 2, name, 99000000, 0);
    MainWindow& f = rig.start();
    f.editor()->slotArrows()->setPosition(2);
    QCOMPARE(f.editor()->nameBox()->text().toStdString(), name);
    f.editor()->saveButton()->click();
    QCOMPARE(rig.storedString("N2Name"), name);
}

QTEST_MAIN(StationsTest)
#include "stations_test.moc"
