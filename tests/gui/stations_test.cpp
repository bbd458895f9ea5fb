// The station presets through the real window: menu items, choosing, editing, saving, deleting.
#include <QApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "form_rig.h"

using namespace kelvari;

class StationsTest : public QObject {
    Q_OBJECT
  private slots:
    void menuHoldsTheStationsInSlotOrder();
    void noStationsLeaveOnlyTheCommands();
    void browsingTheSlotsPlaysTheUsedOnes();
    void saveWritesTheSlotAndOverwrites();
    void escapeDeletesWhileTheEditorIsShown();
    void aTabInANameStartsNoShortcutColumn();
    void aLongNameIsNeitherCutInTheEditorNorOnSave();
    void aStoreErrorIsShownWithoutHoldingTheHandler();
};

// A handler may run inside a player's bus call or a second start's command, which wait for it:
// its error box stays open, and the handler returns at once.
void StationsTest::aStoreErrorIsShownWithoutHoldingTheHandler() {
    FormRig rig;
    rig.realErrorBoxes = true;
    rig.putStation(3, "Three", 96000000, 0);
    MainWindow& f = rig.start();
    f.show();
    f.showEditorPanel();
    rig.guardedStore.failDeletes = true;
    bool waitedForOk = false;
    // Were the box waiting for OK, this would close it, and say so.
    QTimer::singleShot(3000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            waitedForOk = true;
            modal->close();
        }
    });
    f.editor()->slotArrows()->setPosition(3);
    f.editor()->deleteButton()->click();
    QVERIFY(!waitedForOk);
    QMessageBox* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown = box;
    QVERIFY(shown);
    QCOMPARE(shown->text(), QString("Failed to delete 'N3Name'"));
    QCOMPARE(shown->icon(), QMessageBox::Critical);
    shown->close();
}

void StationsTest::menuHoldsTheStationsInSlotOrder() {
    FormRig rig;
    rig.putStation(18, "Eighteen", 100000000, 0);
    rig.putStation(5, "Five", 95000000, 1);
    rig.putStation(17, "Seventeen", 99000000, 0);
    MainWindow& f = rig.start();
    QCOMPARE(visibleStations(f), (std::vector<int>{5, 17, 18}));
    const auto actions = f.tray()->menu()->actions();
    QCOMPARE(actions.indexOf(f.tray()->stationItem(20)) + 1,
             actions.indexOf(f.tray()->stationsEnd()));
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(f.tray()->stationItem(i)->objectName(), QString("station%1").arg(i));
}

// The menu would lay out text after a tab as a shortcut, far right, and take '&' as a shortcut
// mark; a name is shown as typed.
void StationsTest::aTabInANameStartsNoShortcutColumn() {
    FormRig rig;
    rig.store.values["FreqInNames"] = int32_t(0);
    rig.putStation(1, "Radio\tOne", 95000000, 0);
    rig.putStation(2, "Radio    One", 95000000, 0);
    rig.putStation(3, "R&B", 95000000, 0);
    MainWindow& f = rig.start();
    // An ampersand is shown as typed, not as a shortcut mark.
    QCOMPARE(f.tray()->stationItem(3)->text(), QString("R&&B"));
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
    QCOMPARE(shown, (QStringList{"-", "&Mute", "Re&cord", "S&leep", "&Alarms...",
                                 "S&tation lists...", "&Find all stations", "P&roperties...", "-", "E&xit"}));
    QCOMPARE(menuTag(f.tray()->exitItem()), int(TagExit));
    QCOMPARE(menuTag(f.tray()->propertiesItem()), int(TagProperties));
    QCOMPARE(menuTag(f.tray()->muteItem()), int(TagMute));
    QCOMPARE(menuTag(f.tray()->stationsEnd()), 0);
    QCOMPARE(f.tray()->menu()->defaultAction(), f.tray()->propertiesItem());
    // The current station's item carries the mark even when its slot is empty (hidden).
    QCOMPARE(menuTag(f.tray()->stationItem(1)), int(TagCurrentStation));
}

void StationsTest::browsingTheSlotsPlaysTheUsedOnes() {
    FormRig rig;
    rig.putStation(2, "Two", 99000000, 1);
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
    rig.putStation(4, "Old", 90000000, 0);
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

void StationsTest::escapeDeletesWhileTheEditorIsShown() {
    FormRig rig;
    rig.putStation(1, "One", 96000000, 0);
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

void StationsTest::aLongNameIsNeitherCutInTheEditorNorOnSave() {
    // Longer than a line edit holds by default.
    const std::string name = std::string(40000, 'x') + "end";
    FormRig rig;
    rig.putStation(2, name, 99000000, 0);
    MainWindow& f = rig.start();
    f.editor()->slotArrows()->setPosition(2);
    QCOMPARE(f.editor()->nameBox()->text().toStdString(), name);
    f.editor()->saveButton()->click();
    QCOMPARE(rig.storedString("N2Name"), name);
}

QTEST_MAIN(StationsTest)
#include "stations_test.moc"
