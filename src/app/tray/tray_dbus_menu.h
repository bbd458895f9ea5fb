#pragma once
// The tray menu as StatusNotifierItem hosts read it: com.canonical.dbusmenu on the session bus.
// The host draws it, so it carries what the drawn menu shows: the same items in the same order,
// the current station and Mute's mark, each item's picture. It follows the items themselves
// (the drawn menu need not exist): a caption, a visibility, a Tag or a mark changed reaches
// the host in one update.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class QAction;

namespace kelvari {

// One item and the items under it: (ia{sv}av).
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};
// An item's properties: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
// The names of an item's properties that went back to their defaults: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
// One event of EventGroup: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayout& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayout& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event);

// Registers the types above with Qt D-Bus; safe to call more than once.
void registerDBusMenuTypes();

// A caption as the protocol writes it: '_' marks the mnemonic, "&&" is a plain '&'.
QString dbusMenuLabel(const QString& caption);

class TrayDbusMenu : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kPath = "/MenuBar";

    // Mirrors `items`, in this order (not owned; an item that goes is dropped).
    explicit TrayDbusMenu(const QList<QAction*>& items, QObject* parent = nullptr);
    ~TrayDbusMenu() override;

    // Puts the menu on `bus` at kPath; false when the path is taken or the bus is not there.
    bool exportOn(QDBusConnection bus);
    void unexport();

    // What the host is given. Ids are fixed per item for the life of the menu; 0 is the root.
    uint revision() const { return revision_; }
    DBusMenuLayout layout(int parentId, int depth, const QStringList& names) const;
    QVariantMap itemProperties(int id) const;
    int idOf(const QAction* action) const { return ids_.value(action, -1); }
    QAction* actionOf(int id) const;

    // A host's event: "clicked" triggers the item once the D-Bus call has returned.
    bool handleEvent(int id, const QString& eventId);

    // Applies the changes made to the menu now instead of at the next turn of the event loop.
    void flush();

  signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<kelvari::DBusMenuItem>& updated,
                                const QList<kelvari::DBusMenuItemKeys>& removed);
    void ItemActivationRequested(int id, uint timestamp);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void scheduleUpdate();
    void watch(QAction* action);
    QVariantMap propertiesOf(const QAction* action) const;
    // The shown items in order, with their properties.
    QVector<DBusMenuItem> snapshot() const;
    // A submenu item's shown choices.
    QVector<DBusMenuItem> submenuSnapshot(const QAction* item) const;

    QList<QAction*> items_;
    QDBusConnection bus_{QString()};
    bool exported_ = false;
    QHash<const QAction*, int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
    QVector<DBusMenuItem> shown_;
    QHash<int, QVector<DBusMenuItem>> submenus_;  // by the submenu item's id
    bool updatePending_ = false;
};

}  // namespace kelvari

Q_DECLARE_METATYPE(kelvari::DBusMenuLayout)
Q_DECLARE_METATYPE(kelvari::DBusMenuItem)
Q_DECLARE_METATYPE(kelvari::DBusMenuItemKeys)
Q_DECLARE_METATYPE(kelvari::DBusMenuEvent)
