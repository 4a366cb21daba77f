/*
 * Drives a set of TCP clients against one loopback server, each bound to its own source address,
 * sending numbered test pictures (image mode) or CR-ended text lines (barcode mode). start builds
 * and wires every socket before any of them connects. The connected, readyRead and bytesWritten
 * handlers all lead into sendNext, which writes the next item unless an answer is still awaited.
 * Both a normal finish and a close by the server go through readerEnded, which counts each reader
 * once and emits allDone when that count reaches the number of readers.
 */
#include "netreaders.h"

#include "camera.h"

#include <QTcpSocket>
#include <QtEndian>

// One client's progress; `sent` and `answers` are compared in sendNext to keep at most one item
// unanswered when waiting is on.
struct NetReaders::Reader {
    int index = 0;
    QTcpSocket* socket = nullptr;
    int sent = 0;    // items written
    int answers = 0; // FINs or ACKs received
    QByteArray input;
    // Set by readerEnded before the client disconnects itself, so a later disconnected signal does
    // not count it as refused.
    bool ended = false;
};

NetReaders::NetReaders(const Config& config, QObject* parent) : QObject(parent), m_config(config) {}

NetReaders::~NetReaders() = default;

QHostAddress NetReaders::SourceAddress(int reader, int firstSource)
{
    return QHostAddress(quint32(0x7F000000u + quint32(firstSource + reader)));
}

// Reads the 32-bit little-endian value at byte 10 as the offset of the first pixels and overwrites
// eight bytes there with the two numbers.
QByteArray NetReaders::Picture(int reader, int n, int sizeOption)
{
    QByteArray file = simcamera::TestPicture(sizeOption, reader + n);
    // The reader and the picture number in the first pixels make every picture of a run unique.
    const quint32 offset = qFromLittleEndian<quint32>(file.constData() + 10);
    qToLittleEndian<quint32>(quint32(reader), file.data() + offset);
    qToLittleEndian<quint32>(quint32(n), file.data() + offset + 4);
    return file;
}

QByteArray NetReaders::ResultText(int reader, int n)
{
    // Reader indexes count from 0 but the text counts from 1: reader 0, picture 1 gives
    // "READER1-PICTURE1".
    return QStringLiteral("READER%1-PICTURE%2").arg(reader + 1).arg(n).toLatin1();
}

QByteArray NetReaders::Line(int reader, int n)
{
    return QStringLiteral("R%1-%2").arg(reader + 1, 2, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0')).toLatin1();
}

bool NetReaders::start(QString* error)
{
    for (int k = 0; k < m_config.readers; ++k) {
        auto r = std::make_shared<Reader>();
        r->index = k;
        r->socket = new QTcpSocket(this);
        // Each reader its own source address, as separate devices on a network would be.
        if (!r->socket->bind(SourceAddress(k, m_config.firstSource), 0)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(SourceAddress(k, m_config.firstSource).toString(),
                                                      r->socket->errorString());
            return false;
        }
        Reader* raw = r.get();
        // `raw` stays valid because m_readers holds the shared_ptr for the lifetime of this
        // object.
        connect(r->socket, &QTcpSocket::connected, this, [this, raw] { sendNext(*raw); });
        connect(r->socket, &QTcpSocket::readyRead, this, [this, raw] {
            raw->input += raw->socket->readAll();
            const QByteArray token = m_config.mode == Mode::Image ? QByteArray("FIN") : QByteArray("\x06");
            int found = 0;
            // Counts and drops every complete token in the input, so one read carrying two FINs
            // sends two more items.
            for (qsizetype at; (at = raw->input.indexOf(token)) >= 0; raw->input.remove(0, at + token.size()))
                ++found;
            // Keeps the last two bytes in case a FIN was split across reads, e.g. "FI" now and "N"
            // in the next read.
            if (m_config.mode == Mode::Image)
                raw->input = raw->input.right(2);
            raw->answers += found;
            for (int i = 0; i < found; ++i)
                sendNext(*raw);
        });
        connect(r->socket, &QTcpSocket::bytesWritten, this, [this, raw](qint64 n) {
            m_bytes += n;
            const bool waits = m_config.mode == Mode::Image ? m_config.waitFin : m_config.waitAck;
            // Without waiting, the next item goes out once the socket's write buffer has drained.
            if (!waits && raw->socket->bytesToWrite() == 0)
                sendNext(*raw);
        });
        connect(r->socket, &QTcpSocket::disconnected, this, [this, raw] {
            // Closed by the server before the reader was through: turned away (or cut off).
            if (!raw->ended)
                ++m_refused;
            readerEnded(*raw);
        });
        connect(r->socket, &QTcpSocket::errorOccurred, this, [this, raw](QAbstractSocket::SocketError e) {
            // A remote close is left to the disconnected handler, which also counts it as refused;
            // other errors end the reader without counting it.
            if (e != QAbstractSocket::RemoteHostClosedError)
                readerEnded(*raw);
        });
        m_readers << r;
    }
    // Connecting only after every bind succeeded means a failed bind returns before any reader has
    // connected.
    for (const auto& r : m_readers)
        r->socket->connectToHost(QHostAddress::LocalHost, m_config.port);
    return true;
}

void NetReaders::sendNext(Reader& r)
{
    if (r.ended)
        return;
    const bool waits = m_config.mode == Mode::Image ? m_config.waitFin : m_config.waitAck;
    if (r.sent >= m_config.items) {
        // All sent; done once the last answer came (or at once when none is awaited).
        if (!waits || r.answers >= m_config.items) {
            readerEnded(r);
            // readerEnded runs first so that this disconnect is not counted as a refusal.
            r.socket->disconnectFromHost();
        }
        return;
    }
    // The next item waits until every earlier one has been answered.
    if (waits && r.answers < r.sent)
        return;
    const int n = ++r.sent;
    if (m_config.mode == Mode::Image)
        r.socket->write(simcamera::NetStream(Picture(r.index, n, m_config.sizeOption),
                                             m_config.compat ? QByteArray() : ResultText(r.index, n), m_config.compat));
    else
        r.socket->write(Line(r.index, n) + '\r');
}

void NetReaders::readerEnded(Reader& r)
{
    if (r.ended)
        return;
    r.ended = true;
    // allDone is emitted once, when the last reader ends; `ended` keeps a reader from being
    // counted twice.
    if (++m_done == m_readers.size())
        emit allDone();
}

int NetReaders::finsReceived() const
{
    int n = 0;
    // The `answers` counter holds FINs in image mode and ACKs in barcode mode; each total reads it
    // only in its own mode.
    for (const auto& r : m_readers)
        n += m_config.mode == Mode::Image ? r->answers : 0;
    return n;
}

int NetReaders::acksReceived() const
{
    int n = 0;
    for (const auto& r : m_readers)
        n += m_config.mode == Mode::Barcode ? r->answers : 0;
    return n;
}
