// The window under a real window manager (Debian's openbox) on a throwaway display, while
// another program's window is the active one: the close picture's "Close" hint shows when the
// pointer rests on it, and nowhere else on the window.
#include <QPoint>
#include <QRect>
#include <QTest>

#include "desktop_session.h"

using kelvari::desktop::DesktopSession;

namespace {

constexpr const char* kWindowTitle = "Kelvari 3.1";
constexpr const char* kOtherTitle = "Another program";
// The other program's window, clear of ours (which the screen's middle holds).
const QRect kOtherPlace(10, 10, 160, 80);
// Where the pointer waits before it moves onto the window.
const QPoint kParked(790, 590);

QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// The shown window's place on the screen, from xdotool's geometry; empty if it is not shown.
QRect windowPlace(DesktopSession& d) {
    const QStringList ids =
        lines(d.xdotool({"search", "--onlyvisible", "--name",
                         QStringLiteral("^%1$").arg(QString::fromLatin1(kWindowTitle))}));
    if (ids.size() != 1) return {};
    QHash<QString, int> v;
    for (const QString& line : lines(d.xdotool({"getwindowgeometry", "--shell", ids.front()}))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) v.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
}

// The active window's title, and whether it is one of the program's windows.
QString activeTitle(DesktopSession& d) {
    return d.xdotool({"getactivewindow", "getwindowname"}).trimmed();
}
bool programActive(DesktopSession& d) {
    const QString active = d.xdotool({"getactivewindow"}).trimmed();
    return !active.isEmpty() &&
           lines(d.xdotool({"search", "--name",
                            QStringLiteral("^%1$").arg(QString::fromLatin1(kWindowTitle))}))
               .contains(active);
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
  private slots:
    void closeHintWhileAnotherWindowIsActive_data();
    void closeHintWhileAnotherWindowIsActive();
};

void WindowManagerTest::closeHintWhileAnotherWindowIsActive_data() {
    QTest::addColumn<QPoint>("pointer");  // in the window
    QTest::addColumn<bool>("hint");
    QTest::addRow("close picture") << QPoint(343, 117) << true;
    QTest::addRow("empty panel") << QPoint(300, 300) << false;
}

// The window opens at start and another program's window opens after it and takes the focus.
// Resting the pointer on the close picture shows its hint below the pointer; resting it on the
// panel shows nothing there. The other window stays the active one throughout.
void WindowManagerTest::closeHintWhileAnotherWindowIsActive() {
    QFETCH(QPoint, pointer);
    QFETCH(bool, hint);
    DesktopSession d;
    QVERIFY2(d.ready(), qPrintable(d.problem()));
    QVERIFY2(d.startWindowManager(), qPrintable(d.problem()));
    d.writeSettings({{1, "Radio One", 91200000}}, 1);
    d.setEnvironment(QStringLiteral("KELVARI_SHOW_WINDOW"), QStringLiteral("1"));
    d.startKelvari();
    QRect window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = windowPlace(d)).isEmpty(), 15000);
    QCOMPARE(window.size(), QSize(355, 388));

    // ImageMagick's viewer as the other program.
    d.launch(
        QStringLiteral("display"),
        {"-title", kOtherTitle, "-size",
         QStringLiteral("%1x%2").arg(kOtherPlace.width()).arg(kOtherPlace.height()), "-geometry",
         QStringLiteral("+%1+%2").arg(kOtherPlace.x()).arg(kOtherPlace.y()), "xc:lightyellow"});
    QTRY_COMPARE_WITH_TIMEOUT(activeTitle(d), QString::fromLatin1(kOtherTitle), 10000);
    QVERIFY(!programActive(d));
    QCOMPARE(windowPlace(d), window);  // the other window left ours where it was

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    d.xdotool({"mousemove", QString::number(kParked.x()), QString::number(kParked.y())});
    QTest::qWait(300);
    const QImage before = d.screenshot("wm-before-hover-" + tag);
    const QPoint at = window.topLeft() + pointer;
    d.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    // Qt shows a hint some 700 ms after the pointer rests.
    QTest::qWait(2000);
    const QImage after = d.screenshot("wm-hover-" + tag);
    QVERIFY(!before.isNull() && !after.isNull());
    // Where a hint shows: from just left of the pointer to well below and right of it.
    const QRect near = QRect(at.x() - 40, at.y() - 10, 200, 80).intersected(after.rect());
    const int changed = kelvari::desktop::changedPixels(before, after, near);
    if (hint)
        QVERIFY2(changed > 200, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    else
        QCOMPARE(changed, 0);
    // The hover did not make the window active, so the check above was made without focus.
    QCOMPARE(activeTitle(d), QString::fromLatin1(kOtherTitle));
    QVERIFY(!programActive(d));
}

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
