/*
 * Puts a shortcut on a menu action, limited to widget context; a null action is ignored.
 */
#include "mainwindow/menukeys.h"

#include <QAction>

void ShowMenuKey(QAction* item, const QKeySequence& keys)
{
    if (!item)
        return;
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcut(keys);
}
