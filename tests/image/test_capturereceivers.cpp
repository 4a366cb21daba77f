/*
 * Drives the two picture receivers by hand, with no port or timer. Each test feeds bytes,
 * time-outs, overruns or cancels. It then checks the Step each call returns, the receiver's state
 * and outcome, and the file it keeps. BlockReceiver waits for its marker and answers every RS-232C
 * block with one byte. It ends on EOT, on a time-out once the size declared in the BMP header is
 * in, or with two CANs on errors. PacketReceiver takes USB packets after its own marker, writes
 * nothing while data flows and stops by itself at the declared size. The CaptureBytes helpers
 * supply the test files and their framings.
 */
#include "image/capturereceivers.h"

#include "capturebytes.h"

#include <gtest/gtest.h>

using namespace capture;
using CaptureBytes::Blocks;
using CaptureBytes::File;
using CaptureBytes::Packets;

namespace {

// The RS-232C start marker. Anything before it is noise the receiver skips, and it may arrive
// split across reads.
const QByteArray kMarker("IMG\r");
// Single-byte answers as the receiver writes them, so expected output can be built as NAK +
// ACK.repeated(n).
const QByteArray ACK(1, kAck);
const QByteArray NAK(1, kNak);
// Every block test that ends with CAN expects this pair on the line. The USB receiver writes a
// single CAN instead.
const QByteArray CAN2(2, kCan);

// Runs a receiver over a sequence of inputs and collects everything it asked to write.
struct BlockRun {
    BlockReceiver rx;
    // Every byte the receiver asked to write, across all calls and in order. Tests compare it
    // whole.
    QByteArray written;
    // The Step of the most recent call, kept for its flags: started, discardInput and timer.
    Step last;
    void feed(const QByteArray& b) { take(rx.feed(b)); }
    void timeout() { take(rx.timerExpired()); }
    // Tests that call cancel() or overrun() directly pass the returned Step here, so its writes
    // are counted like those of feed() and timerExpired().
    void take(const Step& s)
    {
        written += s.write;
        last = s;
    }
};

// Spoils one byte of a block. XOR with 0x55 always changes the byte, so the number, complement,
// data or checksum at that offset no longer agrees. The block is taken by value, so the caller's
// copy stays good for a later resend.
QByteArray Corrupt(QByteArray block, int at)
{
    block[at] = char(block[at] ^ 0x55);
    return block;
}

} // namespace

// ---------------------------------------------------------------- RS-232C blocks

// Whole blocks (only EOT tells the end) and last blocks of 1 to 127 bytes.
class BlockSizes : public ::testing::TestWithParam<int> {};

TEST_P(BlockSizes, ReceivesTheFileByteExactAndAnswersEveryBlock)
{
    const QByteArray file = File(GetParam());
    const auto blocks = Blocks(file);
    BlockRun r;
    // The marker follows other reader output in the same read. That first feed alone must start
    // the transfer and write the opening NAK.
    r.feed("OK\r" + kMarker);
    EXPECT_TRUE(r.last.started);
    EXPECT_EQ(r.written, NAK);
    for (const QByteArray& b : blocks)
        r.feed(b);
    // Every block is in: one ACK each, then the end-of-transmission is awaited and answered.
    EXPECT_EQ(r.rx.state(), BlockReceiver::State::WaitEot);
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    // One NAK to start, an ACK per block and one more for EOT. For 1000 bytes, 8 blocks give NAK
    // followed by 9 ACKs.
    EXPECT_EQ(r.written, NAK + ACK.repeated(blocks.size() + 1));
    EXPECT_EQ(r.rx.file(), file);
    // total() is the size declared in the header, which here equals the file length.
    EXPECT_EQ(r.rx.total(), file.size());
}

TEST_P(BlockSizes, ACompleteFileEndsWellWhenTheEotNeverComes)
{
    const QByteArray file = File(GetParam());
    BlockRun r;
    r.feed(kMarker);
    // All blocks arrive in one read, so the receiver must cut them apart itself.
    r.feed(CaptureBytes::Joined(Blocks(file)));
    // With the declared size reached, the running out of the block timer ends the capture as
    // Complete instead of counting a retry.
    r.timeout();
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
}

// 54 is the smallest size the header check accepts, and 53 is refused below. 128 and 256 end
// exactly on a block edge. 255, 1000 and 1025 leave a short last block. 128 · 300 takes block
// numbers past 255.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockSizes, ::testing::Values(54, 128, 255, 256, 1000, 1025, 128 * 300));

TEST(BlockReceiver, BlocksSplitAcrossReadsAndNoiseBeforeTheMarker)
{
    const QByteArray file = File(700);
    const QByteArray stream = CaptureBytes::Joined(Blocks(file)) + char(kEot);
    BlockRun r;
    // The marker is split over two reads and comes after noise, so the partial match must be
    // carried from one feed to the next.
    r.feed("garbage IM");
    r.feed("G\r");
    ASSERT_EQ(r.rx.state(), BlockReceiver::State::WaitBlock);
    // 37 does not divide the block length, so the reads cut blocks at a different place each time
    // and EOT arrives inside the last read.
    for (int at = 0; at < stream.size(); at += 37)
        r.feed(stream.mid(at, 37));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
}

TEST(BlockReceiver, ARepeatedBlockIsAcknowledgedButStoredOnce)
{
    // The sender missed the ACK of block 2 and sends it again.
    const QByteArray file = File(128 * 4);
    const auto b = Blocks(file);
    BlockRun r;
    r.feed(kMarker);
    // Blocks 2 and 4 are each sent twice. Every copy gets an ACK, so 6 blocks plus EOT make the 7
    // ACKs checked below.
    for (const QByteArray& block : {b[0], b[1], b[1], b[2], b[3], b[3]})
        r.feed(block);
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
    EXPECT_EQ(r.written, NAK + ACK.repeated(7));
}

TEST(BlockReceiver, AnyOtherOutOfSequenceBlockEndsTheCaptureWithCan)
{
    struct Case {
        const char* name;
        QList<int> order; // block indexes as sent
    };
    // Only an immediate repeat of the last block is tolerated. A gap, a jump back to an older
    // block or a first block other than number 1 ends the transfer.
    const Case cases[] = {
        {"skipped", {0, 2}},
        {"backwards", {0, 1, 2, 0}},
        {"not starting at one", {1}},
    };
    const auto b = Blocks(File(128 * 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRun r;
        r.feed(kMarker);
        for (int i : c.order)
            r.feed(b[i]);
        EXPECT_EQ(r.rx.outcome(), Outcome::OutOfSequence);
        EXPECT_TRUE(r.written.endsWith(CAN2));
        // An aborted capture hands out no partial file.
        EXPECT_TRUE(r.rx.file().isEmpty());
    }
}

// Once the declared size is in, the picture is kept whatever the reader sends behind it:
// every further block is acknowledged and dropped.
TEST(BlockReceiver, BlocksBeyondTheDeclaredSizeAreAcknowledgedAndDropped)
{
    QByteArray longer = File(1000);
    // Overwrites the BMP size field at offset 2, so the header claims 200 bytes while the blocks
    // carry 1000.
    qToLittleEndian<uint32_t>(200, longer.data() + 2);
    const QByteArray exact = File(256);
    // A block of 128 padding bytes, renumbered as block 3 with complement 255 − 3 = 252. That is
    // the number following the two blocks of the 256-byte file.
    QByteArray padding = Blocks(QByteArray(128, '\x1a'))[0];
    padding[1] = char(3);
    padding[2] = char(255 - 3);
    struct Case {
        const char* name;
        QList<QByteArray> blocks;
        QByteArray ending; // after the blocks; empty: the block timer runs out
        QByteArray kept;
    };
    const Case cases[] = {
        {"declared 200, blocks for 1000", Blocks(longer), QByteArray(1, kEot), longer.left(200)},
        {"the same without the end of transmission", Blocks(longer), {}, longer.left(200)},
        {"one padding block after a whole file", Blocks(exact) << padding, QByteArray(1, kEot), exact},
        {"a padding block sent twice", Blocks(exact) << padding << padding, QByteArray(1, kEot), exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRun r;
        r.feed(kMarker);
        for (const QByteArray& b : c.blocks)
            r.feed(b);
        if (c.ending.isEmpty())
            r.timeout();
        else
            r.feed(c.ending);
        EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
        EXPECT_EQ(r.rx.file(), c.kept);
        // The count is the same whether EOT or the time-out ends the transfer. Either ending
        // writes one final ACK, and every kept or dropped block gets its own.
        EXPECT_EQ(r.written, NAK + ACK.repeated(c.blocks.size() + 1));
    }
}

TEST(BlockReceiver, GarbageAfterAWholeFileStillEndsWithThePicture)
{
    const QByteArray file = File(300);
    BlockRun r;
    r.feed(kMarker);
    for (const QByteArray& b : Blocks(file))
        r.feed(b);
    // A corrupt block taken from another file. Fed after the whole picture is in, it must not turn
    // the ending into an error.
    const QByteArray bad = Corrupt(Blocks(File(128))[0], 50);
    // Up to kRetryLimit + 1 bad blocks, which is enough to reach TooManyErrors on a transfer still
    // short of its size. The loop stops once the receiver has finished.
    for (int i = 0; i <= BlockReceiver::kRetryLimit && !r.rx.finished(); ++i)
        r.feed(bad);
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
}

TEST(BlockReceiver, ABadBlockIsAskedForAgain)
{
    const QByteArray file = File(300);
    const auto b = Blocks(file);
    struct Case {
        const char* name;
        int offset; // byte spoiled in block 2
    };
    // Offsets in the framed block: 1 is the block number, 2 its complement, 40 a data byte and 131
    // the checksum.
    for (const Case& c : {Case{"checksum", 131}, Case{"data", 40}, Case{"complement", 2}, Case{"number", 1}}) {
        SCOPED_TRACE(c.name);
        BlockRun r;
        r.feed(kMarker);
        r.feed(b[0]);
        r.feed(Corrupt(b[1], c.offset));
        // discardInput tells the caller to drop whatever of the bad block is still buffered before
        // the sender repeats it.
        EXPECT_TRUE(r.last.discardInput);
        // The spoiled block 2 gets a NAK, and the sender's repeat of it is then accepted like any
        // good block.
        EXPECT_EQ(r.written, NAK + ACK + NAK);
        r.feed(b[1]);
        r.feed(b[2]);
        r.feed(QByteArray(1, kEot));
        EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
        EXPECT_EQ(r.rx.file(), file);
    }
}

TEST(BlockReceiver, AStreamOfGarbageEndsAfterTheRetryLimit)
{
    const auto b = Blocks(File(300));
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0]);
    // Each of the first kRetryLimit bad blocks only gets a NAK. The next one goes over the limit.
    for (int i = 0; i < BlockReceiver::kRetryLimit; ++i) {
        r.feed(Corrupt(b[1], 50));
        ASSERT_FALSE(r.rx.finished()) << "after bad block " << i + 1;
    }
    r.feed(Corrupt(b[1], 50));
    EXPECT_EQ(r.rx.outcome(), Outcome::TooManyErrors);
    // The opening NAK, one ACK for block 1, one NAK per bad block within the limit, then the two
    // CANs.
    EXPECT_EQ(r.written, NAK + ACK + NAK.repeated(BlockReceiver::kRetryLimit) + CAN2);
}

TEST(BlockReceiver, BadBlocksAndTimeOutsCountTogether)
{
    const auto b = Blocks(File(300));
    BlockRun r;
    r.feed(kMarker);
    // Three bad copies of block 1, each followed by a time-out, make six errors on one shared
    // count.
    for (int i = 0; i < 3; ++i) {
        r.feed(Corrupt(b[0], 9));
        r.timeout();
    }
    EXPECT_EQ(r.rx.state(), BlockReceiver::State::WaitBlock);
    // The seventh error is a time-out, yet the outcome is TooManyErrors because bad blocks are in
    // the count.
    r.timeout();
    EXPECT_EQ(r.rx.outcome(), Outcome::TooManyErrors);
}

TEST(BlockReceiver, SilenceIsAskedForSixTimesThenTheCaptureEnds)
{
    BlockRun r;
    r.feed(kMarker);
    for (int i = 0; i < BlockReceiver::kRetryLimit; ++i) {
        r.timeout();
        // Every time-out within the limit writes a NAK and restarts the block timer. The one past
        // it stops the timer.
        EXPECT_EQ(r.last.timer, Step::Timer::Restart);
    }
    EXPECT_FALSE(r.rx.finished());
    r.timeout();
    EXPECT_EQ(r.rx.outcome(), Outcome::TimedOut);
    EXPECT_EQ(r.last.timer, Step::Timer::Stop);
    // The opening NAK, one NAK per time-out within the limit, then the two CANs.
    EXPECT_EQ(r.written, NAK.repeated(1 + BlockReceiver::kRetryLimit) + CAN2);
}

TEST(BlockReceiver, ASenderStallingMidBlockIsATimeOut)
{
    const auto b = Blocks(File(1000));
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0]);
    // Sixty bytes of block 2 and then silence. The time-outs must count even though a block is
    // half in.
    r.feed(b[1].left(60)); // then nothing more
    for (int i = 0; i < BlockReceiver::kRetryLimit; ++i) {
        r.timeout();
        ASSERT_FALSE(r.rx.finished()) << "after time-out " << i + 1;
    }
    r.timeout();
    EXPECT_EQ(r.rx.outcome(), Outcome::TimedOut);
    EXPECT_EQ(r.written, NAK + ACK + NAK.repeated(BlockReceiver::kRetryLimit) + CAN2);

    // The sender that resumes with the block it was asked for again gets on.
    BlockRun resumed;
    resumed.feed(kMarker);
    resumed.feed(b[0]);
    resumed.feed(b[1].left(60));
    // One time-out NAKs the half block. The complete block 2 sent after it is acknowledged, so the
    // 60 earlier bytes do not spoil it.
    resumed.timeout();
    resumed.feed(b[1]);
    EXPECT_EQ(resumed.written, NAK + ACK + NAK + ACK);
    EXPECT_FALSE(resumed.rx.finished());
}

TEST(BlockReceiver, SilenceAfterGoodBlocksIsATimeOut)
{
    const auto b = Blocks(File(128 * 5));
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0]);
    r.feed(Corrupt(b[1], 7)); // a bad block earlier does not make later silence garbage
    r.feed(b[1]);
    // kRetryLimit + 1 time-outs. The good block 2 started the count again, so they alone reach the
    // limit and the outcome is TimedOut.
    for (int i = 0; i <= BlockReceiver::kRetryLimit; ++i)
        r.timeout();
    EXPECT_EQ(r.rx.outcome(), Outcome::TimedOut);
}

TEST(BlockReceiver, AGoodBlockResetsTheRetryCount)
{
    const QByteArray file = File(128 * 3);
    const auto b = Blocks(file);
    BlockRun r;
    r.feed(kMarker);
    // kRetryLimit time-outs before each of three blocks, 3 · kRetryLimit errors in all. This only
    // succeeds if each good block starts the count again.
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < BlockReceiver::kRetryLimit; ++i)
            r.timeout();
        r.feed(b[k]);
    }
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
}

TEST(BlockReceiver, HeadersThatAreRefused)
{
    struct Case {
        const char* name;
        QByteArray first;
    };
    QByteArray notBm = File(300);
    notBm[0] = 'X';
    QByteArray zero = File(300);
    qToLittleEndian<uint32_t>(0, zero.data() + 2);
    QByteArray tiny = File(300);
    // One below the smallest accepted size, 54.
    qToLittleEndian<uint32_t>(53, tiny.data() + 2);
    QByteArray huge = File(300);
    qToLittleEndian<uint32_t>(uint32_t(kMaxPictureBytes + 1), huge.data() + 2);
    QByteArray negative = File(300);
    // Sets the top byte of the 32-bit size, at offset 5. Read as a signed number, the size would
    // be negative.
    qToLittleEndian<uint32_t>(0xFFFFFFF0u, negative.data() + 2);
    for (const Case& c : {Case{"no BM", notBm}, Case{"size 0", zero}, Case{"size 53", tiny},
                          Case{"over the limit", huge}, Case{"byte 5 high", negative}}) {
        SCOPED_TRACE(c.name);
        BlockRun r;
        r.feed(kMarker);
        r.feed(Blocks(c.first)[0]);
        EXPECT_EQ(r.rx.outcome(), Outcome::BadHeader);
        // The first block is refused without an ACK: NAK, then the two CANs.
        EXPECT_EQ(r.written, NAK + CAN2);
        EXPECT_TRUE(r.rx.file().isEmpty());
    }
}

TEST(BlockReceiver, AHugeDeclaredSizeTakesMemoryOnlyAsDataArrives)
{
    QByteArray first = File(128);
    // Exactly kMaxPictureBytes is still accepted.
    qToLittleEndian<uint32_t>(uint32_t(kMaxPictureBytes), first.data() + 2);
    BlockRun r;
    r.feed(kMarker);
    r.feed(Blocks(first)[0]);
    EXPECT_EQ(r.rx.total(), kMaxPictureBytes);
    EXPECT_EQ(r.rx.received(), 128);
    // Only the 128 received bytes are stored. The buffer is not sized up front to the declared
    // total, and this check caps it at 2 MiB.
    EXPECT_LE(r.rx.file().capacity(), 2 * 1024 * 1024);
    r.feed(QByteArray(1, kEot));
    // EOT far short of the declared size gives Incomplete and drops the partial data.
    EXPECT_EQ(r.rx.outcome(), Outcome::Incomplete);
    EXPECT_TRUE(r.rx.file().isEmpty());
}

TEST(BlockReceiver, EndOfTransmissionBeforeTheDeclaredSizeIsNoPicture)
{
    QByteArray first = File(128 * 3);
    BlockRun r;
    r.feed(kMarker);
    r.feed(Blocks(first)[0]);
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.outcome(), Outcome::Incomplete);
    // Nothing at all: EOT straight after our NAK.
    BlockRun empty;
    empty.feed(kMarker);
    empty.feed(QByteArray(1, kEot));
    EXPECT_EQ(empty.rx.outcome(), Outcome::Incomplete);
}

TEST(BlockReceiver, OneCanIsAcknowledgedTheSecondEndsTheCapture)
{
    const auto b = Blocks(File(600));
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0]);
    // A single CAN is answered with ACK and leaves the transfer running.
    r.feed(QByteArray(1, kCan));
    EXPECT_FALSE(r.rx.finished());
    EXPECT_EQ(r.written, NAK + ACK + ACK);
    r.feed(b[1]); // a good block forgets the first CAN
    r.feed(QByteArray(1, kCan));
    EXPECT_FALSE(r.rx.finished());
    r.feed(QByteArray(1, kCan));
    EXPECT_EQ(r.rx.outcome(), Outcome::ReaderCancelled);
    // Both at once, as a standard sender cancels.
    BlockRun two;
    two.feed(kMarker);
    // Two CANs in one read end the transfer at once.
    two.feed(CAN2);
    EXPECT_EQ(two.rx.outcome(), Outcome::ReaderCancelled);
}

TEST(BlockReceiver, ABlockCutShortByCanIsTheReaderCancelling)
{
    const auto b = Blocks(File(600));
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0].left(60) + char(kCan) + char(kCan));
    // The time-out drops the unfinished block along with the CANs inside it. After that, one more
    // CAN ends the capture.
    r.timeout();
    EXPECT_FALSE(r.rx.finished()); // the first CAN counts once
    r.feed(QByteArray(1, kCan));
    EXPECT_EQ(r.rx.outcome(), Outcome::ReaderCancelled);
}

TEST(BlockReceiver, CancelSendsTwoCans)
{
    BlockRun r;
    r.feed(kMarker);
    // cancel() returns its Step like feed(), and take() records what it writes.
    r.take(r.rx.cancel());
    EXPECT_EQ(r.rx.outcome(), Outcome::Cancelled);
    EXPECT_EQ(r.written, NAK + CAN2);
    EXPECT_EQ(r.last.timer, Step::Timer::Stop);
    // Before the marker there is no transfer to cancel on the line.
    BlockReceiver waiting;
    EXPECT_TRUE(waiting.cancel().write.isEmpty());
}

TEST(BlockReceiver, AnOverrunAsksForTheBlockAgain)
{
    const QByteArray file = File(300);
    const auto b = Blocks(file);
    BlockRun r;
    r.feed(kMarker);
    r.feed(b[0]);
    r.feed(b[1].left(50));
    // An overrun reported in the middle of block 2. The 50 bytes are dropped, a NAK asks for the
    // block again and discardInput clears what is still buffered.
    r.take(r.rx.overrun());
    EXPECT_TRUE(r.last.discardInput);
    EXPECT_EQ(r.written, NAK + ACK + NAK);
    r.feed(b[1]);
    r.feed(b[2]);
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.file(), file);
}

TEST(BlockReceiver, BlockNumbersWrapAfter255)
{
    // 128 · 260 + 5 bytes make 261 blocks, numbered 1 to 255, then 0, 1, 2 and so on. Index i
    // carries number (i + 1) mod 256, so index 256 carries 1.
    const QByteArray file = File(128 * 260 + 5);
    const auto blocks = Blocks(file);
    BlockRun r;
    r.feed(kMarker);
    for (int i = 0; i < blocks.size(); ++i) {
        r.feed(blocks[i]);
        // This repeat must be taken as a duplicate of the block just received, not as a jump back
        // to block 1 of the first round.
        if (i == 256)
            r.feed(blocks[i]); // a repeat of block number 1 after the wrap
    }
    r.feed(QByteArray(1, kEot));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
}

// ---------------------------------------------------------------- USB packets

namespace {

// Same bookkeeping as BlockRun, without a timeout helper. Tests pass timerExpired() through
// take().
struct UsbRun {
    PacketReceiver rx;
    QByteArray written;
    Step last;
    void feed(const QByteArray& b) { take(rx.feed(b)); }
    void take(const Step& s)
    {
        written += s.write;
        last = s;
    }
};

} // namespace

TEST(PacketReceiver, SkipsByteZeroAndEndsAtTheDeclaredSize)
{
    // Sizes on both sides of 128 and 255, up to 4096.
    for (int size : {54, 127, 128, 254, 255, 1000, 4096}) {
        SCOPED_TRACE(size);
        const QByteArray file = File(size);
        const auto packets = Packets(file);
        UsbRun r;
        // The fourth marker byte differs between these tests (5, 1, 0), and each is accepted.
        r.feed("IMG\x05");
        EXPECT_TRUE(r.last.started);
        // A packet before the picture is dropped.
        r.feed(QByteArray(128, 'x'));
        for (int i = 0; i < packets.size(); ++i) {
            // No packet before the last may finish the transfer. It ends on the declared size,
            // with no EOT.
            ASSERT_FALSE(r.rx.finished());
            r.feed(packets[i]);
        }
        EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
        EXPECT_EQ(r.rx.file(), file);
        EXPECT_TRUE(r.written.isEmpty()); // USB has no acknowledgements
    }
}

TEST(PacketReceiver, PacketsSplitAcrossReadsAndTheMarkerInPieces)
{
    const QByteArray file = File(3000);
    // 500 bytes of 0xcc follow the picture. The loop stops once the receiver finishes, and the
    // file must still match exactly, so trailing bytes are not kept.
    const QByteArray stream = CaptureBytes::Joined(Packets(file)) + QByteArray(500, '\xcc');
    UsbRun r;
    r.feed("I");
    r.feed("MG");
    r.feed("\x01");
    for (int at = 0; at < stream.size() && !r.rx.finished(); at += 100)
        r.feed(stream.mid(at, 100));
    EXPECT_EQ(r.rx.outcome(), Outcome::Complete);
    EXPECT_EQ(r.rx.file(), file);
}

TEST(PacketReceiver, AGapEndsTheTransferButNotTheWaitForThePicture)
{
    UsbRun r;
    // A time-out before the marker is only a gap while waiting, not an error.
    r.take(r.rx.timerExpired());
    EXPECT_FALSE(r.rx.finished());
    r.feed("IMG\x00");
    r.feed(Packets(File(1000))[0]);
    // The same gap after the transfer started ends it with one CAN, with buffered input dropped
    // and no file kept.
    r.take(r.rx.timerExpired());
    EXPECT_EQ(r.rx.outcome(), Outcome::TimedOut);
    EXPECT_EQ(r.written, QByteArray(1, kCan));
    EXPECT_TRUE(r.last.discardInput);
    EXPECT_TRUE(r.rx.file().isEmpty());
}

TEST(PacketReceiver, RefusedHeadersEndWithCan)
{
    QByteArray zero = File(300);
    qToLittleEndian<uint32_t>(0, zero.data() + 2);
    QByteArray huge = File(300);
    qToLittleEndian<uint32_t>(0x7FFFFFFF, huge.data() + 2);
    for (const QByteArray& f : {zero, huge}) {
        UsbRun r;
        r.feed(QByteArray("IMG\x00", 4));
        r.feed(Packets(f)[0]);
        EXPECT_EQ(r.rx.outcome(), Outcome::BadHeader);
        // A refused header over USB writes one CAN, not the pair the block receiver sends.
        EXPECT_EQ(r.written, QByteArray(1, kCan));
    }
}

TEST(PacketReceiver, CancelWritesCan)
{
    UsbRun r;
    r.take(r.rx.cancel());
    EXPECT_EQ(r.rx.outcome(), Outcome::Cancelled);
    // Even before any marker, cancel writes a CAN over USB, unlike the block receiver.
    EXPECT_EQ(r.written, QByteArray(1, kCan));
}
