#pragma once

#include "app/codepage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QUdpSocket;

// A reader that answered the network queries, with the columns of the found-reader list.
struct FoundReader {
    QString address; // the sender of the replies: the list's key
    QString port;
    QString mac;
    QString state;
    QString dateTime; // "yyyy/MM/dd HH:mm:ss" of the last reply
};

// The fixed columns of the readers' replies (1-based, as a reader's manual counts them).
namespace DiscoveryReply {
// "?netstat": STATE is everything from character 51 up to, not including, the last character,
// when the reply is longer than 51 characters.
void applyNetstat(FoundReader& reader, const QString& reply);
// "?who": PORT is characters 17-21 and MAC characters 59-66. `wholeColumns` (the IP search)
// takes a column only when the reply runs past it (longer than 22 and 67 characters); without
// it (the multi-terminal) a column takes as much as the reply reaches.
void applyWho(FoundReader& reader, const QString& reply, bool wholeColumns);
} // namespace DiscoveryReply

// The UDP search of networked readers: for each target address in turn, "?netstat" and then
// "?who" to port 49460, each query followed by a quiet wait that every batch of replies starts
// afresh. A passive machine: `start` returns at once and `finished` follows.
class ReaderDiscovery : public QObject {
    Q_OBJECT
public:
    enum class Step { Idle = 0, Collect = 1, Netstat = 2, Who = 3 };
    static constexpr quint16 kReaderPort = 49460;

    ReaderDiscovery(int quietMs, bool wholeColumns, CodePage page, QObject* parent = nullptr);
    ~ReaderDiscovery() override;

    void setTargetPort(quint16 port) { m_targetPort = port; }
    // Searches every address of `targets`, in order. The list of found readers starts empty.
    void start(const QStringList& targets);
    // Ends the running wait and the search; `finished` follows with what was found so far.
    void cancel();
    bool running() const { return m_step != Step::Idle; }
    Step step() const { return m_step; }

    const QList<FoundReader>& found() const { return m_found; }
    // Every reply as text, in arrival order.
    const QString& collected() const { return m_collected; }

signals:
    // A query went out: the target and the bytes sent.
    void querySent(const QString& target, const QByteArray& datagram);
    void finished();

private:
    void sendQuery();
    void onQuiet();
    void onReadyRead();
    void finish();

    int m_quietMs;
    bool m_wholeColumns;
    CodePage m_page;
    quint16 m_targetPort = kReaderPort;
    QUdpSocket* m_socket = nullptr;
    QTimer m_quiet;
    QStringList m_targets;
    int m_target = 0;
    Step m_step = Step::Idle;
    QList<FoundReader> m_found;
    QString m_collected;
};
