/*
 * Makes what the simulated reader's camera sends: a synthetic grey BMP test picture, its RS-232C
 * transfer as XMODEM checksum blocks, its USB packet stream, and its network stream of typed
 * blocks. BlockSender is a state machine: after start() gives the opening marker, each receiver
 * byte passed to onByte returns the bytes to send back, until done(). Each requested fault is made
 * at most once per sender, around the second block. The USB and network builders return the whole
 * stream in one array.
 */
#include "camera.h"

#include <QtEndian>
#include <cstdlib>

namespace simcamera {

namespace {

constexpr char kSoh = 0x01;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;

} // namespace

// Input is trimmed and lower-cased, so " Repeat " matches and empty text means none; on false,
// `out` keeps its old value.
bool ParseFault(const QString& text, Fault& out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("none") || t.isEmpty())
        out = Fault::None;
    else if (t == QLatin1String("bad-checksum"))
        out = Fault::BadChecksum;
    else if (t == QLatin1String("repeat"))
        out = Fault::RepeatBlock;
    else if (t == QLatin1String("silence"))
        out = Fault::Silence;
    else if (t == QLatin1String("cancel"))
        out = Fault::Cancel;
    else
        return false;
    return true;
}

QByteArray TestPicture(int sizeOption, int seed)
{
    // Options outside 0–3 fall back to full size; option 3 gives 640 >> 3 by 480 >> 3, that is 80
    // x 60.
    const int shift = sizeOption >= 0 && sizeOption <= 3 ? sizeOption : 0;
    const int width = 640 >> shift;
    const int height = 480 >> shift;
    // Rows are padded to a multiple of four bytes; all four widths already are, so stride equals
    // width here.
    const int stride = (width + 3) & ~3;
    // A 14-byte file header, a 40-byte info header and a 256-entry four-byte palette put pixels at
    // 1078, so full size is 1078 + 640 x 480 = 308278 bytes.
    const int offset = 14 + 40 + 256 * 4;
    const int size = offset + stride * height;
    QByteArray b(size, '\0');
    auto put16 = [&](int at, uint16_t v) { qToLittleEndian(v, b.data() + at); };
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    // BMP layout: file size at 2, pixel offset at 10, info header size at 14, width at 18,
    // positive height at 22 (rows bottom-up), one plane at 26, 8 bits per pixel at 28, image size
    // at 34 and 256 palette colours at 46; compression at 30 stays zero.
    put32(2, uint32_t(size));
    put32(10, uint32_t(offset));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, 8);
    put32(34, uint32_t(stride * height));
    put32(46, 256);
    for (int i = 0; i < 256; ++i) {
        char* p = b.data() + 54 + 4 * i;
        // Palette entry i is grey level i, with blue, green and red equal and the fourth byte
        // zero, so a pixel value is its brightness.
        p[0] = p[1] = p[2] = char(i);
    }
    for (int y = 0; y < height; ++y) {
        char* row = b.data() + offset + (height - 1 - y) * stride; // bottom-up rows
        for (int x = 0; x < width; ++x) {
            // Average of a horizontal and a vertical 0–255 ramp plus the seed, wrapped to a byte:
            // at (100, 100) in 640 x 480, (39 + 53) / 2 = 46; max(1, …) guards a one-pixel side.
            int v = (x * 255 / std::max(1, width - 1) + y * 255 / std::max(1, height - 1)) / 2 + seed;
            // A four-pixel frame and a cross three pixels wide through the centre are painted
            // black.
            const bool frame = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            const bool cross = std::abs(x - width / 2) < 2 || std::abs(y - height / 2) < 2;
            if (frame || cross)
                v = 0;
            row[x] = char(v & 0xFF);
        }
    }
    return b;
}

// The block count rounds up: 300 bytes make three 128-byte blocks, an empty file none.
BlockSender::BlockSender(QByteArray file, Fault fault)
    : m_file(std::move(file)), m_fault(fault), m_blocks(int((m_file.size() + 127) / 128))
{}

QByteArray BlockSender::block(int index, bool spoil) const
{
    QByteArray data = m_file.mid(qsizetype(index) * 128, 128);
    // A short last block is padded to 128 bytes with 0x1A.
    data.append(QByteArray(128 - data.size(), '\x1a'));
    uint8_t sum = 0;
    for (char c : data)
        sum = uint8_t(sum + uint8_t(c));
    // Block numbers start at 1 and wrap at 256, each followed by its complement, so index 255 is
    // numbered 0; with data and checksum a block is 132 bytes.
    const int number = (index + 1) & 0xFF;
    QByteArray out;
    out.reserve(132);
    out += kSoh;
    out += char(number);
    out += char(255 - number);
    out += data;
    // A spoiled checksum is one more than the true byte sum modulo 256.
    out += char(spoil ? sum + 1 : sum);
    return out;
}

QByteArray BlockSender::onByte(char c)
{
    switch (m_state) {
    case State::WaitStart:
        // Only the receiver's NAK starts the transfer, and other bytes before it are ignored; an
        // empty file goes straight to EOT.
        if (c != kNak)
            return {};
        m_state = State::Sending;
        m_index = 0;
        if (m_blocks == 0) {
            m_state = State::WaitEotAck;
            return QByteArray(1, kEot);
        }
        return block(0, false);
    case State::Sending:
        if (c == kCan) {
            m_state = State::Done;
            return {};
        }
        // A NAK resends the current block unchanged, which is also how the spoiled second block
        // gets repaired.
        if (c == kNak)
            return block(m_index, false);
        if (c != kAck)
            return {};
        // m_index 1 here means this ACK was for the second block, so these faults need at least
        // two blocks. RepeatBlock resends that block without advancing, so the receiver gets it
        // twice and its next ACK moves on; Silence and Cancel end the sender.
        if (m_index == 1 && !m_faultDone && m_fault != Fault::None && m_fault != Fault::BadChecksum) {
            m_faultDone = true;
            switch (m_fault) {
            case Fault::RepeatBlock: return block(1, false); // as if our ACK had been lost
            case Fault::Silence: m_state = State::Done; return {};
            case Fault::Cancel: m_state = State::Done; return QByteArray(2, kCan);
            default: break;
            }
        }
        ++m_index;
        if (m_index >= m_blocks) {
            m_state = State::WaitEotAck;
            return QByteArray(1, kEot);
        }
        // After the first block's ACK the second block goes out once with a bad checksum, and the
        // receiver's NAK brings the good copy.
        if (m_index == 1 && m_fault == Fault::BadChecksum && !m_faultDone) {
            m_faultDone = true;
            return block(1, true);
        }
        return block(m_index, false);
    case State::WaitEotAck:
        if (c == kAck) {
            m_delivered = true;
            m_state = State::Done;
            return {};
        }
        // EOT is repeated on each NAK until an ACK or CAN arrives.
        if (c == kNak)
            return QByteArray(1, kEot);
        if (c == kCan)
            m_state = State::Done;
        return {};
    case State::Done: return {};
    }
    return {};
}

QByteArray UsbStream(const QByteArray& file, Fault fault)
{
    QByteArray out("IMG", 3);
    out += '\0';
    // 127 file bytes per packet, rounded up: 300 bytes give three packets, the last with 46 bytes
    // after its counter and 81 zero bytes of padding.
    const int packets = int((file.size() + 126) / 127);
    // Silence keeps half the packets rounded down, so three become one; an empty file gives only
    // the four-byte marker.
    const int send = fault == Fault::Silence ? packets / 2 : packets;
    for (int i = 0; i < send; ++i) {
        // The counter byte wraps at 256.
        QByteArray p(1, char(i & 0xFF));
        p += file.mid(qsizetype(i) * 127, 127);
        p.append(QByteArray(128 - p.size(), '\0'));
        out += p;
    }
    return out;
}

} // namespace simcamera

namespace simcamera {

namespace {

QByteArray TypedBlocks(const QByteArray& data, int blockSize, char type, char lastType)
{
    QByteArray out;
    // Each block is a type byte and blockSize − 1 data bytes: 300 bytes in 128-byte blocks start
    // at 0, 127 and 254, the third being last since 254 + 127 ≥ 300. Empty data still gives one
    // block of the last type.
    const int room = blockSize - 1;
    for (qsizetype at = 0;; at += room) {
        const bool last = at + room >= data.size();
        QByteArray block(1, last ? lastType : type);
        block += data.mid(at, room);
        block.append(QByteArray(blockSize - block.size(), '\0'));
        out += block;
        if (last)
            break;
    }
    return out;
}

QByteArray ResultBlocks(const QByteArray& result)
{
    // The result payload is "RD", a four-byte little-endian length, then the result text.
    QByteArray payload("RD");
    QByteArray length(4, '\0');
    qToLittleEndian(quint32(result.size()), length.data());
    return TypedBlocks(payload + length + result, 1280, 16, 17);
}

} // namespace

QByteArray NetStream(const QByteArray& file, const QByteArray& result, bool compat, bool resultLast)
{
    // Compat streams ignore `result` and `resultLast`.
    if (compat)
        return QByteArrayLiteral("IMG\r") + TypedBlocks(file, 128, 0, 1);
    QByteArray header("IMG\r\xaa\x55", 6);
    header.append(QByteArray(1280 - header.size(), '\0'));
    // Header byte 9 marks a trailing result only when there is one; an empty result adds no result
    // blocks in either order.
    if (resultLast && !result.isEmpty())
        header[9] = char(0xFF);
    QByteArray out = header;
    if (!resultLast && !result.isEmpty())
        out += ResultBlocks(result);
    out += TypedBlocks(file, 1280, 0, 1);
    if (resultLast && !result.isEmpty())
        out += ResultBlocks(result);
    return out;
}

} // namespace simcamera
