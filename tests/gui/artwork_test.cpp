#include "app/widgets/artwork.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/window_shape.h"

namespace art = kelvari::artwork;

class ArtworkTest : public QObject {
    Q_OBJECT
  private slots:
    void backgroundOutline_data();
    void backgroundOutline();
    void pictureSizes();
    void trayIconsShowTheirArcs();
};

void ArtworkTest::backgroundOutline_data() {
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

// The window is cut to the non-black pixels: outside the outline everything is pure black,
// inside nothing is, and the cut equals the outline at every ratio.
void ArtworkTest::backgroundOutline() {
    QFETCH(qreal, dpr);
    const QImage image = art::background(dpr).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.deviceIndependentSize().toSize(), art::kBackgroundSize);
    const QRegion outline = art::backgroundRegion();
    QCOMPARE(kelvari::regionFromPicture(art::background(dpr)), outline);

    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint logical(int(x / dpr), int(y / dpr));
            const bool black = (image.pixel(x, y) & 0xFFFFFF) == 0;
            if (outline.contains(logical)) {
                ++inside;
                if (black) QFAIL(qPrintable(QString("pure black inside at %1,%2").arg(x).arg(y)));
            } else {
                ++outside;
                if (!black) QFAIL(qPrintable(QString("drawn outside at %1,%2").arg(x).arg(y)));
            }
        }
    }
    // A real outline: corners cut away, most of the window kept.
    QVERIFY(outside > 0);
    QVERIFY(inside > image.width() * image.height() * 3 / 4);
    for (QPoint corner : {QPoint(0, 0), QPoint(354, 0), QPoint(354, 387), QPoint(0, 387)})
        QVERIFY(!outline.contains(corner));
    // The close picture's corner and the panel pictures lie on the body.
    for (QPoint p : {QPoint(333, 109), QPoint(345, 125), QPoint(117, 345), QPoint(322, 367)})
        QVERIFY2(outline.contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    // The body is the panels' grey where no drawing is (the middle of the panel area).
    QCOMPARE(art::background(1.0).pixel(180, 200), art::kBodyGrey);
}

void ArtworkTest::pictureSizes() {
    using P = art::PanelPicture;
    const QList<QPair<P, QSize>> panels = {
        {P::About, {40, 23}}, {P::Configuration, {85, 19}}, {P::Broadcasting, {79, 30}}};
    for (const auto& [which, size] : panels) {
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = art::panelPicture(which, dpr);
            QCOMPARE(image.deviceIndependentSize().toSize(), size);
            QCOMPARE(image.size(), size * dpr);
        }
    }
    QCOMPARE(art::closePicture(false).size(), QSize(13, 17));
    QVERIFY(art::closePicture(false) != art::closePicture(true));
    for (int cell = 0; cell < art::kMenuCellCount; ++cell) {
        const QImage image = art::menuCell(cell, 2.0);
        QCOMPARE(image.deviceIndependentSize().toSize(), QSize(10, 10));
        QVERIFY(image != art::menuCell((cell + 1) % art::kMenuCellCount, 2.0));
    }
}

// Pixels drawn in a column band of the 16x16 picture.
static int drawnIn(const QImage& image, int fromX, int toX) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x <= toX; ++x) n += qAlpha(image.pixel(x, y)) > 40;
    return n;
}

void ArtworkTest::trayIconsShowTheirArcs() {
    // Outer arcs in columns 0 to 2 (and 13 to 15), inner arcs in 3 to 4 (and 11 to 12).
    const bool outer[] = {true, true, true, false, false, false, false};
    const bool inner[] = {true, true, true, false, true, false, true};
    for (int i = 0; i < art::kTrayIconCount; ++i) {
        const QImage image = art::trayIconImage(i, 16);
        QCOMPARE(drawnIn(image, 0, 1) > 0, outer[i]);
        QCOMPARE(drawnIn(image, 14, 15) > 0, outer[i]);
        QCOMPARE(drawnIn(image, 3, 3) > 0, inner[i]);
        QCOMPARE(drawnIn(image, 12, 12) > 0, inner[i]);
        QVERIFY(drawnIn(image, 6, 9) > 0);  // the square
        QVERIFY(!art::trayIcon(i).isNull());
    }
    // Dark red, grey and bright red are told apart by the square's colour.
    const QColor dark = art::trayIconImage(0, 16).pixelColor(8, 9);
    const QColor grey = art::trayIconImage(1, 16).pixelColor(8, 9);
    const QColor bright = art::trayIconImage(2, 16).pixelColor(8, 9);
    QVERIFY(bright.red() > dark.red() + 60);
    QVERIFY(grey.red() == grey.green() && grey.green() == grey.blue());
    QCOMPARE(art::trayIconImage(3, 16).pixelColor(8, 9), dark);
    QCOMPARE(art::trayIconImage(5, 16).pixelColor(8, 9), bright);
    QVERIFY(art::trayIcon(7).isNull());
}

QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
