#include "app/window/window_shape.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/widgets/artwork.h"

using kelvari::WindowShaper;

class WindowShapeTest : public QObject {
    Q_OBJECT
  private slots:
    void regionIsTheNonBlackPixels();
    void cutOutIsTransparentExactlyOutside();
    void cutsTheWindow();
    void dragsOnTheBackgroundOnly();
};

void WindowShapeTest::regionIsTheNonBlackPixels() {
    // A pure black pixel inside the shape is cut out too: why the artwork has none.
    QImage image(4, 3, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before single pixels are set.
    image.fill(Qt::black);
    image.setPixel(1, 1, qRgb(0x10, 0x10, 0x10));
    image.setPixel(2, 1, qRgb(0, 0, 0));
    image.setPixel(3, 1, qRgb(0xBD, 0xBD, 0xBD));
    QCOMPARE(kelvari::regionFromPicture(image), QRegion(1, 1, 1, 1) + QRegion(3, 1, 1, 1));
    // Another mask colour.
    QCOMPARE(kelvari::regionFromPicture(image, qRgb(0xBD, 0xBD, 0xBD)),
             QRegion(0, 0, 4, 3) - QRegion(3, 1, 1, 1));
    // At ratio 2 a logical pixel counts when any of its device pixels does.
    QImage hi(4, 4, QImage::Format_RGB32);
    hi.fill(Qt::black);
    // Device pixel (3, 3) at ratio 2 falls in logical pixel (1, 1); its red of 1 is enough to
    // differ from black.
    hi.setPixel(3, 3, qRgb(1, 0, 0));
    hi.setDevicePixelRatio(2.0);
    QCOMPARE(kelvari::regionFromPicture(hi), QRegion(1, 1, 1, 1));
}

void WindowShapeTest::cutOutIsTransparentExactlyOutside() {
    // The window's picture at the ratios desktops scale by: transparent where the mask colour
    // is, the picture's own colours everywhere else, at the picture's ratio.
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage picture = kelvari::artwork::background(dpr);
        const QImage cut = kelvari::cutOutPicture(picture);
        QCOMPARE(cut.size(), picture.size());
        QCOMPARE(cut.devicePixelRatio(), dpr);
        const QImage source = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x) {
                const QRgb in = source.pixel(x, y), out = cut.pixel(x, y);
                if (in == qRgb(0, 0, 0) ? out != 0 : out != in)
                    QFAIL(qPrintable(QString("ratio %1 at %2,%3").arg(dpr).arg(x).arg(y)));
            }
    }
}

void WindowShapeTest::cutsTheWindow() {
    QWidget window;
    WindowShaper::makeShapedWindow(&window);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // See-through, with no background filled over the transparent pixels.
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window.autoFillBackground());
    window.setFixedSize(kelvari::artwork::kBackgroundSize);
    WindowShaper shaper(&window);
    shaper.setMaskColour(qRgb(0, 0, 0));
    shaper.setPicture(kelvari::artwork::background(2.0));
    shaper.setActive(true);
    QCOMPARE(window.mask(), kelvari::artwork::backgroundRegion());
    shaper.setActive(false);
    QVERIFY(window.mask().isEmpty());
}

// Takes the position in screen coordinates, because the window moves under the pointer during a
// drag; the local position is worked out afresh at each call.
static void send(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
                 Qt::MouseButtons buttons) {
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void WindowShapeTest::dragsOnTheBackgroundOnly() {
    QWidget window;
    WindowShaper::makeShapedWindow(&window);
    window.setFixedSize(kelvari::artwork::kBackgroundSize);
    auto* background = new QLabel(&window);
    background->setGeometry(window.rect());
    auto* panel = new QWidget(&window);  // a control: presses on it move nothing
    panel->setGeometry(40, 128, 281, 161);
    auto* button = new QPushButton("x", panel);
    button->setGeometry(10, 10, 40, 20);
    WindowShaper shaper(&window);
    shaper.addDragSurface(background);
    shaper.setPicture(kelvari::artwork::background());
    shaper.setActive(true);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Pressed on the background: the press propagates from the picture to the window.
    const QPoint start = window.mapToGlobal(QPoint(20, 200));
    send(background, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The window started at (100, 100), so a move by (30, 15) must leave it at (130, 115).
    send(background, QEvent::MouseMove, start + QPoint(30, 15), Qt::NoButton, Qt::LeftButton);
    send(background, QEvent::MouseButtonRelease, start + QPoint(30, 15), Qt::LeftButton,
         Qt::NoButton);
    QCOMPARE(window.pos(), QPoint(130, 115));

    // The right button moves nothing, nor does a press on a panel.
    send(background, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    send(background, QEvent::MouseMove, start + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
    const QPoint onPanel = panel->mapToGlobal(QPoint(150, 100));
    send(panel, QEvent::MouseButtonPress, onPanel, Qt::LeftButton, Qt::LeftButton);
    send(panel, QEvent::MouseMove, onPanel + QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
    send(panel, QEvent::MouseButtonRelease, onPanel + QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(window.pos(), QPoint(130, 115));
}

QTEST_MAIN(WindowShapeTest)
#include "window_shape_test.moc"
