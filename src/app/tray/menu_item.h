#pragma once
// A tray menu item's role (Tag) and its Checked mark, kept on the QAction. The mark is ours,
// not QAction's checkable state: that one flips before triggered, so a toggle reading it would
// go the wrong way. The drawn menu reads both to pick and press the item's picture.
#include <QAction>
#include <QWidget>

namespace kelvari {

enum MenuTag {
    TagNone = 0,
    TagExit = 1,
    TagProperties = 2,
    TagMute = 3,
    TagRecord = 4,
    TagCommand = 5,  // an item without a mark or picture of its own (Alarms...)
    TagCurrentStation = 10
};

inline int menuTag(const QAction* item) { return item->property("kelvariTag").toInt(); }
inline void setMenuTag(QAction* item, int tag) {
    item->setProperty("kelvariTag", tag);
    // The picture depends on the Tag: a menu that is open shows the change at once.
    for (QObject* shown : item->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(shown)) widget->update();
}
inline bool menuChecked(const QAction* item) { return item->property("kelvariChecked").toBool(); }
inline void setMenuChecked(QAction* item, bool checked) {
    item->setProperty("kelvariChecked", checked);
    for (QObject* shown : item->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(shown)) widget->update();
}

}  // namespace kelvari
