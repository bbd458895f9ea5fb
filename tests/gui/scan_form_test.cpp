// The scan through the real window: the buttons, the 700 ms decision and the exit path, on every
// family's simulated card.
#include <QTest>

#include "../scan_fixture.h"
#include "form_rig.h"

using namespace kelvari;

class ScanFormTest : public QObject {
    Q_OBJECT
  private slots:
    void scanUpStopsOnTheNextStation_data();
    void scanUpStopsOnTheNextStation();
    void exitDuringAScanEndsTheSamplerBeforeTheMute();
};

void ScanFormTest::scanUpStopsOnTheNextStation_data() {
    QTest::addColumn<int>("family");
    for (int family = 0; family < 5; ++family)
        QTest::newRow(qPrintable(QString("card %1").arg(family))) << family;
}

// From the first start's 91.2 MHz the next built-in station up is 91.6 MHz.
void ScanFormTest::scanUpStopsOnTheNextStation() {
    QFETCH(int, family);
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
        QVERIFY(timing.samples(3));
        f.receiver().scanTick();
        QCOMPARE(rig.state.Frequency, next);
    }
    QVERIFY(timing.samples(3));
    f.receiver().scanTick();
    QCOMPARE(rig.state.Frequency, 91600000u);
    QVERIFY(f.editor()->scanUpButton()->isEnabled() && f.editor()->scanDownButton()->isEnabled());
    QVERIFY(!f.receiver().scan().samplerRunning());
    QCOMPARE(f.editor()->dial()->value(), 4100);
    const uint32_t tuned = rig.card.state().frequency;
    QVERIFY2(tuned > 91550000u && tuned < 91650000u, qPrintable(QString::number(tuned)));
}

void ScanFormTest::exitDuringAScanEndsTheSamplerBeforeTheMute() {
    FormRig rig;
    rig.store.values["MuteOnExit"] = int32_t(0);
    testing::GatedTiming timing(rig.state.ScanStop);
    rig.scanTiming = &timing;
    MainWindow& f = rig.start();
    bool finished = false;
    QObject::connect(&f, &MainWindow::exitFinished, [&] { finished = true; });

    f.editor()->scanDownButton()->click();
    QVERIFY(timing.samples(2));
    QVERIFY(f.receiver().scan().samplerRunning());
    f.receiver().quit();
    QVERIFY(finished);
    QVERIFY(!f.receiver().scan().samplerRunning());
    QCOMPARE(timing.afterStopSleeps, 1);
    // The mute is the last operation: no probe follows it.
    QCOMPARE(rig.lastOperation(), expectedMute(rig.state));
}

QTEST_MAIN(ScanFormTest)
#include "scan_form_test.moc"
