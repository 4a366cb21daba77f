#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The part of the reader's configuration the simulator keeps: what its status listing shows
// and what "KEY=value" commands change, so that a saved configuration can be loaded into a
// fresh simulated reader and compared.
class StatusListing {
public:
    StatusListing();

    // The listing the reader sends for "??": pairs of settings per line, CR LF line ends.
    QByteArray listing() const;
    // "KEY=value" for a key of the listing (any case): stored, true. Anything else: false.
    bool apply(const QByteArray& command);
    QByteArray value(const QByteArray& key) const;
    const QList<QPair<QByteArray, QByteArray>>& values() const { return m_values; }

private:
    QList<QPair<QByteArray, QByteArray>> m_values;
};
