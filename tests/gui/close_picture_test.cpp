/*
 * Checks when a press on the close picture turns into a click. A table of pointer paths feeds one
 * test that presses at (6, 8), sends the moves, looks at the pressed state and then releases,
 * counting the clicked signals. A second test covers another mouse button and a lone release. Both
 * drive a widget that is not shown, through events built by hand.
 */
#include "app/window/close_picture.h"

#include <QSignalSpy>
#include <QTest>

using kelvari::ClosePicture;

class ClosePictureTest : public QObject {
    Q_OBJECT
  private slots:
    void rules_data();
    void rules();
    void anyButtonPresses();
};

void ClosePictureTest::rules_data() {
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("pressedBeforeRelease");
    QTest::addColumn<int>("clicks");
    QTest::newRow("plain click") << QList<QPoint>{} << QPoint(6, 8) << true << 1;
    // The bounds are inclusive: the picture is 13x17, so its last pixel is (12, 16), yet 13 and 17
    // still hold the press.
    QTest::newRow("x = 13 still inside") << QList<QPoint>{{13, 8}} << QPoint(13, 8) << true << 1;
    QTest::newRow("y = 17 still inside") << QList<QPoint>{{6, 17}} << QPoint(6, 17) << true << 1;
    QTest::newRow("corner 13,17 inside") << QList<QPoint>{{13, 17}} << QPoint(13, 17) << true << 1;
    QTest::newRow("x = 14 releases") << QList<QPoint>{{14, 8}} << QPoint(14, 8) << false << 0;
    QTest::newRow("y = 18 releases") << QList<QPoint>{{6, 18}} << QPoint(6, 18) << false << 0;
    QTest::newRow("x = -1 releases") << QList<QPoint>{{-1, 8}} << QPoint(-1, 8) << false << 0;
    QTest::newRow("y = -1 releases") << QList<QPoint>{{6, -1}} << QPoint(6, -1) << false << 0;
    // At x = 20 the press is dropped for good, so the release at (6, 8) gives no click.
    QTest::newRow("back inside does not press again")
        << QList<QPoint>{{20, 8}, {6, 8}} << QPoint(6, 8) << false << 0;
}

// Delivered directly and synchronously, without hit testing, so positions outside the widget reach
// it too. As in Qt, `buttons` is the state after the event: it includes the button on a press and
// not on its release.
static void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void ClosePictureTest::rules() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, release);
    QFETCH(bool, pressedBeforeRelease);
    QFETCH(int, clicks);
    ClosePicture picture;
    QSignalSpy spy(&picture, &ClosePicture::clicked);
    sendMouse(&picture, QEvent::MouseButtonPress, {6, 8}, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(picture.isPressed());
    for (const QPoint& p : moves)
        sendMouse(&picture, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    // Must be read before the release, which leaves the picture unpressed in every row.
    QCOMPARE(picture.isPressed(), pressedBeforeRelease);
    sendMouse(&picture, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(spy.count(), clicks);
    QVERIFY(!picture.isPressed());
}

void ClosePictureTest::anyButtonPresses() {
    ClosePicture picture;
    QCOMPARE(picture.size(), QSize(13, 17));
    QCOMPARE(picture.focusPolicy(), Qt::NoFocus);
    QSignalSpy spy(&picture, &ClosePicture::clicked);
    sendMouse(&picture, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton, Qt::RightButton);
    QVERIFY(picture.isPressed());
    sendMouse(&picture, QEvent::MouseButtonRelease, {3, 3}, Qt::RightButton, Qt::NoButton);
    QCOMPARE(spy.count(), 1);
    // A release without a press does nothing.
    sendMouse(&picture, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(ClosePictureTest)
#include "close_picture_test.moc"
