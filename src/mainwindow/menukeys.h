#pragma once

#include <QKeySequence>

class QAction;

// Shows `keys` beside a menu item. The window's key handling (the function-key map) already
// runs the item's command, so the sequence is live only while the item's own menu is open:
// pressed there it does what the item does, and nothing runs twice.
void ShowMenuKey(QAction* item, const QKeySequence& keys);
