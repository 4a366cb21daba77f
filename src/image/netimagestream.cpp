/*
 * Turns whatever bytes arrive from a networked reader into pictures and result texts. feed appends
 * the bytes to m_pending, and searchMarker finds the start marker and fixes the block size. Each
 * full block then goes to processBlock, which stores image bytes up to the size the BMP header
 * declares and result bytes up to their declared length. pictureEnded packages what is complete
 * and sends the receiver back to marker search, while refuse stops it for good. Handled bytes are
 * trimmed from m_pending only at the end of feed, so the block pointers taken inside the loop stay
 * valid.
 */
#include "image/netimagestream.h"

#include <QtEndian>
#include <algorithm>

namespace capture {

namespace {

constexpr char kHeaderMarker[] = {'I', 'M', 'G', '\r', char(0xAA), 0x55};
constexpr char kCompatMarker[] = {0x00, 'B'};

// The block must have the header size and start with the six marker bytes, so a 128-byte block is
// never a header block.
bool isHeaderBlock(const char* b, int size) { return size == kNetHeaderBlock && std::equal(b, b + 6, kHeaderMarker); }

} // namespace

NetStep NetImageReceiver::feed(const QByteArray& bytes)
{
    NetStep s;
    // Once refused, input is dropped without being stored, so m_pending never grows again.
    if (m_state == State::Refused)
        return s;
    m_pending.append(bytes);
    // One read can hold several pictures. Marker search may switch to Blocks, and a block may end
    // the picture and switch back to SearchMarker, so the loop runs until neither state can go
    // further.
    for (;;) {
        if (m_state == State::SearchMarker) {
            searchMarker(s);
            if (m_state == State::SearchMarker)
                break;
            continue;
        }
        if (m_state != State::Blocks)
            break;
        // The first block of a stream begins with the marker's own tail, already consumed.
        const QByteArray& prefix = m_firstPrefix;
        // The first block after the marker lacks the bytes kept in m_firstPrefix. For example, a
        // header stream needs 1280 − 6 = 1274 more bytes and a compatible stream 128 − 2 = 126.
        const qint64 need = m_blockSize - prefix.size();
        // A partial block stays in m_pending and is completed by a later call.
        if (m_pending.size() - m_consumed < need)
            break;
        if (prefix.isEmpty()) {
            const char* b = m_pending.constData() + m_consumed;
            m_consumed += m_blockSize;
            processBlock(b, s);
        } else {
            // The first block is rebuilt with its prefix so processBlock sees it from its first
            // byte, where the header check and the type and payload offsets expect it.
            QByteArray block = prefix + m_pending.mid(m_consumed, need);
            m_consumed += need;
            m_firstPrefix.clear();
            processBlock(block.constData(), s);
        }
    }
    // After a refusal every held byte is dropped. Otherwise only the handled bytes go: a partly
    // matched marker lives on in m_match, and a partial block stays in m_pending.
    if (m_state == State::Refused) {
        m_pending.clear();
        m_consumed = 0;
    } else if (m_consumed > 0) {
        m_pending.remove(0, m_consumed);
        m_consumed = 0;
    }
    return s;
}

// Byte by byte, keeping how far the marker has matched: "I" (re)starts it, each marker byte in
// its place advances it, a marker byte out of place resets it, any other byte is passed over.
void NetImageReceiver::searchMarker(NetStep& s)
{
    const char* p = m_pending.constData();
    const qint64 end = m_pending.size();
    while (m_consumed < end) {
        const auto c = static_cast<unsigned char>(p[m_consumed++]);
        int next = m_match;
        switch (c) {
        case 'I': next = 1; break;
        case 'M': next = m_match == 1 ? 2 : 0; break;
        case 'G': next = m_match == 2 ? 3 : 0; break;
        case '\r': next = m_match == 3 ? 4 : 0; break;
        case 0xAA: next = m_match == 4 ? 5 : 0; break;
        // Both markers share "IMG" CR, so the fifth byte decides the variant: 0xAA leads to step 5
        // and 0x00 to step 6.
        case 0x00: next = m_match == 4 ? 6 : 0; break;
        case 0x55:
            if (m_match == 5) {
                m_blockSize = kNetHeaderBlock;
                // The six marker bytes become the head of the first block, which is where
                // isHeaderBlock looks for them.
                m_firstPrefix = QByteArray(kHeaderMarker, sizeof kHeaderMarker);
                next = -1;
            } else {
                next = 0;
            }
            break;
        case 'B':
            if (m_match == 6) {
                m_blockSize = kNetCompatBlock;
                // These two bytes are the first data block's type byte 0 and the first byte of its
                // payload, so the "BM" check in processBlock still sees the "B".
                m_firstPrefix = QByteArray(kCompatMarker, sizeof kCompatMarker);
                // Without a header block the marker is where a new picture begins.
                resetPicture();
                next = -1;
            } else {
                next = 0;
            }
            break;
        default: break;
        }
        if (next < 0) {
            m_match = 0;
            m_state = State::Blocks;
            s.started = true;
            return;
        }
        m_match = next;
    }
}

void NetImageReceiver::processBlock(const char* b, NetStep& s)
{
    // A header block arriving mid-stream also starts a new picture and discards any partial one.
    if (isHeaderBlock(b, m_blockSize)) {
        resetPicture();
        // For a client only: when byte 9 of the header block is 255, the picture ends with the
        // last result block instead of when its image bytes are complete.
        m_resultEnds = m_role == Role::Client && static_cast<unsigned char>(b[9]) == 255;
        return;
    }
    const int type = static_cast<unsigned char>(b[0]);
    const char* payload = b + 1;
    const qint64 payloadBytes = m_blockSize - 1;

    if (type == 0 || type == 1) {
        // The header is parsed only from an image block whose payload starts with "BM" while no
        // size is known. Later blocks only add bytes.
        if (m_header.fileSize == 0 && payload[0] == 'B' && payload[1] == 'M') {
            PictureHeader h;
            if (!ParsePictureHeader(QByteArray(payload, int(payloadBytes)), h)) {
                refuse(s, Outcome::BadHeader);
                return;
            }
            m_header = h;
        }
        if (m_header.fileSize > 0) {
            // Bytes beyond the declared size are not stored. For a 1000-byte file in 1279-byte
            // payloads, the first block gives 1000 bytes and each later one gives 0.
            const qint64 take = std::min(m_header.fileSize - m_file.size(), payloadBytes);
            if (take > 0) {
                m_file.append(payload, take);
                s.progressed = true;
            }
        }
        const bool complete = m_header.fileSize > 0 && m_file.size() == m_header.fileSize;
        if (m_role == Role::Server) {
            // Only a picture whose every declared byte arrived is handed on; a last block
            // without one (no header, bytes missing) ends nothing but the attempt.
            if (type == 1)
                pictureEnded(s, complete);
        } else if (complete && !m_resultEnds) {
            // A client without the result-end flag ends as soon as the last declared byte is
            // stored; it does not wait for a type-1 block.
            pictureEnded(s, true);
        }
        return;
    }

    if (type == 16 || type == 17) {
        const char* data = payload;
        qint64 room = payloadBytes;
        if (m_resultSize == 0) {
            // The length sits after the type byte and "RD", and the text starts right after its
            // four bytes. A first result block without this heading stores nothing.
            if (payload[0] == 'R' && payload[1] == 'D' && static_cast<unsigned char>(b[6]) < 127) {
                const qint64 length = qFromLittleEndian<quint32>(b + 3);
                if (length > kMaxResultBytes) {
                    refuse(s, Outcome::BadHeader);
                    return;
                }
                m_resultSize = length;
                m_result.clear();
                m_resultComplete = false;
                data = b + 7;
                room = m_blockSize - 7;
            } else {
                room = 0;
            }
        }
        if (m_resultSize > 0 && !m_resultComplete) {
            // Up to the declared length: what follows it in the block is padding.
            const qint64 take = std::min(m_resultSize - m_result.size(), room);
            if (take > 0) {
                m_result.append(data, take);
                s.progressed = true;
            }
            // m_resultComplete stops later result blocks from appending until the picture is
            // reset.
            if (m_result.size() == m_resultSize) {
                m_resultComplete = true;
                s.results.append(m_result);
            }
        }
        // The picture ends here even if its image is incomplete; pictureEnded then returns a
        // result-only picture.
        if (type == 17 && m_role == Role::Client && m_resultEnds)
            pictureEnded(s, true);
    }
}

void NetImageReceiver::resetPicture()
{
    // Only the picture and result are cleared; the state, block size and result-end flag are left
    // for the callers.
    m_header = PictureHeader{};
    m_file = QByteArray();
    m_resultSize = 0;
    m_result = QByteArray();
    m_resultComplete = false;
}

void NetImageReceiver::refuse(NetStep& s, Outcome why)
{
    // Refused is final: feed returns at once for every later call.
    m_state = State::Refused;
    s.refused = true;
    s.refusal = why;
    resetPicture();
}

void NetImageReceiver::pictureEnded(NetStep& s, bool keepPicture)
{
    if (keepPicture) {
        NetPicture p;
        // The file goes into the picture only when every declared byte is in; otherwise p.file
        // stays empty.
        if (m_header.fileSize > 0 && m_file.size() == m_header.fileSize) {
            p.file = std::move(m_file);
            p.header = m_header;
        }
        if (m_resultComplete)
            p.result = m_result;
        // A server drops a picture without a file, while a client keeps result-only pictures.
        if (!p.file.isEmpty() || m_role == Role::Client)
            s.pictures.append(std::move(p));
    }
    resetPicture();
    // The next picture needs a new marker, which also chooses its block size again.
    m_state = State::SearchMarker;
    m_match = 0;
    m_firstPrefix.clear();
}

} // namespace capture
