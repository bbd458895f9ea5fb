#include "app/tray/status_icon.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include "app/tray/status_notifier_item.h"
#include "app/tray/tray_fallback.h"

using kelvari::StatusIcon;

class StatusIconTest : public QObject {
    Q_OBJECT
  private slots:
    void passesOnlyChanges();
    void clicksToggleOncePerDoubleClick();
    void rightButtonRequestsTheMenu();
    void hintIsPlainText();
    void withoutATrayTheWindowStandsIn();
    void wheelNotchesAsEachKindOfHostCountsThem();
    void sharedIndexKeepsTheSystemsFolders_data();
    void sharedIndexKeepsTheSystemsFolders();
};

// What the host sends per call, and the notches that come of it (positive: away from the user).
void StatusIconTest::wheelNotchesAsEachKindOfHostCountsThem() {
    const struct {
        const char* host;
        QList<int> deltas;
        QList<int> notches;
    } cases[] = {
        {"GTK: one a notch, negative away", {-1, -1, 1}, {1, 1, -1}},
        {"GTK, fast: a few at once", {-3}, {1}},
        {"KDE: 120ths, positive away", {120, 240, -120}, {1, 2, -1}},
        {"a touchpad after a whole notch: small steps add up", {120, 60, 30, 30}, {1, 1}},
        {"turning back drops what was left the other way", {120, 90, -60, -60}, {1, -1}},
        {"nothing", {0}, {}},
    };
    for (const auto& c : cases) {
        StatusIcon icon;
        QSignalSpy turned(&icon, &StatusIcon::wheelTurned);
        for (int delta : c.deltas) icon.handleWheel(delta);
        QList<int> got;
        for (const QList<QVariant>& args : turned) got << args.at(0).toInt();
        QVERIFY2(got == c.notches, c.host);
    }
}

void StatusIconTest::passesOnlyChanges() {
    StatusIcon icon;
    QCOMPARE(icon.iconIndex(), 0);
    const int start = icon.changeCount();
    QCOMPARE(start, 1);  // the first picture
    // A 10 ms timer setting the same picture every tick costs the desktop nothing.
    for (int tick = 0; tick < 100; ++tick) icon.setIconIndex(tick < 50 ? 0 : 2);
    QCOMPARE(icon.changeCount(), start + 1);
    icon.setIconIndex(1);
    icon.setIconIndex(1);
    icon.setIconIndex(7);  // no such picture: ignored
    icon.setIconIndex(-1);
    QCOMPARE(icon.iconIndex(), 1);
    QCOMPARE(icon.changeCount(), start + 2);
}

void StatusIconTest::clicksToggleOncePerDoubleClick() {
    StatusIcon icon;
    qint64 now = 1000;
    icon.setClock([&] { return now; });
    QSignalSpy clicks(&icon, &StatusIcon::clicked);
    const int interval = QApplication::doubleClickInterval();

    // XEmbed: Trigger on the first press, DoubleClick on the second.
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += 100;
    icon.handleActivation(QSystemTrayIcon::DoubleClick);
    QCOMPARE(clicks.count(), 1);

    // StatusNotifierItem: two Triggers within the interval.
    now += 5000;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += interval - 1;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.count(), 2);

    // gtk-sni: an Activate for each press and one more for the double click itself.
    now += 5000;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += 100;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += 50;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.count(), 3);
    now += interval;  // the next click, well after the double click
    icon.handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.count(), 4);
    icon.handleActivation(QSystemTrayIcon::DoubleClick);  // back to a clean state

    // Two clicks further apart are two toggles.
    now += 5000;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += interval;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.count(), 6);

    // XEmbed's third press of a triple click is a click of its own: the double click has ended.
    now += 5000;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    now += 100;
    icon.handleActivation(QSystemTrayIcon::DoubleClick);
    now += 100;
    icon.handleActivation(QSystemTrayIcon::Trigger);
    QCOMPARE(clicks.count(), 8);

    icon.handleActivation(QSystemTrayIcon::MiddleClick);
    QCOMPARE(clicks.count(), 8);
}

void StatusIconTest::rightButtonRequestsTheMenu() {
    StatusIcon icon;
    QMenu menu;
    menu.addAction("E&xit");
    icon.setMenu(&menu);
    QSignalSpy requests(&icon, &StatusIcon::menuRequested);
    QSignalSpy clicks(&icon, &StatusIcon::clicked);
    icon.handleActivation(QSystemTrayIcon::Context);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(clicks.count(), 0);
    QTRY_VERIFY(menu.isVisible());
    menu.hide();
}

void StatusIconTest::hintIsPlainText() {
    StatusIcon icon;
    QCOMPARE(icon.hint(), QString("Kelvari"));
    const QString name = "<b>Rock</b> &  Roll";
    icon.setHint(name);
    QCOMPARE(icon.hint(), name);
    const QString shown = icon.desktopToolTip();
    QVERIFY(!shown.contains("<b>"));
    QVERIFY(Qt::mightBeRichText(shown));  // so the escapes are rendered, not shown
    // Rendered, it reads as typed: markup as text, runs of spaces kept.
    QTextDocument rendered;
    rendered.setHtml(shown);
    QCOMPARE(rendered.toPlainText().replace(QChar::Nbsp, ' '), name);
    // A bus host shows the title as typed: it gets the name itself.
    QCOMPARE(icon.busItem()->toolTip().title, name);

    // Qt's tooltip shows it with the hint's own line breaks only: a short hint with slashes and
    // dashes on one line (a rich-text label wraps it at a half or a quarter of its width),
    // markup shown as typed, and each line of the hint on a line of its own.
    const struct {
        QString hint;
        int lines;
    } cases[] = {
        {"/dev/radio0: No such device (the receiver was unplugged)", 1},
        {"100.3 MHz - KELVARI1", 1},
        {"Jazz - JAZZ FM\nSleep: 12 minutes left", 2},
        {"<b>Rock</b> & Roll - 100.3 MHz/KELVARI1\nSleep: 1 minute left", 2},
    };
    for (const auto& c : cases) {
        icon.setHint(c.hint);
        if (!Qt::mightBeRichText(c.hint)) QCOMPARE(icon.desktopToolTip(), c.hint);
        QToolTip::showText(QPoint(100, 100), icon.desktopToolTip());
        QLabel* tip = nullptr;
        auto shownTip = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible()) tip = qobject_cast<QLabel*>(w);
            return tip != nullptr;
        };
        QTRY_VERIFY(shownTip());
        QVERIFY2(tip, qPrintable(c.hint));
        const int lineHeight = tip->fontMetrics().lineSpacing();
        const int shownLines = (tip->contentsRect().height() + lineHeight / 2) / lineHeight;
        QVERIFY2(shownLines == c.lines,
                 qPrintable(QStringLiteral("%1: %2 lines").arg(c.hint).arg(shownLines)));
        QToolTip::hideText();
    }

    // No hint, no tooltip: not even an empty paragraph, which pops up an empty box.
    icon.setHint(QString());
    QCOMPARE(icon.desktopToolTip(), QString());
    QCOMPARE(icon.busItem()->toolTip().title, QString());
}

void StatusIconTest::withoutATrayTheWindowStandsIn() {
    StatusIcon icon;
    bool available = false;
    icon.setAvailabilityProbe([&] { return available; });
    icon.setPollInterval(10);
    QWidget window;
    QMenu menu;
    menu.addAction("P&roperties...");
    kelvari::TrayFallback fallback(&icon, &window, [&] { return &menu; });
    QSignalSpy changes(&icon, &StatusIcon::trayAvailabilityChanged);

    icon.show();
    QVERIFY(!icon.isTrayAvailable());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
    QVERIFY(fallback.isActive());
    QVERIFY(window.isVisible());
    QCOMPARE(window.contextMenuPolicy(), Qt::CustomContextMenu);

    // The menu's commands are on the window's right button.
    emit window.customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(menu.isVisible());
    menu.hide();

    // Hiding the window (the close picture) does not leave the program invisible.
    window.hide();
    QTRY_VERIFY(window.isVisible());

    // A notification area appears: the icon moves there and the window hides.
    available = true;
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), true);
    QVERIFY(icon.isTrayAvailable());
    QVERIFY(!fallback.isActive());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.contextMenuPolicy(), Qt::DefaultContextMenu);
    // No more polling once it exists.
    available = false;
    QTest::qWait(40);
    QCOMPARE(changes.count(), 2);
}

void StatusIconTest::sharedIndexKeepsTheSystemsFolders_data() {
    QTest::addColumn<QString>("base");
    QTest::addRow("none") << QString();
    QTest::addRow("the system's, two of ours listed") << QString(
        "[Icon Theme]\nName=Hicolor\nComment=Fallback\n"
        "Directories=16x16/apps,22x22/apps,scalable/apps,symbolic/apps\n\n"
        "[16x16/apps]\nSize=16\nType=Threshold\n\n[scalable/apps]\nSize=128\n"
        "Type=Scalable\n");
    QTest::addRow("no Directories") << QString("[Icon Theme]\nName=Hicolor\n");
}

// The user's hicolor index lists every folder the base did, with its sections as they were,
// and ours; written twice it is the same.
void StatusIconTest::sharedIndexKeepsTheSystemsFolders() {
    QFETCH(QString, base);
    const QString index = kelvari::sharedThemeIndex(base);
    QCOMPARE(kelvari::sharedThemeIndex(index), index);
    const auto directories = [](const QString& text) {
        for (const QString& line : text.split('\n'))
            if (line.startsWith("Directories=")) return line.mid(12).split(',', Qt::SkipEmptyParts);
        return QStringList();
    };
    const QStringList listed = directories(index);
    for (const QString& d : directories(base)) QVERIFY2(listed.contains(d), qPrintable(d));
    for (int px : {16, 22, 24, 32, 48, 64}) {
        const QString ours = QString("%1x%1/apps").arg(px);
        QCOMPARE(listed.count(ours), 1);
        QCOMPARE(index.count("[" + ours + "]"), 1);
    }
    for (const QString& line : base.split('\n'))
        if (!line.startsWith("Directories=")) QVERIFY2(index.contains(line), qPrintable(line));
    QVERIFY(index.startsWith("[Icon Theme]\n"));
}

QTEST_MAIN(StatusIconTest)
#include "status_icon_test.moc"
