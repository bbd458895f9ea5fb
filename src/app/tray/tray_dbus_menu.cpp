/*
 * Offers a list of QActions to a tray host as a com.canonical.dbusmenu object, so the host can
 * draw the menu in its own style. Actions get numeric ids, and snapshots of their properties are
 * kept as the state the host was last told of. A changed action schedules a flush, which compares
 * fresh snapshots with the kept ones and emits the signals that the adaptor relays to the bus.
 * Host calls enter through the adaptor, which flushes before it reads; clicks come back by id and
 * trigger the action from the event loop.
 */
#include "app/tray/tray_dbus_menu.h"

#include <QAction>
#include <QBuffer>
#include <QDBusAbstractAdaptor>
#include <QDBusMetaType>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include "app/tray/menu_item.h"
#include "app/tray/tray_menu.h"
#include "app/widgets/artwork.h"

namespace kelvari {

// Written as (ia{sv}av). A D-Bus signature cannot refer to itself, so each child travels inside a
// variant, and writing that variant comes back to this operator for the child's own children.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayout& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayout& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // The target may be reused; without this, children read earlier would stay in front of the new
    // ones.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        const QVariant value = child.variant();
        DBusMenuLayout childItem;
        // A structure inside a variant read off the bus is still an undecoded QDBusArgument and is
        // read by this same operator. A variant filled in this process holds the DBusMenuLayout
        // itself.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> childItem;
        else
            childItem = value.value<DBusMenuLayout>();
        item.children.append(childItem);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

// Members are read in the order they are written above; the two operators of a type have to change
// together, and with them the signature hosts expect.
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg << keys.id << keys.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& keys) {
    arg.beginStructure();
    arg >> keys.id >> keys.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

void registerDBusMenuTypes() {
    // Initialising the local static does the work once, however many menus are made.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    (void)registered;
}

// Turns Qt's '&' mnemonics into the '_' ones of dbusmenu. "E&xit" becomes "E_xit", and "R&&B_1"
// becomes "R&B__1": the doubled '&' is a typed one, and a typed '_' must be doubled or the host
// would take it for a mnemonic.
QString dbusMenuLabel(const QString& caption) {
    QString label;
    label.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else if (c == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                label += QLatin1Char('&');
                // Steps over the second '&', which would otherwise be read as the start of a
                // mnemonic.
                ++i;
            } else if (i + 1 < caption.size()) {
                // Reached only with a character following; a lone '&' at the end of the caption is
                // dropped, as it has no letter to mark.
                label += QLatin1Char('_');
            }
        } else {
            label += c;
        }
    }
    return label;
}

namespace {

// Keeps the named properties. An empty list of names means all of them, and a name the item lacks
// is left out without an error.
QVariantMap filtered(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap kept;
    for (const QString& name : names)
        if (auto it = properties.find(name); it != properties.end()) kept.insert(name, *it);
    return kept;
}

// The root stands for no action, so its one property is given here: it tells the host that it has
// children.
QVariantMap rootProperties() {
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

// The bus face of TrayDbusMenu. It keeps no menu state of its own, so replies always come from the
// menu's snapshots and actions.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    explicit DBusMenuAdaptor(TrayDbusMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        // Signals the menu emits with the same signature as those declared below are passed on to
        // the bus; a signature changed on one side alone would silently stop that.
        setAutoRelaySignals(true);
    }

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   kelvari::DBusMenuLayout& layout) {
        // A change may still be waiting for its scheduled update. Flushing first makes the layout
        // and the revision returned with it belong together.
        menu_->flush();
        layout = menu_->layout(parentId, recursionDepth, propertyNames);
        return menu_->revision();
    }

    QList<kelvari::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                    const QStringList& propertyNames) {
        menu_->flush();
        QList<DBusMenuItem> items;
        QList<int> wanted = ids;
        if (wanted.isEmpty()) {
            // No ids: every item the host can see.
            const DBusMenuLayout all = menu_->layout(0, 1, {});
            for (const DBusMenuLayout& child : all.children) wanted.append(child.id);
        }
        for (int id : wanted) {
            // Ids without an action are left out of the reply. 0 is let through because the root
            // has properties but no action.
            if (id != 0 && !menu_->actionOf(id)) continue;
            items.append({id, filtered(menu_->itemProperties(id), propertyNames)});
        }
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        menu_->flush();
        // A D-Bus variant cannot be empty, so an unknown id or name is answered with an empty
        // string.
        return QDBusVariant(menu_->itemProperties(id).value(name, QString()));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        menu_->handleEvent(id, eventId);
    }

    // Handles every event even when some ids are unknown, and returns those ids; the single Event
    // has no reply to report them in.
    QList<int> EventGroup(const QList<kelvari::DBusMenuEvent>& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events)
            if (!menu_->handleEvent(event.id, event.eventId)) unknown.append(event.id);
        return unknown;
    }

    // The menu is always up to date: nothing to fetch before it opens.
    bool AboutToShow(int) { return false; }
    // The returned list is for menus that need reading again, and is empty for the reason above;
    // unknown ids go out through idErrors.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (int id : ids)
            if (id != 0 && !menu_->actionOf(id)) idErrors.append(id);
        return {};
    }

  signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<kelvari::DBusMenuItem>& updatedProps,
                                const QList<kelvari::DBusMenuItemKeys>& removedProps);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    TrayDbusMenu* menu_;
};

}  // namespace

// The order matters: the types must be known before anything is sent, and ids given before the
// snapshots that contain them. Submenu choices get their ids only here, so a submenu must be
// filled before this runs.
TrayDbusMenu::TrayDbusMenu(const QList<QAction*>& items, QObject* parent)
    : QObject(parent), items_(items) {
    registerDBusMenuTypes();
    new DBusMenuAdaptor(this);
    for (QAction* action : items_) {
        watch(action);
        // A submenu's choices (Sleep) get ids of their own.
        if (action->menu())
            for (QAction* choice : action->menu()->actions()) watch(choice);
    }
    // The starting point for the first flush, which would otherwise announce the whole menu as
    // new.
    shown_ = snapshot();
    for (const QAction* action : items_)
        if (action->menu()) submenus_[idOf(action)] = submenuSnapshot(action);
}

TrayDbusMenu::~TrayDbusMenu() { unexport(); }

// Can be called again to move to another connection. When it fails, the menu is left exported
// nowhere. ExportAdaptors publishes the adaptor's interface alone, not this object's own slots and
// signals.
bool TrayDbusMenu::exportOn(QDBusConnection bus) {
    unexport();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors))
        return false;
    bus_ = bus;
    exported_ = true;
    return true;
}

void TrayDbusMenu::unexport() {
    if (!exported_) return;
    bus_.unregisterObject(QString::fromLatin1(kPath));
    exported_ = false;
}

void TrayDbusMenu::watch(QAction* action) {
    if (ids_.contains(action)) return;
    // Ids count up and are not given out again, so a host holding the id of a destroyed action
    // finds nothing rather than a different item.
    ids_.insert(action, nextId_++);
    connect(action, &QAction::changed, this, &TrayDbusMenu::scheduleUpdate);
    // The Tag and the mark are dynamic properties: their change arrives as an event.
    action->installEventFilter(this);
    // By the time this signal comes the QAction part is already destroyed: the pointer serves only
    // as a key and must not be dereferenced.
    connect(action, &QObject::destroyed, this, [this, action] {
        ids_.remove(action);
        items_.removeAll(action);
        scheduleUpdate();
    });
}

QAction* TrayDbusMenu::actionOf(int id) const {
    for (auto it = ids_.begin(); it != ids_.end(); ++it)
        if (it.value() == id) return const_cast<QAction*>(it.key());
    return nullptr;
}

// Properties at their protocol default, such as enabled being true, are left out. The tests run
// from the special kinds to the plain ones, and the first three return early, so the tag decides
// only for items that are neither separators, submenus nor checkable.
QVariantMap TrayDbusMenu::propertiesOf(const QAction* action) const {
    QVariantMap p;
    if (action->isSeparator()) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return p;
    }
    p.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
    if (!action->isEnabled()) p.insert(QStringLiteral("enabled"), false);
    if (action->menu()) {
        p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return p;
    }
    // A submenu's choices: one of them chosen.
    if (action->isCheckable()) {
        p.insert(QStringLiteral("toggle-type"), QStringLiteral("radio"));
        p.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        return p;
    }

    // No pictures: a host draws our 10-pixel ones at about 8, beside its own marks, and shifts
    // the labels of the items that have one. The marks the drawn menu shows are the host's own:
    // Mute's and Record's pressed pictures as check marks, the current station as the chosen
    // one of the stations, its only mark.
    switch (menuTag(action)) {
        case TagMute:
        case TagRecord:
            p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            p.insert(QStringLiteral("toggle-state"), menuChecked(action) ? 1 : 0);
            break;
        case TagCurrentStation:
            p.insert(QStringLiteral("toggle-type"), QStringLiteral("radio"));
            p.insert(QStringLiteral("toggle-state"), 1);
            break;
        // The stations other than the current one. The Sleep item carries TagNone too, but has
        // returned above as a submenu.
        case TagNone:
            p.insert(QStringLiteral("toggle-type"), QStringLiteral("radio"));
            p.insert(QStringLiteral("toggle-state"), 0);
            break;
        default:
            // An unmarked command has no toggle keys at all; when its mark goes, flush reports
            // them as removed.
            if (menuChecked(action)) {
                p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                p.insert(QStringLiteral("toggle-state"), 1);
            }
            break;
    }
    return p;
}

// Hidden actions are left out instead of being sent as invisible, so showing or hiding one changes
// the list of ids and makes flush announce a new layout.
QVector<DBusMenuItem> TrayDbusMenu::snapshot() const {
    QVector<DBusMenuItem> items;
    for (const QAction* action : items_) {
        if (!action->isVisible()) continue;
        items.append({ids_.value(action), propertiesOf(action)});
    }
    return items;
}

QVariantMap TrayDbusMenu::itemProperties(int id) const {
    if (id == 0) return rootProperties();
    const QAction* action = actionOf(id);
    return action ? propertiesOf(action) : QVariantMap();
}

QVector<DBusMenuItem> TrayDbusMenu::submenuSnapshot(const QAction* item) const {
    QVector<DBusMenuItem> choices;
    if (!item->menu()) return choices;
    for (const QAction* choice : item->menu()->actions())
        if (choice->isVisible()) choices.append({ids_.value(choice), propertiesOf(choice)});
    return choices;
}

// Children come from the kept snapshots, not from the live actions, so they match the revision
// last announced. Depth 1 gives the items alone; 2 or more, or -1 for no limit, adds the submenu
// choices, the deepest level there is.
DBusMenuLayout TrayDbusMenu::layout(int parentId, int depth, const QStringList& names) const {
    DBusMenuLayout root;
    root.id = parentId;
    root.properties = filtered(itemProperties(parentId), names);
    // The root and a submenu's item have children; a depth of 0 asks for the item alone.
    if (depth == 0) return root;
    const auto choicesOf = [&](int id) {
        QList<DBusMenuLayout> out;
        for (const DBusMenuItem& choice : submenus_.value(id))
            out.append({choice.id, filtered(choice.properties, names), {}});
        return out;
    };
    if (parentId != 0) {
        root.children = choicesOf(parentId);
        return root;
    }
    for (const DBusMenuItem& item : shown_) {
        DBusMenuLayout child{item.id, filtered(item.properties, names), {}};
        if (depth != 1) child.children = choicesOf(item.id);
        root.children.append(child);
    }
    return root;
}

// False only for an id that is neither the root nor a known action; other kinds of event are
// accepted and ignored. The timer is bound to the action, so a click is dropped if the action is
// destroyed before it fires.
bool TrayDbusMenu::handleEvent(int id, const QString& eventId) {
    QAction* action = actionOf(id);
    if (id != 0 && !action) return false;
    if (eventId != QLatin1String("clicked") || !action) return true;
    // The host may still be showing an older menu, so the action's present state decides.
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) return true;
    // After the reply: the item may open a window or end the program.
    QTimer::singleShot(0, action, [action] { action->trigger(); });
    return true;
}

bool TrayDbusMenu::eventFilter(QObject* watched, QEvent* event) {
    // Any dynamic property gets here, also ones the menu does not use; flush then finds no
    // difference and sends nothing.
    if (event->type() == QEvent::DynamicPropertyChange) scheduleUpdate();
    return QObject::eventFilter(watched, event);
}

void TrayDbusMenu::scheduleUpdate() {
    if (updatePending_) return;
    updatePending_ = true;
    // Many items change at once (the station captions): one update for all of them.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void TrayDbusMenu::flush() {
    // Cleared first, so that a change from here on schedules its own update. After a direct call
    // from the adaptor the timer already queued still fires, and finds nothing new.
    updatePending_ = false;
    // A submenu whose choices changed is read again by the host.
    for (const QAction* action : items_) {
        if (!action->menu()) continue;
        const int id = idOf(action);
        QVector<DBusMenuItem> choices = submenuSnapshot(action);
        // The sizes are compared first because the loop indexes both lists by the same i.
        bool same = choices.size() == submenus_.value(id).size();
        for (qsizetype i = 0; same && i < choices.size(); ++i)
            same = choices[i].id == submenus_[id][i].id &&
                   choices[i].properties == submenus_[id][i].properties;
        if (same) continue;
        submenus_[id] = std::move(choices);
        ++revision_;
        emit LayoutUpdated(revision_, id);
    }
    const QVector<DBusMenuItem> now = snapshot();
    bool sameItems = now.size() == shown_.size();
    // Ids are compared position by position, so a changed order counts as a new layout too.
    for (qsizetype i = 0; sameItems && i < now.size(); ++i) sameItems = now[i].id == shown_[i].id;
    if (!sameItems) {
        shown_ = now;
        ++revision_;
        emit LayoutUpdated(revision_, 0);
        // The host reads all items again, so changed properties need no signal of their own.
        return;
    }
    // The ids are now equal at each position, so old and new properties can be paired by index.
    // When the current station moves from 2 to 5, this sends two entries: toggle-state 0 for the
    // one and 1 for the other, without their labels.
    QList<DBusMenuItem> updated;
    QList<DBusMenuItemKeys> removed;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QVariantMap& before = shown_[i].properties;
        const QVariantMap& after = now[i].properties;
        if (before == after) continue;
        QVariantMap changed;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
        // A key that has gone must be named separately, or the host would keep its old value.
        QStringList gone;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key())) gone.append(it.key());
        if (!changed.isEmpty()) updated.append({now[i].id, changed});
        if (!gone.isEmpty()) removed.append({now[i].id, gone});
    }
    shown_ = now;
    if (!updated.isEmpty() || !removed.isEmpty()) emit ItemsPropertiesUpdated(updated, removed);
}

}  // namespace kelvari

#include "tray_dbus_menu.moc"
