/*
 * Tests the simulated camera: BlockSender answers receiver bytes with XMODEM-style 132-byte
 * checksum blocks, UsbStream lays a file out as one stream, TestPicture builds picture files and
 * ParseFault reads a fault name. Exchange plays the receiver, starting with NAK, acknowledging
 * good blocks and recording block numbers, so each fault shows up as a changed sequence.
 */
#include "camera.h"

#include <QList>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace simcamera;

namespace {

constexpr char ACK = 0x06, NAK = 0x15, CAN = 0x18, EOT = 0x04, SOH = 0x01;

// Sets "BM" and the total size as a little-endian 32-bit value at offset 2, then fills the rest
// with 'x', so reassembled data can be compared byte for byte.
QByteArray File(int size)
{
    QByteArray b(size, 'x');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(size), b.data() + 2);
    return b;
}

// A good block is SOH, a block number and its complement adding to 255, 128 data bytes at 3..130,
// and at 131 the low 8 bits of their sum.
bool SumOk(const QByteArray& block)
{
    uint8_t sum = 0;
    for (int i = 3; i < 131; ++i)
        sum = uint8_t(sum + uint8_t(block[i]));
    return block.size() == 132 && block[0] == SOH && uint8_t(block[1] + block[2]) == 255 && sum == uint8_t(block[131]);
}

// Plays a receiver that answers every block with ACK (or NAK when its sum is wrong) and
// returns the numbers of the blocks it got, in order; -1 stands for EOT.
QList<int> Exchange(BlockSender& s, QByteArray* reassembled = nullptr)
{
    QList<int> got;
    QByteArray out = s.onByte(NAK);
    // The guard caps the exchange at 100 steps, so a sender that never ends cannot hang the test.
    for (int guard = 0; guard < 100; ++guard) {
        if (out == QByteArray(1, EOT)) {
            got.append(-1);
            s.onByte(ACK);
            break;
        }
        if (out.isEmpty() || out.startsWith(CAN)) {
            got.append(out.isEmpty() ? -2 : -3); // silence, cancel
            break;
        }
        const bool ok = SumOk(out);
        // A bad block is recorded as 0 and answered with NAK so the sender sends it again.
        got.append(ok ? uint8_t(out[1]) : 0);
        if (ok && reassembled)
            *reassembled += out.mid(3, 128);
        out = s.onByte(ok ? ACK : NAK);
    }
    return got;
}

} // namespace

TEST(SimCamera, SendsBlocksAndWaitsForTheAnswerToEot)
{
    const QByteArray file = File(300);
    BlockSender s(file, Fault::None);
    EXPECT_EQ(s.start(), QByteArray("IMG\r"));
    EXPECT_TRUE(s.onByte(ACK).isEmpty()); // nothing before the receiver's NAK
    QByteArray data;
    // 300 bytes need three 128-byte blocks; the last holds 44 file bytes and 3 × 128 − 300 = 84
    // bytes of 0x1A padding.
    EXPECT_EQ(Exchange(s, &data), (QList<int>{1, 2, 3, -1}));
    EXPECT_TRUE(s.delivered());
    EXPECT_EQ(data.left(300), file);
    EXPECT_EQ(data.mid(300), QByteArray(84, '\x1a'));
}

TEST(SimCamera, Faults)
{
    struct Case {
        Fault fault;
        QList<int> blocks; // 0: a block with a bad sum
        bool delivered;
    };
    const Case cases[] = {
        {Fault::BadChecksum, {1, 0, 2, 3, -1}, true},
        {Fault::RepeatBlock, {1, 2, 2, 3, -1}, true},
        {Fault::Silence, {1, 2, -2}, false},
        {Fault::Cancel, {1, 2, -3}, false},
    };
    for (const Case& c : cases) {
        BlockSender s(File(300), c.fault);
        EXPECT_EQ(Exchange(s), c.blocks) << int(c.fault);
        EXPECT_EQ(s.delivered(), c.delivered) << int(c.fault);
    }
}

TEST(SimCamera, UsbStreamAndTestPicture)
{
    const QByteArray file = File(300);
    const QByteArray stream = UsbStream(file, Fault::None);
    ASSERT_EQ(stream.size(), 4 + 3 * 128);
    EXPECT_TRUE(stream.startsWith("IMG"));
    // The stream has a 4-byte header, then 128-byte blocks whose first byte is skipped here: 127 +
    // 127 + 46 = 300 file bytes taken from offsets 5, 133 and 261.
    EXPECT_EQ(stream.mid(4 + 1, 127) + stream.mid(4 + 129, 127) + stream.mid(4 + 257, 46), file);
    EXPECT_EQ(UsbStream(file, Fault::Silence).size(), 4 + 1 * 128);
    const QByteArray picture = TestPicture(0);
    // The size is 54 + 1024 bytes plus one byte per pixel, 640 × 480 for picture 0 and 80 × 60 for
    // picture 3, and offset 2 holds that total.
    EXPECT_EQ(picture.size(), 54 + 1024 + 640 * 480);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(picture.constData() + 2), uint32_t(picture.size()));
    EXPECT_EQ(TestPicture(3).size(), 54 + 1024 + 80 * 60);
    Fault f;
    EXPECT_TRUE(ParseFault(QStringLiteral("repeat"), f));
    EXPECT_EQ(f, Fault::RepeatBlock);
    EXPECT_FALSE(ParseFault(QStringLiteral("loud"), f));
}
