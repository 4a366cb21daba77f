#pragma once

#include <QByteArray>
#include <QString>

// The simulated reader's camera: the pictures it sends and the two ways it sends them.
namespace simcamera {

// Faults the camera can be asked to make, once per picture.
enum class Fault {
    None,
    BadChecksum, // block 2 goes out first with a wrong checksum
    RepeatBlock, // block 2 is sent a second time after it was acknowledged
    Silence,     // the camera stops sending in the middle of the picture
    Cancel,      // RS-232C: the camera gives up with CAN CAN after block 2
};
// "bad-checksum", "repeat", "silence", "cancel", "none"; false for anything else.
bool ParseFault(const QString& text, Fault& out);

// An 8-bit grey BMP test picture: a diagonal gradient with a frame and a cross, so a viewer
// shows at a glance whether rows or columns were lost. Size option 0–3 halves the picture
// each step from 640 x 480.
QByteArray TestPicture(int sizeOption, int seed = 0);

// RS-232C: "IMG" + CR, then XMODEM checksum blocks started by the receiver's NAK.
class BlockSender {
public:
    BlockSender(QByteArray file, Fault fault);

    QByteArray start() const { return QByteArrayLiteral("IMG\r"); }
    // One byte from the receiver (ACK, NAK or CAN); returns what to send back.
    QByteArray onByte(char c);
    bool done() const { return m_state == State::Done; }
    // The receiver took every block and the end of transmission.
    bool delivered() const { return m_delivered; }

private:
    enum class State { WaitStart, Sending, WaitEotAck, Done };
    QByteArray block(int index, bool spoil) const;

    QByteArray m_file;
    Fault m_fault;
    State m_state = State::WaitStart;
    int m_index = 0; // block being sent, from 0
    int m_blocks = 0;
    bool m_faultDone = false;
    bool m_delivered = false;
};

// USB: the marker "IMG" + one byte, then 128-byte packets whose byte 0 is a counter and bytes
// 1–127 the file, the last packet padded. With Fault::Silence only half the packets come.
QByteArray UsbStream(const QByteArray& file, Fault fault);

} // namespace simcamera

namespace simcamera {

// Network stream: "IMG" CR 0xAA 0x55 and the rest of a 1280-byte header block (byte 9 = 255
// when the result ends the stream), then typed blocks: the result first (16 …, 17 last, "RD" +
// length + text) unless `resultLast`, the picture (0 …, 1 last), and with `resultLast` the result
// after it. `compat`: 128-byte blocks, "IMG" CR then the picture from 0x00 "BM…", no result.
QByteArray NetStream(const QByteArray& file, const QByteArray& result, bool compat = false, bool resultLast = false);

} // namespace simcamera
