#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

// Byte streams a reader sends during a picture capture, built independently of the receivers.
namespace CaptureBytes {

// A file that passes as a BMP picture of `size` bytes: "BM", the size, a 40-byte information
// header with 16 x 8 pixels at 8 bits, then a counting pattern.
inline QByteArray File(int size, int seed = 7)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    if (size >= 2) {
        b[0] = 'B';
        b[1] = 'M';
    }
    auto put32 = [&](int at, uint32_t v) {
        if (at + 4 <= size)
            qToLittleEndian(v, b.data() + at);
    };
    put32(2, uint32_t(size));
    put32(14, 40);
    put32(18, 16);
    put32(22, 8);
    if (size > 29) {
        b[28] = 8;
        b[29] = 0;
    }
    return b;
}

// XMODEM checksum blocks of `file`, numbered from 1, the last padded with SUB (0x1A).
inline QList<QByteArray> Blocks(const QByteArray& file)
{
    QList<QByteArray> out;
    for (int at = 0, n = 1; at < file.size(); at += 128, ++n) {
        QByteArray data = file.mid(at, 128);
        data.append(QByteArray(128 - data.size(), '\x1a'));
        uint8_t sum = 0;
        for (char c : data)
            sum = uint8_t(sum + uint8_t(c));
        QByteArray block;
        block += char(0x01);
        block += char(n & 0xFF);
        block += char(255 - (n & 0xFF));
        block += data;
        block += char(sum);
        out.append(block);
    }
    return out;
}

// 128-byte USB packets: byte 0 is a packet counter, bytes 1–127 carry the file. Trailing room
// in the last packet is filled with 0xEE.
inline QList<QByteArray> Packets(const QByteArray& file)
{
    QList<QByteArray> out;
    for (int at = 0, n = 0; at < file.size(); at += 127, ++n) {
        QByteArray p(1, char(n & 0xFF));
        p += file.mid(at, 127);
        p.append(QByteArray(128 - p.size(), '\xee'));
        out.append(p);
    }
    return out;
}

inline QByteArray Joined(const QList<QByteArray>& parts)
{
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    return all;
}

} // namespace CaptureBytes
