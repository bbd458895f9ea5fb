// The media player interfaces as players see them, on a session bus of the test's own: what
// they are told when the receiver changes, whoever changed it.
#include "app/desktop/mpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include "core/receiver/receiver.h"
#include "core/receiver/receiver_player.h"
#include "form_rig.h"

using namespace kelvari;

namespace {

// The player interface's PropertiesChanged, as a player on the bus receives them.
class PlayerChanges : public QObject {
    Q_OBJECT
  public:
    QList<QVariantMap> changes;
    // The value of `name` in the last change that had it.
    QVariant last(const QString& name) const {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            if (it->contains(name)) return it->value(name);
        return {};
    }
  public slots:
    void seen(const QDBusMessage& message) {
        if (message.arguments().value(0).toString() ==
            QStringLiteral("org.mpris.MediaPlayer2.Player"))
            changes << qdbus_cast<QVariantMap>(message.arguments().value(1));
    }
};

}  // namespace

class MprisTest : public QObject {
    Q_OBJECT
  private slots:
    // Before anything in the process reaches for the session bus: it is this one.
    void initTestCase() {
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        QVERIFY2(bus_.waitForStarted(10000), qPrintable(bus_.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 10000);
        address_ = QString::fromLocal8Bit(bus_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase() {
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

    // Next and Previous go with the last station deleted and come back with the first saved.
    void nextAndPreviousFollowTheStationsStored() {
        FormRig rig;
        rig.putStation(2, "Two", 98500000, 1);
        rig.start();
        ReceiverPlayer player(*rig.receiver);
        MprisService mpris(player);
        rig.receiver->addChangeListener([&mpris] { mpris.announceChanges(); });
        QVERIFY(mpris.publish());

        QDBusConnection players =
            QDBusConnection::connectToBus(address_, QStringLiteral("players"));
        PlayerChanges seen;
        QVERIFY(players.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &seen,
                                SLOT(seen(QDBusMessage))));
        const auto throughTheEditor = [&](QPushButton* button) {
            rig.form->editor()->slotArrows()->setPosition(2);
            rig.form->editor()->nameBox()->setText("Two");
            button->click();
        };
        for (const bool stored : {false, true}) {
            const char* what = stored ? "saved" : "deleted";
            seen.changes.clear();
            throughTheEditor(stored ? rig.form->editor()->saveButton()
                                    : rig.form->editor()->deleteButton());
            QTRY_VERIFY2(seen.last(QStringLiteral("CanGoPrevious")).isValid(), what);
            QVERIFY2(seen.last(QStringLiteral("CanGoPrevious")).toBool() == stored, what);
            QVERIFY2(seen.last(QStringLiteral("CanGoNext")).toBool() == stored, what);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("players"));
    }

  private:
    QProcess bus_;
    QString address_;
};

QTEST_MAIN(MprisTest)
#include "mpris_test.moc"
