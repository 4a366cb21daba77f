#include "image/capturereceivers.h"

#include "image/bitmapfile.h"

#include <algorithm>

namespace capture {

namespace {

const QByteArray kRsMarker("IMG\r");
const QByteArray kUsbMarker("IMG");

uint8_t U8(const QByteArray& b, qsizetype i) { return static_cast<uint8_t>(b[i]); }

// A marker may arrive split between two reads: keep what could be its start.
void KeepTail(QByteArray& pending, qsizetype markerSize)
{
    if (pending.size() >= markerSize)
        pending = pending.right(markerSize - 1);
}

} // namespace

QString OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Running: return QStringLiteral("Capturing");
    case Outcome::Complete: return QStringLiteral("Picture received");
    case Outcome::Cancelled: return QStringLiteral("Capture cancelled");
    case Outcome::ReaderCancelled: return QStringLiteral("Capture failed: the reader cancelled the transfer");
    case Outcome::TimedOut: return QStringLiteral("Capture failed: the reader stopped sending");
    case Outcome::BadHeader:
        return QStringLiteral("Capture failed: the reader sent no BMP picture of an acceptable size");
    case Outcome::OutOfSequence: return QStringLiteral("Capture failed: a block arrived out of sequence");
    case Outcome::TooManyErrors: return QStringLiteral("Capture failed: too many bad blocks");
    case Outcome::Incomplete:
        return QStringLiteral("Capture failed: the reader ended before the whole picture was sent");
    case Outcome::ReaderClosed: return QStringLiteral("Capture failed: the reader closed the connection");
    }
    return {};
}

bool ParsePictureHeader(const QByteArray& first, PictureHeader& out)
{
    if (first.size() < 30)
        return false;
    const BmpFields f = ReadBmpFields(first);
    if (!f.signature || f.fileSize < kMinPictureBytes || f.fileSize > kMaxPictureBytes)
        return false;
    out.fileSize = f.fileSize;
    out.width = f.width;
    out.height = f.height;
    out.bits = f.bits;
    return true;
}

// ---------------------------------------------------------------- assembly

bool PictureAssembly::store(const char* data, qint64 bytes)
{
    if (!sizeKnown()) {
        PictureHeader h;
        if (!ParsePictureHeader(QByteArray::fromRawData(data, bytes), h)) {
            end(Outcome::BadHeader);
            return false;
        }
        m_header = h;
        // The declared size only bounds the picture; memory follows what really arrives.
        m_file.reserve(std::min<qint64>(h.fileSize, 1 << 20));
    }
    const qint64 take = std::min(bytes, m_header.fileSize - m_file.size());
    if (take > 0)
        m_file.append(data, take);
    return true;
}

void PictureAssembly::end(Outcome o)
{
    m_outcome = o;
    if (o != Outcome::Complete)
        m_file.clear();
}

// ---------------------------------------------------------------- RS-232C blocks

void BlockReceiver::finish(Step& s, Outcome o)
{
    end(o);
    m_state = State::Done;
    m_pending.clear();
    s.timer = Step::Timer::Stop;
}

void BlockReceiver::failure(Step& s, bool silence)
{
    if (!silence)
        m_sawNothing = false;
    // Bad blocks count with the time-outs: a line that only ever delivers garbage must end.
    if (++m_failures > kRetryLimit) {
        s.write += QByteArray(2, kCan);
        // Only what follows the picture went wrong: the picture itself is whole.
        finish(s, m_state == State::WaitEot ? Outcome::Complete
                  : m_sawNothing            ? Outcome::TimedOut
                                            : Outcome::TooManyErrors);
        return;
    }
    m_pending.clear();
    s.discardInput = true;
    s.write += kNak;
    s.timer = Step::Timer::Restart;
}

Step BlockReceiver::feed(const QByteArray& bytes)
{
    if (m_state == State::Done)
        return {};
    m_pending += bytes;
    return process();
}

Step BlockReceiver::process()
{
    Step s;
    if (m_state == State::WaitMarker) {
        const qsizetype at = m_pending.indexOf(kRsMarker);
        if (at < 0) {
            KeepTail(m_pending, kRsMarker.size());
            return s;
        }
        // Whatever came with the marker is older than our NAK: not a block.
        m_pending.clear();
        m_state = State::WaitBlock;
        s.started = true;
        s.write += kNak;
        s.timer = Step::Timer::Restart;
        return s;
    }

    while (!m_pending.isEmpty() && m_state != State::Done) {
        const char first = m_pending[0];
        if (first == kEot) {
            m_pending.remove(0, 1);
            s.write += kAck;
            finish(s, complete() ? Outcome::Complete : Outcome::Incomplete);
            return s;
        }
        if (first == kCan) {
            m_pending.remove(0, 1);
            if (m_state == State::WaitEot) {
                finish(s, Outcome::Complete);
                return s;
            }
            if (m_canSeen) {
                finish(s, Outcome::ReaderCancelled);
                return s;
            }
            m_canSeen = true;
            s.write += kAck;
            s.timer = Step::Timer::Restart;
            continue;
        }
        if (first != kSoh) {
            m_pending.remove(0, 1); // line noise between blocks
            continue;
        }
        if (m_pending.size() < kBlockBytes)
            break;

        const QByteArray block = m_pending.left(kBlockBytes);
        m_pending.remove(0, kBlockBytes);
        s.timer = Step::Timer::Restart;
        const uint8_t number = U8(block, 1);
        uint8_t sum = 0;
        for (int i = 3; i < 131; ++i)
            sum = uint8_t(sum + U8(block, i));
        if (uint8_t(number + U8(block, 2)) != 255 || sum != U8(block, 131)) {
            failure(s, false);
            return s;
        }
        m_failures = 0;
        m_sawNothing = true;
        m_canSeen = false;

        if (m_blocks > 0 && number == m_lastBlock) {
            // The sender missed our ACK and sent the block again: acknowledge, keep nothing.
            s.write += kAck;
            continue;
        }
        if (m_state == State::WaitEot) {
            // The declared size is in; a sender that pads or sends past it is answered so it
            // reaches its end, and nothing more is kept.
            m_lastBlock = number;
            s.write += kAck;
            continue;
        }
        if (number != uint8_t(m_lastBlock + 1)) {
            s.write += QByteArray(2, kCan);
            finish(s, Outcome::OutOfSequence);
            return s;
        }
        const bool hadSize = sizeKnown();
        if (!store(block.constData() + 3, 128)) {
            s.write += QByteArray(2, kCan);
            finish(s, Outcome::BadHeader);
            return s;
        }
        s.sizeKnown = s.sizeKnown || !hadSize;
        s.progressed = true;
        m_lastBlock = number;
        ++m_blocks;
        s.write += kAck;
        if (complete())
            m_state = State::WaitEot;
    }
    return s;
}

Step BlockReceiver::timerExpired()
{
    Step s;
    switch (m_state) {
    case State::WaitMarker:
    case State::Done: return s;
    case State::WaitEot:
        // Every byte is in; the end-of-transmission got lost or never comes. Acknowledge it
        // anyway so a sender still waiting for that answer ends too.
        s.write += kAck;
        finish(s, Outcome::Complete);
        return s;
    case State::WaitBlock: break;
    }
    // A block that ends in CAN is the reader giving up in the middle of it.
    if (m_pending.size() >= 2 && m_pending[0] == kSoh && m_pending[m_pending.size() - 2] == kCan) {
        m_pending = QByteArray(1, kCan);
        return process();
    }
    // What is left is the start of a block the sender stopped in: that is silence, not a bad
    // block (a garbled block arrives whole and is counted as bad when it does).
    failure(s, true);
    return s;
}

Step BlockReceiver::overrun()
{
    if (m_state != State::WaitBlock)
        return {};
    Step s;
    failure(s, false);
    return s;
}

Step BlockReceiver::cancel()
{
    Step s;
    if (m_state == State::Done)
        return s;
    // Two CANs: a standard XMODEM sender takes a single one for line noise.
    if (m_state != State::WaitMarker)
        s.write += QByteArray(2, kCan);
    finish(s, Outcome::Cancelled);
    return s;
}

// ---------------------------------------------------------------- USB packets

void PacketReceiver::finish(Step& s, Outcome o)
{
    end(o);
    m_state = State::Done;
    if (o != Outcome::Complete)
        m_pending.clear();
    s.timer = Step::Timer::Stop;
}

Step PacketReceiver::feed(const QByteArray& bytes)
{
    Step s;
    if (m_state == State::Done)
        return s;
    m_pending += bytes;
    s.timer = Step::Timer::Restart;
    if (m_state == State::WaitMarker) {
        const qsizetype at = m_pending.indexOf(kUsbMarker);
        if (at < 0 || m_pending.size() < at + 4) {
            if (at < 0)
                KeepTail(m_pending, kUsbMarker.size());
            return s;
        }
        m_pending.remove(0, at + 4);
        m_state = State::Receiving;
        s.started = true;
    }
    qsizetype used = 0;
    while (m_pending.size() - used >= kPacketBytes) {
        const char* packet = m_pending.constData() + used;
        used += kPacketBytes;
        if (!sizeKnown() && !(packet[1] == 'B' && packet[2] == 'M'))
            continue; // before the picture
        const bool hadSize = sizeKnown();
        if (!store(packet + 1, kPacketBytes - 1)) {
            s.write += kCan;
            finish(s, Outcome::BadHeader);
            return s;
        }
        s.sizeKnown = s.sizeKnown || !hadSize;
        s.progressed = true;
        if (complete()) {
            // What follows the declared size in the last packet is padding; what follows the
            // last packet may already be the next picture and is kept for whoever reads on.
            m_pending.remove(0, used);
            finish(s, Outcome::Complete);
            return s;
        }
    }
    m_pending.remove(0, used);
    return s;
}

Step PacketReceiver::timerExpired()
{
    Step s;
    if (m_state != State::Receiving)
        return s;
    s.discardInput = true;
    s.write += kCan;
    finish(s, Outcome::TimedOut);
    return s;
}

Step PacketReceiver::cancel()
{
    Step s;
    if (m_state == State::Done)
        return s;
    s.write += kCan;
    finish(s, Outcome::Cancelled);
    return s;
}

} // namespace capture
