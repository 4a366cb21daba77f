#pragma once

// A reader over the input bytes that never runs past their end.

#include "fuzzcheck.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }
    size_t left() const { return m_size - m_at; }

    // The next byte, or `fallback` once the input is used up.
    uint8_t byte(uint8_t fallback = 0) { return empty() ? fallback : m_data[m_at++]; }

    // Up to `n` bytes.
    QByteArray take(size_t n)
    {
        const size_t k = n < left() ? n : left();
        QByteArray b(reinterpret_cast<const char*>(m_data + m_at), qsizetype(k));
        m_at += k;
        return b;
    }

    QByteArray rest() { return take(left()); }

    // The bytes up to (not including) the first `separator`, which is passed over; everything
    // left when there is none.
    QByteArray until(char separator)
    {
        size_t end = m_at;
        while (end < m_size && m_data[end] != uint8_t(separator))
            ++end;
        QByteArray b = take(end - m_at);
        if (!empty())
            ++m_at;
        return b;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Cuts `bytes` into pieces whose sizes follow `seed`, so one input also says how a link or a
// socket would have delivered it: sizes 1 to 64, now and then one large piece.
template <typename F>
void InPieces(const QByteArray& bytes, uint32_t seed, F&& piece)
{
    uint32_t x = seed | 1u;
    qsizetype at = 0;
    while (at < bytes.size()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const qsizetype n = (x & 0x300) == 0x300 ? 1 + qsizetype(x % 4096) : 1 + qsizetype(x % 64);
        piece(bytes.mid(at, n));
        at += n;
    }
}
