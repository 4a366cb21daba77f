/*
 * Checks NetImageReceiver, which turns a byte stream from a networked reader into complete
 * pictures and their results, against streams built by NetStreamBytes around BMP files from
 * CaptureBytes. Each test feeds a receiver made for the server or client role and reads the
 * NetStep values that feed() returns: start and progress flags, finished pictures, result texts
 * and a refusal. Many cases replay one stream at several chunk sizes through FeedAll, so the
 * outcome must not depend on where reads split the bytes. Accessors such as state(),
 * pendingBytes(), blockSize() and imageReceived() show what the receiver keeps between calls.
 */
#include "image/netimagestream.h"

#include "capturebytes.h"
#include "netstreambytes.h"

#include <gtest/gtest.h>

using capture::NetImageReceiver;
using capture::NetStep;
using Role = NetImageReceiver::Role;

namespace {

// Feeds `stream` in pieces of `chunk` bytes (0: at once) and gathers what came out.
NetStep FeedAll(NetImageReceiver& r, const QByteArray& stream, int chunk = 0)
{
    // Flags are OR-ed and lists appended over every feed() call, so the merged step reports
    // anything that happened in any piece; of several refusals only the last text is kept.
    NetStep all;
    // With chunk 0 the step equals the stream length, so the loop runs once; an empty stream runs
    // it zero times and returns a default NetStep.
    const int step = chunk > 0 ? chunk : int(stream.size());
    for (int at = 0; at < stream.size(); at += step) {
        NetStep s = r.feed(stream.mid(at, step));
        all.started |= s.started;
        all.progressed |= s.progressed;
        all.pictures += s.pictures;
        all.results += s.results;
        all.refused |= s.refused;
        if (s.refused)
            all.refusal = s.refusal;
    }
    return all;
}

} // namespace

TEST(NetImageReceiver, ServerTakesPictureAndResultWhateverTheChunking)
{
    const QByteArray file = CaptureBytes::File(5000);
    const QByteArray stream = NetStreamBytes::ServerStream(file, "4901234567894");
    // 1279, 1280 and 1281 put a read boundary just before, on and just after the edge of a
    // 1280-byte block, and 1 splits every field across calls.
    for (int chunk : {0, 1, 7, 1279, 1280, 1281, 4096}) {
        SCOPED_TRACE(chunk);
        NetImageReceiver r(Role::Server);
        const NetStep s = FeedAll(r, stream, chunk);
        ASSERT_EQ(s.pictures.size(), 1);
        EXPECT_EQ(s.pictures[0].file, file);
        EXPECT_EQ(s.pictures[0].result, QByteArray("4901234567894"));
        EXPECT_EQ(s.pictures[0].header.width, 16);
        EXPECT_EQ(s.results, QList<QByteArray>{QByteArray("4901234567894")});
        // After a whole picture the receiver is back to searching for the next marker with nothing
        // buffered, ready for another picture on the same connection.
        EXPECT_EQ(r.state(), NetImageReceiver::State::SearchMarker);
        EXPECT_EQ(r.pendingBytes(), 0);
    }
}

TEST(NetImageReceiver, MarkerIsFoundBehindOtherBytes)
{
    const QByteArray file = CaptureBytes::File(300);
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray stream;
    };
    const QByteArray compat = NetStreamBytes::CompatStream(file);
    const QByteArray server = NetStreamBytes::ServerStream(file);
    // Bytes between the marker's letters that are no marker byte leave the match alone.
    QByteArray interrupted = server;
    // Index 2 lands inside the leading marker, so the matcher has to pass over the unrelated bytes
    // there instead of losing the match.
    interrupted.insert(2, "xyz");
    const Case cases[] = {
        {"echo of a command", "MODE=1\r", server},
        {"a stray I", "I", server},
        {"half a marker", "IMG", server},
        {"garbage with I and M", "IIMMxG\r\xaa", server},
        {"128-byte form behind text", "OK\r\n", compat},
        {"other bytes inside the marker", "", interrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 feeds at once and 1 byte by byte, so a partial marker match has to survive across
        // feed() calls.
        for (int chunk : {0, 1}) {
            NetImageReceiver r(Role::Server);
            const NetStep s = FeedAll(r, c.before + c.stream, chunk);
            ASSERT_EQ(s.pictures.size(), 1);
            EXPECT_EQ(s.pictures[0].file, file);
        }
    }
}

TEST(NetImageReceiver, CompatStreamUsesSmallBlocks)
{
    const QByteArray file = CaptureBytes::File(1000);
    NetImageReceiver r(Role::Server);
    // The first 4 bytes plus one 128-byte block; imageReceived() of 127 shows that one byte of
    // that block is not picture data.
    NetStep s = r.feed(NetStreamBytes::CompatStream(file).left(4 + 128));
    EXPECT_TRUE(s.started);
    EXPECT_EQ(r.blockSize(), 128);
    EXPECT_EQ(r.imageReceived(), 127);
    s = r.feed(NetStreamBytes::CompatStream(file).mid(4 + 128));
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].file, file);
}

TEST(NetImageReceiver, ManyPicturesOnOneConnectionStayApart)
{
    QByteArray stream;
    QList<QByteArray> files;
    for (int k = 0; k < 4; ++k) {
        // Sizes 2000, 2700, 3400 and 4100 differ, so bytes leaking from one picture into the next
        // would change what is compared below.
        files.append(CaptureBytes::File(2000 + 700 * k, k));
        // Alternate both block sizes on the same connection.
        stream += k % 2 ? NetStreamBytes::CompatStream(files.last())
                        : NetStreamBytes::ServerStream(files.last(), QByteArray::number(k));
    }
    NetImageReceiver r(Role::Server);
    // 333 bytes per feed cuts across blocks and across the boundaries between pictures.
    const NetStep s = FeedAll(r, stream, 333);
    ASSERT_EQ(s.pictures.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.pictures[k].file, files[k]) << k;
        // Only the server streams (even k) carry a result; compat pictures come out with an empty
        // one.
        EXPECT_EQ(s.pictures[k].result, k % 2 ? QByteArray() : QByteArray::number(k)) << k;
    }
}

TEST(NetImageReceiver, ResultStopsAtItsDeclaredLength)
{
    // The block carries more than the declared length: the rest is padding, not result.
    QByteArray stream = NetStreamBytes::Header();
    stream += NetStreamBytes::Typed(NetStreamBytes::Result("HELLO WORLD", 5), 1280, 16, 17);
    stream += NetStreamBytes::Typed(CaptureBytes::File(100), 1280, 0, 1);
    NetImageReceiver r(Role::Server);
    const NetStep s = r.feed(stream);
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].result, QByteArray("HELLO"));

    // A result longer than one block continues in the next ones and still ends at its length.
    const QByteArray longText(3000, 'x');
    NetImageReceiver r2(Role::Server);
    // 3000 bytes do not fit one 1280-byte block, so the result has to be joined across blocks and
    // cut at exactly 3000.
    const NetStep s2 = r2.feed(NetStreamBytes::ServerStream(CaptureBytes::File(100), longText));
    ASSERT_EQ(s2.pictures.size(), 1);
    EXPECT_EQ(s2.pictures[0].result, longText);
}

TEST(NetImageReceiver, NonsenseClosesTheStream)
{
    struct Case {
        const char* name;
        QByteArray stream;
    };
    QByteArray huge = CaptureBytes::File(2000);
    // Bytes 2 to 5 of a BMP file hold its declared size in little-endian order; only that field
    // changes while the real data stays 2000 bytes.
    qToLittleEndian<quint32>(0x80000000u, huge.data() + 2); // 2 GiB
    QByteArray tiny = CaptureBytes::File(2000);
    qToLittleEndian<quint32>(10u, tiny.data() + 2);
    QByteArray longResult = NetStreamBytes::Header();
    // The result declares 100 MiB while carrying one letter, so the refusal has to come from the
    // declared length alone.
    longResult += NetStreamBytes::Typed(NetStreamBytes::Result("x", 100u * 1024 * 1024), 1280, 16, 17);
    const Case cases[] = {
        {"2 GiB picture", NetStreamBytes::ServerStream(huge)},
        {"picture smaller than its headers", NetStreamBytes::ServerStream(tiny)},
        {"100 MiB result", longResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetImageReceiver r(Role::Server);
        NetStep s = r.feed(c.stream);
        EXPECT_TRUE(s.refused);
        EXPECT_TRUE(s.pictures.isEmpty());
        EXPECT_EQ(r.state(), NetImageReceiver::State::Refused);
        // Nothing more is kept, however much follows.
        s = r.feed(QByteArray(1 << 20, 'z') + NetStreamBytes::ServerStream(CaptureBytes::File(100)));
        EXPECT_TRUE(s.pictures.isEmpty());
        EXPECT_EQ(r.pendingBytes(), 0);
        EXPECT_EQ(r.imageReceived(), 0);
    }
}

TEST(NetImageReceiver, StoreGrowsWithTheBytesThatArrive)
{
    // A 60 MiB declaration followed by one block keeps one block, not 60 MiB.
    QByteArray file = CaptureBytes::File(2000);
    // Declares 60 MiB in the BMP size field; imageSize() below reports that value, so it is not
    // refused like the 2 GiB case.
    qToLittleEndian<quint32>(60u * 1024 * 1024, file.data() + 2);
    NetImageReceiver r(Role::Server);
    // Only 1279 picture bytes arrive, so imageReceived() counts exactly those while imageSize()
    // reports the declared 60 MiB.
    r.feed(NetStreamBytes::Header() + NetStreamBytes::Typed(file.left(1279), 1280, 0, 0));
    EXPECT_EQ(r.imageSize(), 60 * 1024 * 1024);
    EXPECT_EQ(r.imageReceived(), 1279);
}

TEST(NetImageReceiver, OnlyCompletePicturesAreHandedOn)
{
    const QByteArray file = CaptureBytes::File(4000);
    struct Case {
        const char* name;
        QByteArray stream;
    };
    // A last block before any picture header, after a complete picture: no second copy.
    const QByteArray lastOnly = NetStreamBytes::Header() + NetStreamBytes::Typed("no picture here", 1280, 1, 1);
    // The last block comes before the declared size is in.
    const QByteArray cut = NetStreamBytes::Header() + NetStreamBytes::Typed(file.left(2000), 1280, 0, 1);
    // A header block met again drops the picture under way.
    const QByteArray restarted = NetStreamBytes::Header() + NetStreamBytes::Typed(file.left(1279), 1280, 0, 0) +
                                 NetStreamBytes::ServerStream(file);
    // Each stream holds exactly one complete picture among pieces that must not produce another,
    // so one picture with the original bytes is the only right outcome.
    const Case cases[] = {
        {"last block without a header", NetStreamBytes::ServerStream(file) + lastOnly},
        {"last block too early", NetStreamBytes::ServerStream(file) + cut},
        {"header block again", restarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetImageReceiver r(Role::Server);
        const NetStep s = r.feed(c.stream);
        ASSERT_EQ(s.pictures.size(), 1);
        EXPECT_EQ(s.pictures[0].file, file);
    }
}

TEST(NetImageReceiver, ClientEndsAtTheDeclaredSizeOrAtTheResult)
{
    const QByteArray file = CaptureBytes::File(3000);
    {
        // Without the flag the picture ends once its size is in, before its last block.
        NetImageReceiver r(Role::Client);
        const QByteArray stream = NetStreamBytes::ClientStream(file);
        const NetStep s = r.feed(stream);
        ASSERT_EQ(s.pictures.size(), 1);
        EXPECT_EQ(s.pictures[0].file, file);
    }
    {
        // Header byte 9 = 255: the result is awaited, and delivered with the picture.
        NetImageReceiver r(Role::Client);
        const QByteArray stream = NetStreamBytes::ClientStream(file, "CODE128", true);
        // Everything but the last 1280-byte block: with the flag set, the size alone must not
        // finish the picture.
        NetStep s = r.feed(stream.left(stream.size() - 1280));
        EXPECT_TRUE(s.pictures.isEmpty());
        // The last block carries the result, and only then does the picture come out, with the
        // result attached.
        s = r.feed(stream.right(1280));
        ASSERT_EQ(s.pictures.size(), 1);
        EXPECT_EQ(s.pictures[0].file, file);
        EXPECT_EQ(s.pictures[0].result, QByteArray("CODE128"));
    }
    {
        // A stream of result data only ends without a picture.
        NetImageReceiver r(Role::Client);
        const QByteArray stream =
            NetStreamBytes::Header(true) + NetStreamBytes::Typed(NetStreamBytes::Result("ONLY", 4), 1280, 16, 17);
        const NetStep s = r.feed(stream);
        ASSERT_EQ(s.pictures.size(), 1);
        // A picture entry is still reported so the result reaches the caller, but its file is
        // empty.
        EXPECT_TRUE(s.pictures[0].file.isEmpty());
        EXPECT_EQ(s.pictures[0].result, QByteArray("ONLY"));
    }
}
