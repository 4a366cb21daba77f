#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QUdpSocket;
class ReaderSimulator;

// A network of readers for the workbench's reader search and multi-terminal: every reader has
// its own loopback address (127.x.y.z) and TCP port, where it plays the reader of the TCP
// link. The network queries ("?netstat", "?who") that reach one UDP address (usually the
// directed broadcast of the readers' subnet, e.g. 127.0.0.255:49460) are answered once per
// reader, each reply sent from that reader's own address. Loopback only.
class DiscoveryNetwork : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kQueryPort = 49460;

    struct ReaderPlace {
        QHostAddress address;
        quint16 port = 27110;
        QString macTail; // "XX-XX-XX"; empty: made from the address
    };

    explicit DiscoveryNetwork(QObject* parent = nullptr);
    ~DiscoveryNetwork() override;

    // `count` readers from `first` upwards (127.0.0.11, .12, …), ports from `firstPort` upwards.
    static QList<ReaderPlace> Readers(const QHostAddress& first, quint16 firstPort, int count);

    void addReader(const ReaderPlace& place);
    // A reader whose port is taken listens on a free port instead (see `readerPort`); a
    // `strictPorts` network fails then.
    void setStrictPorts(bool strict) { m_strict = strict; }
    // Listens for the queries on `queryAddress`:`queryPort` and starts every reader.
    bool start(const QHostAddress& queryAddress, quint16 queryPort = kQueryPort, QString* error = nullptr);
    void stop();

    int readerCount() const;
    ReaderSimulator& reader(int i);
    QHostAddress readerAddress(int i) const;
    // The port the reader really listens on.
    quint16 readerPort(int i) const;
    QString readerMac(int i) const;
    // Every query datagram received, as it came.
    const QList<QByteArray>& queries() const { return m_queries; }
    QHostAddress queryAddress() const;
    quint16 queryPort() const;

    // The replies, in the columns the workbench reads: "?netstat" STATE from character 51 on,
    // "?who" PORT at 17-21 and the MAC's last three bytes at 59-66.
    static QByteArray NetstatReply(const QHostAddress& address, quint16 port);
    static QByteArray WhoReply(const QHostAddress& address, quint16 port, const QString& macTail);

signals:
    void queryReceived(const QByteArray& datagram);

private:
    void onQuery();

    struct Reader;
    QList<std::shared_ptr<Reader>> m_readers;
    QUdpSocket* m_listener = nullptr;
    QList<QByteArray> m_queries;
    bool m_strict = false;
};

// True for an IPv4 loopback address (127.0.0.0/8).
bool IsLoopbackV4(const QHostAddress& address);

// The program's --discovery mode: answers the queries arriving at `queryAddress`:49460 for the
// readers given as "127.x.y.z:PORT" (or, with none given, `readers` readers at .11, .12, … of
// the query address's /24 on ports 27110, 27111, …), prints each reader's real address and
// port, and runs until ended.
int RunDiscoveryNetwork(const QString& queryAddress, const QStringList& readerSpecs, int readers,
                        const std::function<void(const QString&)>& say);
