// The window's controls reach the receiver: start-up shown on the panels, the tuning controls,
// the exit path; and what only the widgets do (keys, the look of the buttons). The sequences
// themselves are tested over a fake view in tests/receiver_test.cpp.
#include <QSignalSpy>
#include <QTest>

#include "app/window/card_choice.h"
#include "form_rig.h"

using namespace kelvari;

// Drives the real MainWindow through its widgets and checks what arrives at the rig's card, store
// and tray. A test fills the FormRig's store and hooks first and calls start() after that, because
// start-up reads them. Driving a control then runs its handler, and the result is read from
// rig.card.state(), rig.state, the stored values or the other widgets. operationCount() and
// lastOperation() show how often the card was addressed and what came last. Each test, and each
// pass of the exit test, builds its own rig, so nothing carries over.
class StartupTuningTest : public QObject {
    Q_OBJECT
  private slots:
    void startUpIsShownOnThePanels();
    void controlsReachTheirHandlers();
    void volumeSliderGivesAnAztechCardItsFourLevels();
    void exitItemAndWindowCloseTakeTheExitPathOnce();
    void choicesDuringTheAccessMessageWaitForTheConstructor();
    void dialKeysGoTheWindowsWay();
    void muteToggleFollowsTheMark();
    void theSpeedButtonDownLooksPressed();
};

// Stores a value other than the default where it can, then reads each one back from the widget
// that shows it. The window stays hidden throughout, so the panels are filled without being shown.
void StartupTuningTest::startUpIsShownOnThePanels() {
    FormRig rig;
    rig.store.values = {{"LastStantion", 5}, {"FMRadioPort", 0x20C}, {"TuneOnStartup", 0},
                        {"RadioVolume", 9},  {"MuteOnExit", 0},      {"FMSystem", 3}};
    rig.store.values["N5Name"] = std::string("Five");
    // Not a multiple of 50 kHz on purpose: 101730 kHz is 14230 above the dial's lower end at
    // 87500, and rounding down to a step of 50 gives 14200, shown as 101700.
    rig.store.values["N5Freq"] = 101730000;
    rig.store.values["N5Stereo"] = 1;
    MainWindow& f = rig.start();
    QVERIFY(f.isHidden());
    QCOMPARE(f.information()->systemLine()->text(), QString("Linux test"));
    QCOMPARE(f.properties()->cardChoice()->buttons()->itemIndex(), 3);
    QCOMPARE(f.properties()->portChoice()->itemIndex(), 0);
    QCOMPARE(f.properties()->onExitChoice()->itemIndex(), 0);
    QVERIFY(!f.properties()->tuneOnStartupBox()->isChecked());
    // FreqInNames is not stored here, so this is the default: on.
    QVERIFY(f.properties()->frequencyInNamesBox()->isChecked());
    QCOMPARE(f.properties()->volumeSlider()->value(), 9);
    // The bar shows percent of the 15 steps: 9 / 15 is 60. The dial's bar works alike over 20500
    // positions: 14200 / 20500 is 69.27, cut to 69.
    QCOMPARE(f.properties()->volumeBar()->position(), 60);
    QCOMPARE(f.editor()->dial()->value(), 14200);
    QCOMPARE(f.editor()->frequencyBox()->text(), QString("101700"));
    QCOMPARE(f.editor()->dialBar()->position(), 69);
    QCOMPARE(f.editor()->slotNumberBox()->text(), QString("5"));
    QCOMPARE(f.editor()->nameBox()->text(), QString("Five"));
    QVERIFY(f.editor()->stereoButton()->isChecked());
    // The stored TuneOnStartup of 0 leaves the mute mark set; without that value the other tests
    // start unmarked.
    QVERIFY(f.tray()->muteMarked());
    QCOMPARE(f.tray()->icon()->iconIndex(), 1);
    QCOMPARE(f.tray()->icon()->hint(), QString("Five"));
    QCOMPARE(menuTag(f.tray()->stationItem(5)), int(TagCurrentStation));
    QCOMPARE(visibleStations(f), std::vector<int>{5});
    QVERIFY(rig.errorBoxes.empty());
}

// Works through the controls in one session, so the order matters: the slot chosen by the arrows
// is the one later renamed, deleted and saved again.
void StartupTuningTest::controlsReachTheirHandlers() {
    FormRig rig;
    rig.store.values["N2Name"] = std::string("Two");
    rig.store.values["N2Freq"] = 99000000;
    rig.store.values["N2Stereo"] = 1;
    MainWindow& f = rig.start();
    // 3749 falls to the step below, 3700, which is 87.5 + 3.7 = 91.2 MHz.
    f.editor()->dial()->setValue(3749);  // snapped: tuned twice
    QCOMPARE(f.editor()->dial()->value(), 3700);
    QCOMPARE(rig.card.state().frequency, 91200000u);
    f.editor()->dial()->setValue(5000);
    QCOMPARE(rig.card.state().frequency, 92500000u);
    QCOMPARE(f.editor()->frequencyBox()->text(), QString("92500"));
    QCOMPARE(f.editor()->dialBar()->position(), 24);

    f.properties()->volumeSlider()->setValue(11);
    // Position 11 is in the third group of four, 8 to 11, whose level is 4.
    QCOMPARE(int(rig.state.CardVolume), 4);
    QCOMPARE(f.properties()->volumeBar()->position(), 73);

    f.editor()->monoButton()->click();
    QVERIFY(!rig.card.state().stereoWanted);
    f.editor()->stereoButton()->click();
    QVERIFY(rig.card.state().stereoWanted);

    // From slot 1 to slot 2, which is used, so browsing to it tunes the card as well.
    f.editor()->slotArrows()->stepUp();
    QCOMPARE(rig.card.state().frequency, 99000000u);
    QCOMPARE(f.editor()->nameBox()->text(), QString("Two"));
    f.editor()->nameBox()->setText("Deux");
    f.editor()->saveButton()->click();
    QCOMPARE(rig.storedString("N2Name"), std::string("Deux"));
    QCOMPARE(f.tray()->stationItem(2)->text(), QString("  99.0   Deux"));
    f.editor()->deleteButton()->click();
    QVERIFY(!f.tray()->stationItem(2)->isVisible());
    QCOMPARE(f.editor()->nameBox()->text(), QString("<none>"));
    // Still empty here, so the single box counted below can only come from the failing save.
    QVERIFY(rig.errorBoxes.empty());

    // A store error reaches the error box.
    rig.store.failWrites = true;
    // The editor is still on slot 2 after the delete. The name is the first of the slot's values
    // to be written, so it is the one the message names, and one failed save gives one box.
    f.editor()->saveButton()->click();
    QCOMPARE(rig.errorBoxes.size(), size_t(1));
    QCOMPARE(rig.errorBoxes[0].title, std::string("Kelvari"));
    QCOMPARE(rig.errorBoxes[0].text, std::string("Failed to set data for 'N2Name'"));
}

// Sixteen slider positions, four Aztech levels: every step the user takes reaches the card as
// the level of its group of four.
void StartupTuningTest::volumeSliderGivesAnAztechCardItsFourLevels() {
    FormRig rig;
    rig.store.values["FMSystem"] = int32_t(Aztech);
    rig.store.values["RadioVolume"] = 0;
    MainWindow& f = rig.start();
    WinScrollBar* slider = f.properties()->volumeSlider();
    const int levels[16] = {0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5};
    QCOMPARE(slider->value(), 0);
    // Up through every position and back down to 0, one step at a time.
    int position = 0;
    for (const auto action :
         {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub}) {
        for (int step = 0; step < 15; ++step) {
            // Counted at every step because a step inside a group, such as 1 to 2, leaves the
            // level at 0 and would otherwise not show whether the card was addressed.
            const size_t operations = rig.operationCount();
            // triggerAction moves the slider as a user's step does, where setValue would only set
            // the number.
            slider->triggerAction(action);
            position += action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1;
            QCOMPARE(slider->value(), position);
            QCOMPARE(rig.operationCount(), operations + 1);
            QCOMPARE(rig.card.state().volume, levels[position]);
        }
    }
}

void StartupTuningTest::exitItemAndWindowCloseTakeTheExitPathOnce() {
    for (bool fromItem : {true, false}) {
        FormRig rig;
        rig.store.values["MuteOnExit"] = 0;
        // Gives an audible level, so the muted card at the end is the work of the exit.
        rig.store.values["RadioVolume"] = 9;
        MainWindow& f = rig.start();
        QSignalSpy exited(&f, &MainWindow::exitFinished);
        QVERIFY(f.tray()->tickTimer()->isActive() && f.scanTimer()->isActive());
        // Start-up leaves the window hidden; unless it is shown first, the isHidden() check below
        // would prove nothing.
        f.receiver().showWindow();
        if (fromItem)
            f.tray()->exitItem()->trigger();
        else
            f.close();  // the window manager's close
        QCOMPARE(exited.count(), 1);
        QVERIFY(f.isHidden());
        QVERIFY(!f.tray()->tickTimer()->isActive() && !f.scanTimer()->isActive());
        QVERIFY(rig.card.state().muted);
        QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
        const size_t operations = rig.operationCount();
        f.close();  // a second close changes nothing
        QCOMPARE(exited.count(), 1);
        QCOMPARE(rig.operationCount(), operations);
    }
}

void StartupTuningTest::choicesDuringTheAccessMessageWaitForTheConstructor() {
    FormRig rig;
    rig.accessGranted = false;
    rig.store.values["MuteOnExit"] = 0;
    rig.store.values["RadioVolume"] = 9;
    MainWindow* during = nullptr;
    // Runs inside rig.start(), before it has returned the window, so the window has to be found
    // among the top-level widgets. A failing QVERIFY here leaves only the lambda, not the test.
    rig.duringAccessMessage = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<MainWindow*>(w)) during = f;
        QVERIFY(during);
        QVERIFY(!during->receiver().started());
        during->tray()->exitItem()->trigger();
        during->tray()->muteItem()->trigger();
    };
    MainWindow& f = rig.start();
    // Attached only after start(), yet early enough: the exit is queued and runs once QTRY_COMPARE
    // lets the event loop turn.
    QSignalSpy exited(&f, &MainWindow::exitFinished);
    QCOMPARE(during, &f);
    // The exit waited: start-up read the settings and tuned.
    QCOMPARE(rig.card.state().frequency, 91200000u);
    QVERIFY(!f.tray()->muteMarked());
    QCOMPARE(exited.count(), 0);
    QTRY_COMPARE(exited.count(), 1);
    // Then the exit ran with the stored choice; the mute item queued after it did not run.
    QVERIFY(rig.card.state().muted);
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
    QVERIFY(!f.tray()->muteMarked());
}

// Each key starts from where the last one left the dial. With nothing stored it begins at 3700;
// arrows move 50, pages 100, and End and Home go to the limits.
void StartupTuningTest::dialKeysGoTheWindowsWay() {
    FormRig rig;
    MainWindow& f = rig.start();
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Right, 3750},  {Qt::Key_PageDown, 3850}, {Qt::Key_Left, 3800},
                 {Qt::Key_PageUp, 3700}, {Qt::Key_End, 20500},     {Qt::Key_Home, 0}};
    for (const auto& s : steps) {
        QTest::keyClick(f.editor()->dial(), s.key);
        QCOMPARE(f.editor()->dial()->value(), s.position);
    }
    // Home was the last key, and position 0 is 87.5 MHz.
    QCOMPARE(rig.state.Frequency, 87500000u);
    QCOMPARE(f.editor()->dial()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(f.properties()->volumeSlider()->focusPolicy(), Qt::StrongFocus);
    // A click on the button leaves the keyboard focus where it was.
    QCOMPARE(f.editor()->stereoButton()->focusPolicy(), Qt::NoFocus);
}

void StartupTuningTest::muteToggleFollowsTheMark() {
    FormRig rig;
    rig.store.values["RadioVolume"] = 9;  // level 4: audible, unlike Aztech's level 0
    MainWindow& f = rig.start();
    // The mark is kept apart from Qt's own check state, which a trigger would flip by itself.
    QVERIFY(!f.tray()->muteItem()->isCheckable());
    f.tray()->muteItem()->trigger();
    QVERIFY(f.tray()->muteMarked());
    QVERIFY(rig.card.state().muted);
    // A click on the tray icon takes the same toggle as the menu item, here undoing it.
    emit f.tray()->icon()->clicked();
    QVERIFY(!f.tray()->muteMarked());
    QVERIFY(!rig.card.state().muted);
    QCOMPARE(rig.card.state().volume, 4);

    // Stereo and Mono: StereoWanted and a re-tune, the slot untouched; a click on the button
    // already down still runs.
    f.editor()->stereoButton()->click();
    QCOMPARE(rig.state.StereoWanted, 1);
    QVERIFY(rig.card.state().stereoWanted);
    const size_t before = rig.operationCount();
    f.editor()->stereoButton()->click();
    QCOMPARE(rig.operationCount(), before + 1);
    f.editor()->monoButton()->click();
    QCOMPARE(rig.state.StereoWanted, 0);
    QVERIFY(!rig.card.state().stereoWanted);
}

// Average grey of a button's face, its frame left out.
static double faceGrey(QWidget* button) {
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect face = image.rect().adjusted(3, 3, -3, -3);
    double sum = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=.
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (face.width() * face.height());
}

void StartupTuningTest::theSpeedButtonDownLooksPressed() {
    FormRig rig;
    MainWindow& f = rig.start();
    f.showEditorPanel();
    f.show();
    f.editor()->stereoButton()->click();
    QVERIFY(f.editor()->stereoButton()->isChecked() && !f.editor()->monoButton()->isChecked());
    // The same button is measured down and then up, so its caption weighs equally in both
    // averages.
    const double down = faceGrey(f.editor()->stereoButton());
    f.editor()->monoButton()->click();
    QVERIFY(!f.editor()->stereoButton()->isChecked() && f.editor()->monoButton()->isChecked());
    const double up = faceGrey(f.editor()->stereoButton());
    // Plainly darker, not the shade Fusion gives a checked tool button.
    QVERIFY2(up - down >= 45, qPrintable(QString("up %1, down %2").arg(up).arg(down)));
    QVERIFY(up - faceGrey(f.editor()->monoButton()) >= 45);
    QCOMPARE(f.editor()->stereoButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.editor()->monoButton()->focusPolicy(), Qt::NoFocus);
}

QTEST_MAIN(StartupTuningTest)
#include "startup_tuning_test.moc"
