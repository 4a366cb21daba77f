#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QTcpSocket;

// Readers that connect to the program's servers, each from its own loopback address
// (127.0.0.2, 127.0.0.3, …) so the server list tells them apart: towards the image server
// they push pictures with their result text, towards the barcode server lines of text.
// A load generator for tests and the benchmark; loopback only.
class NetReaders : public QObject {
    Q_OBJECT
public:
    enum class Mode { Image, Barcode };
    struct Config {
        Mode mode = Mode::Image;
        quint16 port = 27130;
        int readers = 1;
        int items = 1;       // pictures or lines per reader
        int sizeOption = 2;  // test picture size (0 = 640 x 480 … 3 = 80 x 60)
        bool compat = false; // 128-byte blocks
        bool waitFin = true; // image: the next picture only after the server's FIN
        bool waitAck = true; // barcode: the next line only after the server's ACK
        int firstSource = 2; // last byte of the first reader's source address
    };

    explicit NetReaders(const Config& config, QObject* parent = nullptr);
    ~NetReaders() override;

    // Connects every reader; false when a source address cannot be bound.
    bool start(QString* error = nullptr);
    bool finished() const { return m_done == m_readers.size(); }

    // What reader `r` sends as its picture number `n` (from 1): a test picture made distinct by
    // both numbers, and the result text that goes with it.
    static QByteArray Picture(int reader, int n, int sizeOption);
    static QByteArray ResultText(int reader, int n);
    static QByteArray Line(int reader, int n);
    static QHostAddress SourceAddress(int reader, int firstSource = 2);

    int finsReceived() const;
    int acksReceived() const;
    int readersRefused() const { return m_refused; }
    qint64 bytesSent() const { return m_bytes; }

signals:
    // Every reader has sent all it had (and had it acknowledged, if so configured) or was refused.
    void allDone();

private:
    struct Reader;
    void sendNext(Reader& r);
    void readerEnded(Reader& r);

    Config m_config;
    QList<std::shared_ptr<Reader>> m_readers;
    int m_done = 0;
    int m_refused = 0;
    qint64 m_bytes = 0;
};
