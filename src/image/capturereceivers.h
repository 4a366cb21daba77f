#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

// The two ways a reader sends its camera picture over a serial line, as passive receivers: fed
// the bytes that arrived, timer expiries and Cancel, they say what to write back, what to do
// with their timer and when the picture is complete. They never wait and never touch a port.

namespace capture {

inline constexpr char kSoh = 0x01;
inline constexpr char kEot = 0x04;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kCan = 0x18;

// Smallest picture file with both BMP headers, and the largest the program takes in. A reader
// picture of the largest sensor at full size stays well below the limit.
inline constexpr qint64 kMinPictureBytes = 54;
inline constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

// How a capture ended.
enum class Outcome {
    Running,
    Complete,        // the whole declared file arrived
    Cancelled,       // the user (or the program) cancelled
    ReaderCancelled, // the reader sent CAN twice
    TimedOut,        // no data for the time limit (after the retries over RS-232C)
    BadHeader,       // not a BMP file of a size the program accepts
    OutOfSequence,   // a block that is neither the next nor a repeat of the last
    TooManyErrors,   // bad blocks and time-outs beyond the retry limit
    Incomplete,      // the reader ended before the declared size was reached
    ReaderClosed,    // network: the reader closed the connection
};

// Status-line text for a capture that ended without a picture.
QString OutcomeText(Outcome outcome);

// Declared header fields of a picture file, checked before any byte is kept.
struct PictureHeader {
    qint64 fileSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
};
// Reads the header from the first bytes of a file (at least 30 of them); false when they are
// no BMP file or declare a size outside [kMinPictureBytes, kMaxPictureBytes].
bool ParsePictureHeader(const QByteArray& first, PictureHeader& out);

// What a receiver asks of its driver after one call.
struct Step {
    enum class Timer { Keep, Restart, Stop };
    QByteArray write;          // bytes to send to the reader, in order
    Timer timer = Timer::Keep; // the receiver's own timer (block timer / gap timer)
    bool discardInput = false; // empty the port's input before writing
    bool started = false;      // the start marker was seen
    bool sizeKnown = false;    // the header arrived: total() is valid
    bool progressed = false;   // data bytes were stored
};

// Common part of both receivers: the picture being assembled.
class PictureAssembly {
public:
    Outcome outcome() const { return m_outcome; }
    bool finished() const { return m_outcome != Outcome::Running; }
    const PictureHeader& header() const { return m_header; }
    qint64 total() const { return m_header.fileSize; }
    qint64 received() const { return m_file.size(); }
    // The file as received; complete only when outcome() is Complete.
    const QByteArray& file() const { return m_file; }
    QByteArray takeFile() { return std::exchange(m_file, {}); }

protected:
    // Takes up to `bytes` of data; the first call must hold the header. False when the header
    // is refused (the outcome is then BadHeader).
    bool store(const char* data, qint64 bytes);
    bool sizeKnown() const { return m_header.fileSize > 0; }
    bool complete() const { return sizeKnown() && m_file.size() == m_header.fileSize; }
    void end(Outcome o);

    PictureHeader m_header;
    QByteArray m_file;
    Outcome m_outcome = Outcome::Running;
};

// RS-232C: after the start marker "IMG" + CR the reader sends the file in XMODEM checksum
// blocks (SOH, number, its complement, 128 data bytes, sum) started by our NAK. Each block is
// answered ACK or NAK; the last is cut at the declared size; EOT ends the transfer.
class BlockReceiver : public PictureAssembly {
public:
    enum class State { WaitMarker, WaitBlock, WaitEot, Done };
    // Time without a block before the block is asked for again, and how many consecutive
    // failures (time-outs and bad blocks alike) end the capture.
    static constexpr int kBlockTimeoutMs = 800;
    static constexpr int kRetryLimit = 6;
    static constexpr int kBlockBytes = 132;

    State state() const { return m_state; }

    Step feed(const QByteArray& bytes);
    // The block timer ran out.
    Step timerExpired();
    // The port reported an overrun: what is buffered is suspect.
    Step overrun();
    // The user's Cancel: CAN to the reader.
    Step cancel();

private:
    Step process();
    void failure(Step& s, bool silence);
    void finish(Step& s, Outcome o);

    State m_state = State::WaitMarker;
    QByteArray m_pending;
    uint8_t m_lastBlock = 0;  // number of the last block stored
    qint64 m_blocks = 0;      // blocks stored
    bool m_sawNothing = true; // only silence since the last good block
    int m_failures = 0;       // consecutive bad blocks and time-outs
    bool m_canSeen = false;
};

// USB virtual COM port: after a 4-byte start marker ("IMG" + one byte) the file follows in
// 128-byte packets whose byte 0 is not data. Packets before the one that starts with "BM" are
// dropped. No acknowledgements; a gap in the data ends the capture.
class PacketReceiver : public PictureAssembly {
public:
    enum class State { WaitMarker, Receiving, Done };
    static constexpr int kGapTimeoutMs = 2500;
    static constexpr int kPacketBytes = 128;

    State state() const { return m_state; }

    Step feed(const QByteArray& bytes);
    // No data for the gap time. Waiting for the marker this changes nothing: the reader may
    // still be waiting for a code to read; only Cancel ends that wait.
    Step timerExpired();
    Step cancel();
    // Bytes that came after the last packet of a complete picture: a reader sending pictures
    // back to back may have started the next one in the same read.
    QByteArray takeRest() { return std::exchange(m_pending, {}); }

private:
    void finish(Step& s, Outcome o);

    State m_state = State::WaitMarker;
    QByteArray m_pending;
};

} // namespace capture
