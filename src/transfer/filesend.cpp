/*
 * Sends a file as a series of steps that a driver carries out. LineReader cuts the raw bytes into
 * lines at CR or CR LF, or into pieces of bounded size, and SendCount limits how often the
 * progress bar is moved. The text and binary machines turn the file into Write steps, and after
 * each write they queue pacing steps such as pauses, CTS waits and output-queue waits. Every call
 * to next() first hands out whatever is queued (see beforeNext) before it reads more of the file.
 * done() keeps the first outcome it is given and discards anything still queued.
 */
#include "transfer/filesend.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

namespace filesend {

QString OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Sent: return QStringLiteral("sent");
    case Outcome::Cancelled: return QStringLiteral("cancelled");
    case Outcome::LinkLost: return QStringLiteral("link lost");
    case Outcome::Failed: return QStringLiteral("file not readable");
    }
    // Reached only for a value outside the enumerators, which gives an empty string.
    return {};
}

// ---------------------------------------------------------------------------------------------

bool LineReader::fill()
{
    // Once the end of the file or a read failure has been seen, the reader never reads again.
    if (m_eof || m_failed)
        return false;
    // Consumed bytes are dropped before new ones are appended, so the buffer holds only unread
    // data. m_pos becomes 0 here, which is why next() keeps its offsets relative to m_pos across a
    // fill().
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    constexpr qint64 kRead = 64 * 1024;
    const qsizetype old = m_buffer.size();
    // The buffer grows by 64 KiB for the read and is then cut back to the bytes that actually
    // arrived.
    m_buffer.resize(old + kRead);
    const qint64 got = m_source.read(m_buffer.data() + old, kRead);
    if (got < 0) {
        m_failed = true;
        m_buffer.resize(old);
        return false;
    }
    m_buffer.resize(old + got);
    // A read of 0 bytes is taken as the end of the file. The function returns true only when new
    // bytes were added.
    if (got == 0)
        m_eof = true;
    return got > 0;
}

bool LineReader::atEnd()
{
    // Loops until unread bytes exist. It is true only at the end of the file or after a failure
    // with nothing left to read.
    while (m_pos >= m_buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}

bool LineReader::next(QByteArray& line)
{
    m_partial = false;
    if (atEnd())
        return false;
    qsizetype scanned = 0; // bytes after m_pos known to hold no CR (fill() may move m_pos)
    for (;;) {
        qsizetype cr = m_buffer.indexOf('\r', m_pos + scanned);
        // A line of exactly kLinePiece bytes still comes out whole, because cr - m_pos ==
        // kLinePiece passes this test.
        if (cr >= 0 && cr - m_pos <= kLinePiece) {
            // A CR at the very end of what is read may be the first half of CR LF.
            if (cr + 1 == m_buffer.size() && !m_eof) {
                const qsizetype offset = cr - m_pos;
                // The return value is ignored: at the end of the file the trailing CR stands alone
                // as the line end.
                fill();
                if (m_failed)
                    return false;
                cr = m_pos + offset;
            }
            line = m_buffer.mid(m_pos, cr - m_pos);
            m_pos = cr + 1;
            // Only an LF directly after the CR is swallowed. Any other LF stays inside the next
            // line.
            if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n')
                ++m_pos;
            return true;
        }
        if (m_buffer.size() - m_pos > kLinePiece) {
            // A line this long is no command; it goes on in pieces rather than being held whole.
            line = m_buffer.mid(m_pos, kLinePiece);
            m_pos += kLinePiece;
            m_partial = true;
            return true;
        }
        // All bytes read so far have been searched, so the next indexOf starts at the newly read
        // bytes.
        scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            if (m_failed)
                return false;
            // No line end before the end of the file: the rest is the last line.
            line = m_buffer.mid(m_pos);
            // atEnd() guaranteed unread bytes before the loop, so this last line is never empty.
            m_pos = m_buffer.size();
            return true;
        }
    }
}

// ---------------------------------------------------------------------------------------------

bool SendCount::add(qint64 bytes)
{
    m_pending += bytes;
    // With total 1,000,000, a pending count of 3,999 gives 1,999,500 / 1,000,000 = 1 and returns
    // false. A count of 4,000 gives 2, so the bar moves. A total of zero or less never moves the
    // bar.
    if (m_total <= 0 || m_pending * 500 / m_total <= 1)
        return false;
    m_shown += m_pending;
    m_pending = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------

Step SendMachine::done(Outcome outcome)
{
    // Only the first call records its outcome. Later calls, for example Cancelled after Sent,
    // repeat the recorded one, and the cleared queue means no pacing step follows the end.
    if (!m_finished) {
        m_finished = true;
        m_outcome = outcome;
        m_queue.clear();
    }
    Step s;
    s.kind = Step::Kind::Done;
    s.outcome = m_outcome;
    return s;
}

std::optional<Step> SendMachine::beforeNext()
{
    // The flag is reset on every step, so barMoved() describes only the step just returned.
    m_barMoved = false;
    // Finished is checked before cancelled, so a Cancel that arrives after the end does not change
    // the outcome.
    if (m_finished)
        return done(m_outcome);
    if (m_cancelled)
        return done(Outcome::Cancelled);
    if (m_queue.empty())
        return std::nullopt;
    Step s = std::move(m_queue.front());
    m_queue.pop_front();
    return s;
}

TextSendMachine::TextSendMachine(QIODevice& source, qint64 total, TextOptions options)
    : SendMachine(total), m_lines(source), m_options(std::move(options))
{}

Step TextSendMachine::next(bool linkUp)
{
    if (std::optional<Step> s = beforeNext())
        return *s;
    // An empty file ends as Sent without any write. The link state is checked only when something
    // remains to be sent.
    if (m_lines.atEnd())
        return done(m_lines.failed() ? Outcome::Failed : Outcome::Sent);
    if (!linkUp)
        return done(Outcome::LinkLost);

    const LinkKind kind = m_options.kind;
    // UDP never packs, so each datagram carries one framed line.
    const bool packing = m_options.packed && kind != LinkKind::Udp;
    QByteArray out;
    QByteArray line;
    qint64 counted = 0;
    // A line that comes in pieces is framed once: the header before its first piece, the
    // terminator after its last, so the link sees the same bytes as for a whole line.
    const auto frame = [this](QByteArray& to, const QByteArray& piece) {
        if (!m_inLine)
            to += m_options.header;
        to += piece;
        // m_inLine is a member, so a line split across calls gets its header only before the first
        // piece.
        m_inLine = m_lines.partial();
        if (!m_inLine)
            to += m_options.terminator;
    };
    if (!packing) {
        if (!m_lines.next(line))
            return done(m_lines.failed() ? Outcome::Failed : Outcome::Sent);
        frame(out, line);
        // Unpacked writes count only the line's own bytes. Packed writes count the framed bytes,
        // header and terminator included.
        counted = line.size();
    } else {
        // Several framed lines per write, until the packet first reaches 700 bytes. Over USB
        // the last 15 % of the file goes one line per write.
        const bool lineByLine =
            kind == LinkKind::USB && m_count.total() > 0 && m_count.done() * 100 / m_count.total() >= 85;
        while (m_lines.next(line)) {
            frame(out, line);
            // The loop stops after the line that takes the packet to 700 bytes or more, so a
            // packet can exceed 700.
            if (out.size() >= 700 || lineByLine)
                break;
        }
        if (m_lines.failed())
            return done(Outcome::Failed);
        counted = out.size();
    }
    if (m_lines.failed())
        return done(Outcome::Failed);
    // The pacing steps are queued before the write is returned, so the driver carries them out
    // after the write.
    queueAfterWrite(counted, packing);
    Step s;
    s.kind = Step::Kind::Write;
    s.bytes = std::move(out);
    return s;
}

void TextSendMachine::queueAfterWrite(qint64 counted, bool packedWrite)
{
    m_barMoved = m_count.add(counted);
    if (m_options.txDelay)
        m_queue.push_back(Step::pause(1));
    switch (m_options.kind) {
    case LinkKind::Udp:
    case LinkKind::TcpClient:
        // Network sends let the reader breathe after every 4 KB of text.
        if (m_count.done() - m_lastPauseAt > 4096) {
            m_lastPauseAt = m_count.done();
            const bool packedTcp = packedWrite && m_options.kind == LinkKind::TcpClient;
            m_queue.push_back(Step::pause(packedTcp ? 94 : 100));
        }
        break;
    default:
        if (m_options.ctsWait)
            m_queue.push_back(Step::waitCts());
        // Unpacked serial writes wait only when more than 3,072 bytes are queued. They wait until
        // at most 1,024 remain, and give up after 5 seconds.
        if (!packedWrite)
            m_queue.push_back(Step::waitOutput(kSerialOutputBuffer * 3 / 4, kSerialOutputBuffer / 4, 5000));
        break;
    }
}

// ---------------------------------------------------------------------------------------------

BinarySendMachine::BinarySendMachine(QIODevice& source, qint64 total, BinaryOptions options)
    : SendMachine(total), m_source(source), m_options(options)
{}

Step BinarySendMachine::next(bool linkUp)
{
    if (std::optional<Step> s = beforeNext())
        return *s;
    // The remaining size comes from the total given at start, not from the file, so bytes added to
    // the file later are never sent.
    const qint64 remaining = m_count.total() - m_count.done();
    // An empty file ends as Sent without any write.
    if (remaining <= 0)
        return done(Outcome::Sent);
    if (!linkUp)
        return done(Outcome::LinkLost);
    const qint64 n = std::min(kChunk, remaining);
    QByteArray chunk(n, Qt::Uninitialized);
    qint64 got = 0;
    // Short reads are repeated until the whole chunk is filled.
    while (got < n) {
        const qint64 r = m_source.read(chunk.data() + got, n - got);
        if (r <= 0)
            return done(Outcome::Failed); // unreadable, or the file shrank under us
        got += r;
    }
    const bool last = n == remaining;
    m_barMoved = m_count.add(n);
    if (m_options.txDelay)
        m_queue.push_back(Step::pause(1));
    switch (m_options.kind) {
    case LinkKind::Udp: break;
    // TCP waits only when more than 64 KiB are queued, and then until no more than that remains,
    // with no time limit.
    case LinkKind::TcpClient: m_queue.push_back(Step::waitOutput(kTcpQueue, kTcpQueue, 0)); break;
    default: {
        // On serial links a middle chunk waits while more than 4,096 bytes are queued. The last
        // chunk waits until at most 2,048 remain, so little is still queued when Done is reported.
        const qint64 level = last ? kChunk : 2 * kChunk;
        m_queue.push_back(Step::waitOutput(level, level, 0));
        break;
    }
    }
    Step s;
    s.kind = Step::Kind::Write;
    s.bytes = std::move(chunk);
    return s;
}

// ---------------------------------------------------------------------------------------------

QString SendCaption(const QString& path, const QString& programFolder)
{
    const QChar sep = QDir::separator();
    // If there is no separator, lastIndexOf gives -1 and the tail is the whole path.
    const QString tail = path.mid(path.lastIndexOf(sep) + 1);
    QString head;
    if (QFileInfo::exists(path)) {
        // The search starts at index 3, past a drive prefix. On Windows, "C:\Data\x\y.txt" gives
        // the head "C:\Data\".
        const qsizetype at = path.indexOf(sep, 3);
        head = at >= 0 ? path.left(at + 1) : QString();
    } else {
        head = programFolder;
        if (!head.endsWith(sep))
            head += sep;
    }
    QString shown;
    // Paths under 24 characters, or paths where head plus tail already rebuild the whole path, are
    // shown as they are.
    if (path.size() < 24 || path == head + tail)
        shown = path;
    else
        shown = head + QStringLiteral("...") + sep + tail;
    return QStringLiteral(" Send File - ") + shown;
}

} // namespace filesend
