#include "app/tray/tray_menu.h"

#include <QAction>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>

using kelvari::TrayMenu;

namespace {

// Exposes the menu's style option for an item.
class ProbeMenu : public TrayMenu {
  public:
    QStyleOptionMenuItem option(QAction* action) const {
        QStyleOptionMenuItem opt;
        initStyleOption(&opt, action);
        return opt;
    }
};

struct Menu {
    ProbeMenu menu;
    QAction* station;
    QAction* current;
    QAction* mute;
    QAction* properties;
    QAction* exit;
    Menu() {
        station = menu.addAction("5. Radio One");
        current = menu.addAction("17. Jazz");
        kelvari::setMenuTag(current, kelvari::TagCurrentStation);
        menu.addSeparator();
        mute = menu.addAction("&Mute");
        kelvari::setMenuTag(mute, kelvari::TagMute);
        properties = menu.addAction("P&roperties...");
        kelvari::setMenuTag(properties, kelvari::TagProperties);
        menu.setDefaultAction(properties);
        menu.addSeparator();
        exit = menu.addAction("E&xit");
        kelvari::setMenuTag(exit, kelvari::TagExit);
    }
};

bool isWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }

}  // namespace

class TrayMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void itemParamsByTag();
    void everyItemOnePixelTaller();
    void marginStrip();
    void checkedItemDrawnPressed();
    void ampersandsInCaptionsFit();
};

void TrayMenuTest::itemParamsByTag() {
    Menu m;
    const QList<QPair<int, int>> tagToCell = {{0, -1}, {1, 0},  {2, 2},  {3, 3},
                                              {10, 1}, {4, -1}, {11, -1}};
    QAction item("x");
    for (const auto& [tag, cell] : tagToCell) {
        kelvari::setMenuTag(&item, tag);
        const TrayMenu::ItemLook look = m.menu.itemLook(&item);
        QCOMPARE(look.cell, cell);
        QVERIFY(look.font.family() == "MS Sans Serif" || look.font.family() == "Liberation Sans");
        QFontMetrics metrics(look.font);
        QVERIFY(metrics.ascent() + metrics.descent() <= 13);
        QVERIFY(metrics.ascent() + metrics.descent() >= 11);
    }
}

void TrayMenuTest::everyItemOnePixelTaller() {
    Menu m;
    m.menu.ensurePolished();
    m.menu.resize(m.menu.sizeHint());
    auto* proxy = qobject_cast<QProxyStyle*>(m.menu.style());
    QVERIFY(proxy);
    int separators = 0;
    for (QAction* action : m.menu.actions()) {
        const QStyleOptionMenuItem opt = m.menu.option(action);
        const QSize contents(50, opt.fontMetrics.height());
        const int base = proxy->baseStyle()
                             ->sizeFromContents(QStyle::CT_MenuItem, &opt, contents, &m.menu)
                             .height();
        QCOMPARE(m.menu.actionGeometry(action).height(), base + 1);
        separators += action->isSeparator();
    }
    QCOMPARE(separators, 2);
    // Items start right of the strip.
    QVERIFY(m.menu.actionGeometry(m.station).left() >= m.menu.marginRect().right() + 1);
}

void TrayMenuTest::marginStrip() {
    Menu m;
    const QImage image = m.menu.renderToImage();
    const QRect strip = m.menu.marginRect();
    QCOMPARE(strip.width(), 20);
    QCOMPARE(strip.height(), image.height() - 2 * strip.top());
    // The gradient: 0xA47308 read blue-green-red (8, 115, 164) at the top, grey 128 at the
    // bottom, sampled at the strip's right edge where the lettering is not.
    const QColor top = image.pixelColor(strip.right(), strip.top());
    const QColor bottom = image.pixelColor(strip.right(), strip.bottom());
    QVERIFY2(
        qAbs(top.red() - 8) <= 3 && qAbs(top.green() - 115) <= 3 && qAbs(top.blue() - 164) <= 3,
        qPrintable(top.name()));
    QVERIFY2(qAbs(bottom.red() - 128) <= 3 && qAbs(bottom.green() - 128) <= 3 &&
                 qAbs(bottom.blue() - 128) <= 3,
             qPrintable(bottom.name()));

    // White lettering inside the strip, reading upwards from five pixels above its bottom.
    QRect white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isWhite(image.pixel(x, y)) && strip.contains(x, y)) white |= QRect(x, y, 1, 1);
    QVERIFY(!white.isEmpty());
    QVERIFY2(white.bottom() <= strip.top() + strip.height() - 5,
             qPrintable(QString::number(white.bottom())));
    QVERIFY(white.bottom() >= strip.top() + strip.height() - 10);
    QVERIFY(white.left() >= strip.left() + 1);
    QVERIFY(white.height() > 3 * white.width());  // upright text would be wide, not tall
    QVERIFY(white.width() >= 8);
}

void TrayMenuTest::checkedItemDrawnPressed() {
    Menu m;
    const QImage plain = m.menu.renderToImage();
    kelvari::setMenuChecked(m.mute, true);
    QVERIFY(kelvari::menuChecked(m.mute));
    QVERIFY(!m.mute->isCheckable());
    const QImage pressed = m.menu.renderToImage();
    const QRect item = m.menu.actionGeometry(m.mute);
    // Only the picture's box changes: a sunken frame, dark on its top-left edge.
    const QRect box(item.left() + 2, item.top() + (item.height() - TrayMenu::kPictureBox) / 2,
                    TrayMenu::kPictureBox, TrayMenu::kPictureBox);
    QVERIFY(plain.copy(box) != pressed.copy(box));
    QCOMPARE(plain.copy(item.adjusted(box.width() + 4, 0, 0, 0)),
             pressed.copy(item.adjusted(box.width() + 4, 0, 0, 0)));
    const QColor edge = pressed.pixelColor(box.left() + 3, box.top());
    QVERIFY2(edge.lightness() < m.menu.palette().color(QPalette::Window).lightness(),
             qPrintable(edge.name()));
    // The other items are unchanged.
    const QRect exit = m.menu.actionGeometry(m.exit);
    QCOMPARE(plain.copy(exit), pressed.copy(exit));
}

void TrayMenuTest::ampersandsInCaptionsFit() {
    // A caption's "&&" shows one ampersand: the item is that much wider than for a lone "&",
    // which only marks the next letter, so a name with ampersands is not cut off at the right.
    const QString name = "Rhythm and Blues Station ";
    for (int count : {1, 3}) {
        TrayMenu doubled;
        TrayMenu single;
        QAction* shown = doubled.addAction(name + QString("A&&B").repeated(count));
        QAction* marked = single.addAction(name + QString("A&B").repeated(count));
        doubled.ensurePolished();
        single.ensurePolished();
        const int amp = QFontMetrics(doubled.font()).horizontalAdvance('&');
        // Kerning and rounding may take a pixel per ampersand.
        const int wider =
            doubled.actionGeometry(shown).width() - single.actionGeometry(marked).width();
        QVERIFY2(qAbs(wider - count * amp) <= count, qPrintable(QString::number(wider)));
    }
}

QTEST_MAIN(TrayMenuTest)
#include "tray_menu_test.moc"
