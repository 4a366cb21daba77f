#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// Hands a file dropped on the window to the feature that registered its extension (compared
// without case); a file of any other extension goes to the one registered for the rest.
class DropRouter {
public:
    using Handler = std::function<void(const QString& path)>;

    // `extensions` without the dot ("txt", "s").
    void registerExtensions(const QStringList& extensions, Handler handler);
    void registerOtherFiles(Handler handler);

    // False when nobody takes files of this kind yet.
    bool route(const QString& path) const;

private:
    QHash<QString, Handler> m_byExtension;
    Handler m_others;
};
