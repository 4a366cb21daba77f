#pragma once

#include "app/appstate.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <optional>

class QIODevice;

// File sending as passive machines: they read the file, frame and pace it, and say what the
// driver must do next (write, pause, wait for the line or the output queue, or stop). They
// never wait themselves, so the window, Cancel and the receive handlers stay live, and tests
// can run them step by step.
namespace filesend {

// How a send ended, for the callers that go on afterwards (macros, configuration load).
enum class Outcome {
    Sent,      // the whole file left (an empty file counts: there was nothing to send)
    Cancelled, // Cancel, or the macro that started it was stopped
    LinkLost,  // the link was down or went down; the rest of the file was not sent
    Failed,    // the file could not be chosen, opened or read
};
QString OutcomeText(Outcome outcome);

struct Step {
    enum class Kind {
        Write,      // `bytes` as one write (one datagram on UDP)
        Pause,      // `ms` milliseconds
        WaitCts,    // until CTS is on (or Cancel)
        WaitOutput, // only when more than `above` bytes are queued: until at most `until`
                    // remain, or `ms` have passed (0: no limit)
        Done,       // the send is over with `outcome`
    };
    Kind kind = Kind::Done;
    QByteArray bytes;
    int ms = 0;
    qint64 above = 0;
    qint64 until = 0;
    Outcome outcome = Outcome::Sent;

    static Step pause(int ms)
    {
        Step s;
        s.kind = Kind::Pause;
        s.ms = ms;
        return s;
    }
    static Step waitCts()
    {
        Step s;
        s.kind = Kind::WaitCts;
        return s;
    }
    static Step waitOutput(qint64 above, qint64 until, int giveUpMs)
    {
        Step s;
        s.kind = Kind::WaitOutput;
        s.above = above;
        s.until = until;
        s.ms = giveUpMs;
        return s;
    }
};

// Splits a command file at CR or CR LF, on the raw bytes: a lone LF stays inside its line,
// and no byte is converted, so a file in any code page goes out exactly as stored. A line
// longer than kLinePiece (a file without line ends) comes in pieces of that size, so memory
// stays bounded whatever the file holds.
class LineReader {
public:
    static constexpr qsizetype kLinePiece = 64 * 1024;

    explicit LineReader(QIODevice& source) : m_source(source) {}
    // False at the end of the file, or when reading fails (see `failed`).
    bool next(QByteArray& line);
    // The piece `next` just gave is not the end of its line: the next call continues it.
    bool partial() const { return m_partial; }
    bool atEnd();
    bool failed() const { return m_failed; }

private:
    bool fill();

    QIODevice& m_source;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_failed = false;
    bool m_eof = false;
    bool m_partial = false;
};

// The progress figures of a send: the bar moves only once the part not yet shown exceeds
// 1/500 of the file, so it is redrawn about 500 times whatever the file size. 64-bit
// throughout: the products overflow 32 bits for files of a few megabytes.
class SendCount {
public:
    explicit SendCount(qint64 total) : m_total(total) {}
    // Adds bytes just written; true when the bar should move.
    bool add(qint64 bytes);
    qint64 shown() const { return m_shown; }
    qint64 done() const { return m_shown + m_pending; }
    qint64 total() const { return m_total; }

private:
    qint64 m_total;
    qint64 m_shown = 0;
    qint64 m_pending = 0;
};

// The output buffer size the watermarks of the serial waits refer to.
constexpr qint64 kSerialOutputBuffer = 4096;

// What the driver sees of either machine.
class SendMachine {
public:
    virtual ~SendMachine() = default;
    // The next thing to do, once the previous step is done. `linkUp` is the link's state now.
    virtual Step next(bool linkUp) = 0;
    // Cancel, or the macro that started the send was stopped: the next step is Done.
    void cancel() { m_cancelled = true; }
    const SendCount& count() const { return m_count; }
    // True when the last step moved the bar.
    bool barMoved() const { return m_barMoved; }

protected:
    explicit SendMachine(qint64 total) : m_count(total) {}
    Step done(Outcome outcome);
    // What comes before reading more of the file: the end once finished or cancelled, else
    // the next step queued behind the last write (Cancel drops those).
    std::optional<Step> beforeNext();

    SendCount m_count;
    std::deque<Step> m_queue;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_barMoved = false;
    Outcome m_outcome = Outcome::Sent;
};

struct TextOptions {
    LinkKind kind = LinkKind::RS232C;
    bool packed = false;
    bool txDelay = false; // 1 ms after every write
    bool ctsWait = false; // handshaking includes RTS/CTS
    QByteArray header;
    QByteArray terminator;
};

// A command file line by line: header + line + terminator per line, paced per link kind.
class TextSendMachine : public SendMachine {
public:
    TextSendMachine(QIODevice& source, qint64 total, TextOptions options);
    Step next(bool linkUp) override;

private:
    void queueAfterWrite(qint64 counted, bool packedWrite);

    LineReader m_lines;
    TextOptions m_options;
    qint64 m_lastPauseAt = 0;
    bool m_inLine = false; // the last piece sent did not end its line
};

struct BinaryOptions {
    LinkKind kind = LinkKind::RS232C;
    bool txDelay = false;
};

// Any file byte for byte in 2,048-byte chunks, without framing.
class BinarySendMachine : public SendMachine {
public:
    static constexpr qint64 kChunk = 2048;
    // Bytes a TCP connection may hold queued before the next chunk: without this limit the
    // socket would take the whole file and the send would end before the data left.
    static constexpr qint64 kTcpQueue = 64 * 1024;

    BinarySendMachine(QIODevice& source, qint64 total, BinaryOptions options);
    Step next(bool linkUp) override;

private:
    QIODevice& m_source;
    BinaryOptions m_options;
};

// " Send File - " + the name, shortened to the first folder + "...<sep>" + the file name when
// it is long; the Cancel button and the status line recognise a file send by this prefix.
QString SendCaption(const QString& path, const QString& programFolder);

} // namespace filesend
