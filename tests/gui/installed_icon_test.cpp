// The icon installed for menus and launchers is drawn from data/icons/kelvari.svg; it must stay
// the picture the program itself draws for the tray.
#include <QImage>
#include <QTest>

#include "app/widgets/artwork.h"

#ifndef KELVARI_ICON_DIR
#error "KELVARI_ICON_DIR names the folder with the rendered icon sizes"
#endif

class InstalledIconTest : public QObject {
    Q_OBJECT
  private slots:
    void matchesTheProgramsPicture_data();
    void matchesTheProgramsPicture();
};

void InstalledIconTest::matchesTheProgramsPicture_data() {
    QTest::addColumn<int>("pixels");
    for (int px : {16, 22, 24, 32, 48, 64, 128, 256}) QTest::addRow("%d", px) << px;
}

// Two renderers never agree on every edge pixel, so each channel may be off a little; a changed
// colour, a missing arc or a moved square is off by far more, over many pixels. Compared
// premultiplied: the colour of a pixel that is all but transparent does not show.
void InstalledIconTest::matchesTheProgramsPicture() {
    QFETCH(int, pixels);
    const QString path = QStringLiteral(KELVARI_ICON_DIR "/%1x%1/kelvari.png").arg(pixels);
    QImage installed(path);
    QVERIFY2(!installed.isNull(), qPrintable(path + " cannot be read"));
    installed = installed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = kelvari::artwork::applicationIconImage(pixels).convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(installed.size(), drawn.size());

    int off = 0;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const QRgb a = installed.pixel(x, y), b = drawn.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > 64) ++off;
        }
    }
    // At most 1% of the pixels, all on edges.
    QVERIFY2(off * 100 <= pixels * pixels,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(off).arg(pixels * pixels)));
}

QTEST_MAIN(InstalledIconTest)
#include "installed_icon_test.moc"
