#pragma once

#include "commands/dispatcher.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;

// Where a menu item goes and how it looks. `order` places it among the items of its container,
// the window's own items included: the window numbers its items in tens (frmTerm::buildMenus)
// and a feature takes a number between, so the menus read the same whatever registers first.
struct MenuItem {
    MenuItem() = default;
    // An empty caption is a separator.
    MenuItem(QString menu, QString caption, int order, QString objectName = {})
        : menu(std::move(menu)), caption(std::move(caption)), order(order), objectName(std::move(objectName))
    {}
    MenuItem& inGroup(QString name)
    {
        group = std::move(name);
        return *this;
    }
    MenuItem& lockedWithMenus()
    {
        lockable = true;
        return *this;
    }

    QString menu; // a container the window declared: "File", "Bitmap", "Tools" ...
    QString caption;
    int order = 0;
    QString objectName;    // optional
    QString group;         // optional: items shown and hidden together ("config")
    bool lockable = false; // disabled while the window's menus are locked
};

// `caption` (a separator when empty) into `menu` at `order` among the items already there.
QAction* AddOrderedItem(QMenu& menu, const QString& caption, int order, const QString& objectName = {});

// One call through which a feature takes its key and, with it, its menu item. The window
// declares the containers and its own items; a feature's item exists only once the feature
// registered, and triggering it presses the key through the dispatcher like a toolbar or a
// function key would. A key nobody registered is still reported by the dispatcher.
class MenuRegistry {
public:
    explicit MenuRegistry(CommandDispatcher& dispatcher) : m_dispatcher(dispatcher) {}

    void addContainer(const QString& name, QMenu* menu);
    QMenu* container(const QString& name) const { return m_menus.value(name); }

    // The key's handler, and its item when `item.menu` names a container (the item's data
    // holds the key). Returns the item, or null without one.
    QAction* registerKey(const QString& key, CommandDispatcher::Handler handler, const MenuItem& item = {});
    // An item that presses no key (mirrors of a panel's options; a separator when the caption
    // is empty); `tag` goes into its data.
    QAction* addItem(const MenuItem& item, const QString& tag = {});

    // The item registered with `key`, null without one.
    QAction* item(const QString& key) const;
    QList<QAction*> group(const QString& name) const;
    // The window's menu lock: the lockable items follow it.
    void setLocked(bool locked);

    CommandDispatcher& dispatcher() { return m_dispatcher; }

private:
    CommandDispatcher& m_dispatcher;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QPointer<QAction>> m_byKey;
    QList<QPointer<QAction>> m_lockable;
    QHash<const QAction*, QString> m_groups;
    bool m_locked = false;
};
