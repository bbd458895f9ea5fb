// The scan through the real window: the buttons, the 700 ms decision and the exit path, on every
// family's simulated card.
#include <QTest>
#include <QWindow>

#include "form_rig.h"
#include "support/scan_fixture.h"

using namespace kelvari;

class ScanFormTest : public QObject {
    Q_OBJECT
  private slots:
    void scanUpStopsOnTheNextStation_data();
    void scanUpStopsOnTheNextStation();
    void exitDuringAScanEndsTheSamplerBeforeTheMute_data();
    void exitDuringAScanEndsTheSamplerBeforeTheMute();
};

void ScanFormTest::scanUpStopsOnTheNextStation_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("samplesPerStep");
    for (int family = 0; family < 5; ++family)
        QTest::newRow(qPrintable(QString("card %1").arg(family))) << family << 3;
    // The stop threshold: a single no-signal sample since the step is enough to step on.
    QTest::newRow("card 0, one sample a step") << int(Aztech) << 1;
}

// From the first start's 91.2 MHz the next built-in station up is 91.6 MHz.
void ScanFormTest::scanUpStopsOnTheNextStation() {
    QFETCH(int, family);
    QFETCH(int, samplesPerStep);
    FormRig rig;
    rig.store.values["FMSystem"] = int32_t(family);
    testing::GatedTiming timing(rig.state.ScanStop);
    rig.scanTiming = &timing;
    MainWindow& f = rig.start();
    QCOMPARE(rig.state.Frequency, 91200000u);

    f.editor()->scanUpButton()->click();
    QVERIFY(!f.editor()->scanUpButton()->isEnabled() && !f.editor()->scanDownButton()->isEnabled());
    QCOMPARE(rig.state.Frequency, 91300000u);
    for (uint32_t next : {91400000u, 91500000u, 91600000u}) {
        QVERIFY(timing.samples(samplesPerStep));
        QCOMPARE(rig.state.ScanMisses.load(), samplesPerStep);
        f.receiver().scanTick();
        QCOMPARE(rig.state.Frequency, next);
    }
    QVERIFY(timing.samples(samplesPerStep));
    QCOMPARE(rig.state.ScanMisses.load(), 0);
    f.receiver().scanTick();
    QCOMPARE(rig.state.Frequency, 91600000u);
    QVERIFY(f.editor()->scanUpButton()->isEnabled() && f.editor()->scanDownButton()->isEnabled());
    QVERIFY(!f.receiver().scan().samplerRunning());
    QCOMPARE(f.editor()->dial()->value(), 4100);
    const uint32_t tuned = rig.card.state().frequency;
    QVERIFY2(tuned > 91550000u && tuned < 91650000u, qPrintable(QString::number(tuned)));
}

void ScanFormTest::exitDuringAScanEndsTheSamplerBeforeTheMute_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("exit, Aztech") << int(Aztech) << false;
    // Both probes write to the card: a last probe after the mute leaves it playing.
    QTest::newRow("window manager's close, RadioTrack") << int(RadioTrack) << true;
    QTest::newRow("window manager's close, Zoltrix") << int(Zoltrix) << true;
}

void ScanFormTest::exitDuringAScanEndsTheSamplerBeforeTheMute() {
    QFETCH(int, family);
    QFETCH(bool, windowManager);
    FormRig rig;
    rig.store.values["FMSystem"] = int32_t(family);
    rig.store.values["MuteOnExit"] = int32_t(0);
    testing::GatedTiming timing(rig.state.ScanStop);
    rig.scanTiming = &timing;
    MainWindow& f = rig.start();
    int finished = 0;
    QObject::connect(&f, &MainWindow::exitFinished, [&] { ++finished; });
    if (windowManager) {
        f.receiver().showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }

    f.editor()->scanDownButton()->click();
    QVERIFY(timing.samples(2));
    QVERIFY(f.receiver().scan().samplerRunning());
    if (windowManager)
        // The platform window's close arrives as the window manager's does.
        QVERIFY(f.windowHandle()->close());
    else
        f.receiver().quit();
    QCOMPARE(finished, 1);
    QVERIFY(!f.receiver().scan().samplerRunning());
    QCOMPARE(timing.afterStopSleeps, 1);
    QVERIFY(!f.scanTimer()->isActive());
    // The mute is the last operation: no probe follows it.
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
    QVERIFY(rig.card.state().muted);
}

QTEST_MAIN(ScanFormTest)
#include "scan_form_test.moc"
