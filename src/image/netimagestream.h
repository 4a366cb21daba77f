#pragma once

#include "image/capturereceivers.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The picture stream a networked reader sends over TCP, as a passive receiver: fed whatever
// bytes arrived, it finds the start marker, cuts the stream into blocks of the size the stream
// itself announces, and hands back each complete picture with its result text. It never
// waits: a marker split over several reads is remembered between calls, so a silent peer
// costs nothing but its own few bytes.
//
// Stream: "IMG" CR, then either 0xAA 0x55 (1280-byte blocks; the marker and these two bytes
// open a header block) or 0x00 "B" (128-byte blocks; these two open the first data block).
// Every later block is a type byte and a payload: 0 image, 1 last image, 16 result,
// 17 last result. The image payload is the BMP file from its first byte; the first result
// payload is "RD", a 32-bit little-endian length and the result bytes.
namespace capture {

inline constexpr int kNetHeaderBlock = 1280;
inline constexpr int kNetCompatBlock = 128;
// Longest result text taken with a picture. Readers send a decoded code or two; anything
// claiming more is taken for a broken stream.
inline constexpr qint64 kMaxResultBytes = 1024 * 1024;

struct NetPicture {
    QByteArray file; // the BMP file; empty for a stream that ended with its result only
    PictureHeader header;
    QByteArray result; // the result text sent with the picture (may be empty)
};

struct NetStep {
    bool started = false;       // a start marker was found
    bool progressed = false;    // picture or result bytes were stored
    QList<NetPicture> pictures; // complete pictures, in order
    QList<QByteArray> results;  // result texts that became complete, in order
    // The stream declared something no reader sends (a picture size outside the accepted
    // range, an absurd result length): nothing more is taken from it.
    bool refused = false;
    Outcome refusal = Outcome::Running;
};

class NetImageReceiver {
public:
    // Server: pictures come one after another for ever; a picture is complete with its last
    // image block. Client: a picture is complete once its declared size is in, or, when its
    // header block says so, once the last result block is in.
    enum class Role { Server, Client };
    enum class State { SearchMarker, Blocks, Refused };

    explicit NetImageReceiver(Role role) : m_role(role) {}

    NetStep feed(const QByteArray& bytes);

    State state() const { return m_state; }
    int blockSize() const { return m_blockSize; }
    // The picture under way: its declared size (0 until known) and the bytes stored.
    qint64 imageSize() const { return m_header.fileSize; }
    qint64 imageReceived() const { return m_file.size(); }
    const PictureHeader& header() const { return m_header; }
    // Bytes held back while a marker or a block is incomplete.
    qint64 pendingBytes() const { return m_pending.size() - m_consumed; }
    // The marker has been found and no picture has ended since.
    bool pictureUnderWay() const { return m_state == State::Blocks; }

private:
    void searchMarker(NetStep& s);
    void processBlock(const char* b, NetStep& s);
    void resetPicture();
    void refuse(NetStep& s, Outcome why);
    void pictureEnded(NetStep& s, bool keepPicture);

    Role m_role;
    State m_state = State::SearchMarker;
    int m_match = 0; // marker bytes matched so far (see searchMarker)
    int m_blockSize = kNetHeaderBlock;
    bool m_resultEnds = false; // client: the last result block ends the stream
    QByteArray m_pending;
    qint64 m_consumed = 0;
    QByteArray m_firstPrefix; // marker bytes that belong to the stream's first block

    PictureHeader m_header;
    QByteArray m_file;
    qint64 m_resultSize = 0;
    QByteArray m_result;
    bool m_resultComplete = false;
};

} // namespace capture
