// The menu handed to bus hosts follows the drawn one: its items, marks and pictures, one update
// per change, and a host's click runs the item only after the call has returned.
#include "app/tray/tray_dbus_menu.h"

#include <QSignalSpy>
#include <QTest>

#include "app/tray/menu_item.h"
#include "app/tray/tray_menu.h"

using kelvari::TrayDbusMenu;

class TrayDbusMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void labelsKeepTheCaption_data();
    void labelsKeepTheCaption();
    void followsTheDrawnMenu();
    void hostClicksRunTheItemAfterTheCall();
};

void TrayDbusMenuTest::labelsKeepTheCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addRow("mnemonic") << "&Mute"
                              << "_Mute";
    QTest::addRow("inner mnemonic") << "P&roperties..."
                                    << "P_roperties...";
    QTest::addRow("doubled ampersand") << "Rock && Roll"
                                       << "Rock & Roll";
    QTest::addRow("underscore") << "Jazz_FM"
                                << "Jazz__FM";
    QTest::addRow("trailing ampersand") << "AM&"
                                        << "AM";
    QTest::addRow("plain") << "Radio <One>"
                           << "Radio <One>";
}

void TrayDbusMenuTest::labelsKeepTheCaption() {
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QCOMPARE(kelvari::dbusMenuLabel(caption), label);
}

void TrayDbusMenuTest::followsTheDrawnMenu() {
    kelvari::TrayMenu drawn;
    QList<QAction*> stations;
    for (int i = 1; i <= 3; ++i) {
        QAction* s = drawn.addAction(QStringLiteral("Station %1").arg(i));
        kelvari::setMenuTag(s, kelvari::TagNone);
        s->setVisible(i != 2);
        stations.append(s);
    }
    drawn.addSeparator();
    QAction* mute = drawn.addAction("&Mute");
    kelvari::setMenuTag(mute, kelvari::TagMute);
    QAction* exitItem = drawn.addAction("E&xit");
    kelvari::setMenuTag(exitItem, kelvari::TagExit);

    TrayDbusMenu menu(drawn.actions());
    QSignalSpy updates(&menu, &TrayDbusMenu::ItemsPropertiesUpdated);
    QSignalSpy layouts(&menu, &TrayDbusMenu::LayoutUpdated);
    auto labels = [&] {
        QStringList l;
        for (const auto& item : menu.layout(0, -1, {}).children)
            l << item.properties.value("label", item.properties.value("type")).toString();
        return l;
    };
    QCOMPARE(labels(), QStringList({"Station 1", "Station 3", "separator", "_Mute", "E_xit"}));
    // No pictures: hosts draw them small and shift the labels beside them.
    for (QAction* item : drawn.actions())
        QVERIFY(!menu.itemProperties(menu.idOf(item)).contains("icon-data"));

    // The mark: one update, for Mute alone, with only what changed.
    kelvari::setMenuChecked(mute, true);
    QTRY_COMPARE(updates.count(), 1);
    auto updated = updates.takeFirst().at(0).value<QList<kelvari::DBusMenuItem>>();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated[0].id, menu.idOf(mute));
    QCOMPARE(updated[0].properties, QVariantMap({{"toggle-state", 1}}));

    // The current station: its mark, the only one.
    kelvari::setMenuTag(stations[2], kelvari::TagCurrentStation);
    QTRY_COMPARE(updates.count(), 1);
    updated = updates.takeFirst().at(0).value<QList<kelvari::DBusMenuItem>>();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated[0].properties.value("toggle-state").toInt(), 1);
    QVERIFY(!updated[0].properties.contains("icon-data"));

    // Many captions at once (the station list redone): one update for all of them.
    for (QAction* s : stations) s->setText(s->text() + " FM");
    QTRY_COMPARE(updates.count(), 1);
    QTest::qWait(20);
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.takeFirst().at(0).value<QList<kelvari::DBusMenuItem>>().size(), 2);
    QCOMPARE(layouts.count(), 0);

    // A station shown or hidden changes the items: a new layout revision.
    const uint revision = menu.revision();
    stations[1]->setVisible(true);
    QTRY_COMPARE(layouts.count(), 1);
    QCOMPARE(layouts.at(0).at(0).toUInt(), revision + 1);
    QCOMPARE(labels(), QStringList({"Station 1 FM", "Station 2 FM", "Station 3 FM", "separator",
                                    "_Mute", "E_xit"}));
    // The ids stay with their items.
    QCOMPARE(menu.actionOf(menu.idOf(mute)), mute);
}

void TrayDbusMenuTest::hostClicksRunTheItemAfterTheCall() {
    kelvari::TrayMenu drawn;
    QAction* mute = drawn.addAction("&Mute");
    QAction* off = drawn.addAction("Off");
    off->setEnabled(false);
    TrayDbusMenu menu(drawn.actions());
    QSignalSpy muted(mute, &QAction::triggered);
    QSignalSpy offs(off, &QAction::triggered);

    QVERIFY(menu.handleEvent(menu.idOf(mute), "clicked"));
    QCOMPARE(muted.count(), 0);  // not while the host waits for its answer
    QTRY_COMPARE(muted.count(), 1);
    QVERIFY(menu.handleEvent(menu.idOf(mute), "hovered"));
    QVERIFY(menu.handleEvent(menu.idOf(off), "clicked"));
    QVERIFY(!menu.handleEvent(999, "clicked"));
    QTest::qWait(20);
    QCOMPARE(muted.count(), 1);
    QCOMPARE(offs.count(), 0);
}

QTEST_MAIN(TrayDbusMenuTest)
#include "tray_dbus_menu_test.moc"
