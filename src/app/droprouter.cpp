/*
 * Maps lower-cased extensions to handlers, a later registration replacing an earlier one; route
 * tries that map first, and only unmatched files reach the catch-all.
 */
#include "app/droprouter.h"

#include <QFileInfo>

void DropRouter::registerExtensions(const QStringList& extensions, Handler handler)
{
    for (const QString& e : extensions)
        m_byExtension.insert(e.toLower(), handler);
}

void DropRouter::registerOtherFiles(Handler handler) { m_others = std::move(handler); }

bool DropRouter::route(const QString& path) const
{
    // The suffix follows the last dot, so "a.tar.gz" matches "gz".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (const auto it = m_byExtension.constFind(ext); it != m_byExtension.constEnd()) {
        it.value()(path);
        return true;
    }
    if (m_others) {
        m_others(path);
        return true;
    }
    return false;
}
