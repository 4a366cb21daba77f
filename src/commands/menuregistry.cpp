/*
 * Places menu items by a numeric order stored on each action, and ties registered keys to their
 * actions. AddOrderedItem inserts before the first action with a greater stored order, so items
 * with equal orders keep the order in which they were added. registerKey hands the handler to the
 * dispatcher first, then adds the item to a declared container and connects its triggering back to
 * ClickCommandMenu. Groups and lockable items are recorded for group() and setLocked().
 */
#include "commands/menuregistry.h"

#include <QAction>
#include <QMenu>

namespace {

// A dynamic property set on every action inserted here; actions without it read as order 0.
const char* const kOrder = "menuOrder";

} // namespace

QAction* AddOrderedItem(QMenu& menu, const QString& caption, int order, const QString& objectName)
{
    QAction* before = nullptr;
    for (QAction* a : menu.actions()) {
        // Orders 10, 20, 30 and a new 25: the loop stops at 30 and inserts before it. A new 40
        // finds none and is appended.
        if (a->property(kOrder).toInt() > order) {
            before = a;
            break;
        }
    }
    QAction* a = caption.isEmpty() ? menu.insertSeparator(before) : new QAction(caption, &menu);
    if (!caption.isEmpty())
        menu.insertAction(before, a);
    a->setProperty(kOrder, order);
    if (!objectName.isEmpty())
        a->setObjectName(objectName);
    return a;
}

void MenuRegistry::addContainer(const QString& name, QMenu* menu) { m_menus.insert(name, menu); }

QAction* MenuRegistry::registerKey(const QString& key, CommandDispatcher::Handler handler, const MenuItem& item)
{
    m_dispatcher.registerKey(key, std::move(handler));
    if (item.menu.isEmpty())
        return nullptr;
    QAction* a = addItem(item, key);
    if (!a)
        return nullptr;
    // The action is the context object, so the connection ends with the action.
    QObject::connect(a, &QAction::triggered, a, [this, key] { m_dispatcher.ClickCommandMenu(key); });
    m_byKey.insert(key, a);
    return a;
}

QAction* MenuRegistry::addItem(const MenuItem& item, const QString& tag)
{
    QMenu* menu = m_menus.value(item.menu);
    Q_ASSERT_X(menu, "MenuRegistry", "a menu item names a container the window did not declare");
    // In builds without asserts an undeclared container is not caught, and the item is simply not
    // added.
    if (!menu)
        return nullptr;
    QAction* a = AddOrderedItem(*menu, item.caption, item.order, item.objectName);
    if (!tag.isEmpty())
        a->setData(tag);
    if (!item.group.isEmpty())
        m_groups.insert(a, item.group);
    if (item.lockable) {
        m_lockable << a;
        // Follows the current lock, so an item added while the menus are locked starts disabled.
        a->setEnabled(!m_locked);
    }
    return a;
}

QAction* MenuRegistry::item(const QString& key) const { return m_byKey.value(key); }

QList<QAction*> MenuRegistry::group(const QString& name) const
{
    QList<QAction*> found;
    // In menu order, whatever order the features registered in.
    for (QMenu* menu : m_menus)
        for (QAction* a : menu->actions())
            if (m_groups.value(a) == name)
                found << a;
    return found;
}

void MenuRegistry::setLocked(bool locked)
{
    m_locked = locked;
    // QPointer turns null when an action is deleted, and deleted actions are skipped.
    for (const QPointer<QAction>& a : m_lockable)
        if (a)
            a->setEnabled(!locked);
}
