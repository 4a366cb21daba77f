#pragma once

#include <QByteArray>
#include <QtEndian>

// Picture streams the way a networked reader sends them, built independently of the receiver.
namespace NetStreamBytes {

// Typed blocks of `blockSize` bytes carrying `data`, the last one of type `lastType`; the room
// after the data in the last block is filled with 0xEE.
inline QByteArray Typed(const QByteArray& data, int blockSize, char type, char lastType)
{
    QByteArray out;
    const int room = blockSize - 1;
    for (int at = 0; at < data.size() || at == 0; at += room) {
        const bool last = at + room >= data.size();
        QByteArray block(1, last ? lastType : type);
        block += data.mid(at, room);
        block.append(QByteArray(blockSize - block.size(), '\xee'));
        out += block;
        if (last)
            break;
    }
    return out;
}

// The result payload: "RD", the length, the text.
inline QByteArray Result(const QByteArray& text, quint32 declared)
{
    QByteArray r("RD");
    QByteArray len(4, '\0');
    qToLittleEndian(declared, len.data());
    return r + len + text;
}

inline QByteArray Header(bool resultEnds = false)
{
    QByteArray h("IMG\r");
    h += char(0xAA);
    h += char(0x55);
    h.append(QByteArray(1280 - h.size(), '\0'));
    if (resultEnds)
        h[9] = char(0xFF);
    return h;
}

// 1280-byte stream for the image server: header, result blocks, image blocks.
inline QByteArray ServerStream(const QByteArray& file, const QByteArray& result = {})
{
    QByteArray s = Header();
    if (!result.isEmpty())
        s += Typed(Result(result, quint32(result.size())), 1280, 16, 17);
    s += Typed(file, 1280, 0, 1);
    return s;
}

// 128-byte stream: "IMG" CR then blocks from the BMP's first byte (the first block is 0x00 "BM…").
inline QByteArray CompatStream(const QByteArray& file) { return QByteArray("IMG\r") + Typed(file, 128, 0, 1); }

// TCP client stream: image blocks, then (with `resultEnds`) result blocks ending the stream.
inline QByteArray ClientStream(const QByteArray& file, const QByteArray& result = {}, bool resultEnds = false)
{
    QByteArray s = Header(resultEnds);
    s += Typed(file, 1280, 0, 1);
    if (!result.isEmpty())
        s += Typed(Result(result, quint32(result.size())), 1280, 16, 17);
    return s;
}

} // namespace NetStreamBytes
