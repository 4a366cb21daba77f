// The picture stream a networked reader sends, for the image server (pictures for ever) and the
// TCP client capture. The first byte picks the role and how the stream is cut into reads; the
// rest is the stream. The same stream cut in different ways must give the same pictures.

#include "fuzzinput.h"
#include "image/netimagestream.h"

using namespace capture;

namespace {

// All that one feeding of a stream produced, gathered across its reads, so that differently cut
// feedings can be compared.
struct Run {
    QList<NetPicture> pictures;
    QList<QByteArray> results;
    bool refused = false;
    Outcome refusal = Outcome::Running;
};

// Checked after every read: no more than one header block held back, a declared size within the
// cap, and received bytes never past it.
void CheckReceiver(const NetImageReceiver& r)
{
    FUZZ_CHECK(r.pendingBytes() >= 0 && r.pendingBytes() <= kNetHeaderBlock, "at most one block held back");
    FUZZ_CHECK(r.imageSize() <= kMaxPictureBytes, "a declared size within the cap");
    FUZZ_CHECK(r.imageReceived() <= r.imageSize(), "never more than the declared size");
}

// A picture with an empty file is not size-checked; one with bytes must match its declared size,
// lie within the caps and start with BM.
void CheckStep(const NetStep& s)
{
    for (const NetPicture& p : s.pictures) {
        if (!p.file.isEmpty()) {
            FUZZ_CHECK(p.file.size() == p.header.fileSize, "a complete picture has exactly its declared size");
            FUZZ_CHECK(p.header.fileSize >= kMinPictureBytes && p.header.fileSize <= kMaxPictureBytes,
                       "a picture within the caps");
            FUZZ_CHECK(p.file.startsWith("BM"), "a picture is a BMP file");
        }
        FUZZ_CHECK(p.result.size() <= kMaxResultBytes, "a result within its cap");
    }
    for (const QByteArray& r : s.results)
        FUZZ_CHECK(r.size() <= kMaxResultBytes, "a result within its cap");
    if (s.refused)
        FUZZ_CHECK(s.refusal != Outcome::Running, "a refusal says why");
}

// Seed 0 feeds the whole stream in one read; any other seed lets InPieces cut it into reads. After
// a refusal, every later read must find the receiver Refused and holding nothing.
Run Feed(NetImageReceiver::Role role, const QByteArray& stream, uint32_t seed)
{
    NetImageReceiver r(role);
    Run run;
    auto take = [&](const QByteArray& piece) {
        const NetStep s = r.feed(piece);
        CheckStep(s);
        CheckReceiver(r);
        run.pictures += s.pictures;
        run.results += s.results;
        if (s.refused) {
            FUZZ_CHECK(!run.refused, "refused once");
            run.refused = true;
            run.refusal = s.refusal;
        }
        if (run.refused)
            FUZZ_CHECK(r.state() == NetImageReceiver::State::Refused && r.pendingBytes() == 0,
                       "a refused stream holds nothing");
    };
    if (seed == 0)
        take(stream);
    else
        InPieces(stream, seed, take);
    return run;
}

// Compares refusal, results and, picture by picture, file bytes, result and declared size; other
// header fields are not compared.
bool Same(const Run& a, const Run& b)
{
    if (a.refused != b.refused || a.refusal != b.refusal || a.results != b.results ||
        a.pictures.size() != b.pictures.size())
        return false;
    for (qsizetype i = 0; i < a.pictures.size(); ++i) {
        const NetPicture& p = a.pictures[i];
        const NetPicture& q = b.pictures[i];
        if (p.file != q.file || p.result != q.result || p.header.fileSize != q.header.fileSize)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t first = in.byte();
    // An odd first byte picks the client role, an even one the server.
    const auto role = (first & 1) ? NetImageReceiver::Role::Client : NetImageReceiver::Role::Server;
    const QByteArray stream = in.rest();

    const Run whole = Feed(role, stream, 0);
    // first | 1 is odd, and an odd number times an odd number stays odd modulo 2^32, so the seed
    // is never 0 and this feeding is always cut; for example, first = 2 gives 0x01000193 * 3.
    const Run cut = Feed(role, stream, 0x01000193u * (first | 1u));
    FUZZ_CHECK(Same(whole, cut), "the same pictures however the stream was cut");
    // Bit 1 of the first byte adds a one-byte-per-read feeding, the finest cut; it skips the
    // per-read checks, and only its gathered result is compared.
    if (first & 2) {
        const Run bytewise = [&] {
            NetImageReceiver r(role);
            Run run;
            for (qsizetype i = 0; i < stream.size(); ++i) {
                const NetStep s = r.feed(stream.mid(i, 1));
                run.pictures += s.pictures;
                run.results += s.results;
                if (s.refused) {
                    run.refused = true;
                    run.refusal = s.refusal;
                }
            }
            return run;
        }();
        FUZZ_CHECK(Same(whole, bytewise), "the same pictures byte by byte");
    }
    return 0;
}
