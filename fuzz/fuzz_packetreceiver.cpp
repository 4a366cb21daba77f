// The USB packet receiver: line data, gap time-outs and Cancel interleaved. Without time-outs
// the same bytes give the same picture however the link cut them into reads.

#include "fuzz_capture.h"

using namespace capture;

namespace {

struct Result {
    Outcome outcome = Outcome::Running;
    QByteArray file;
};

Result Whole(const QByteArray& bytes, uint32_t seed)
{
    PacketReceiver r;
    QByteArray lastFile;
    InPieces(bytes, seed, [&](const QByteArray& piece) {
        fuzzcapture::CheckStep(r.feed(piece), r);
        fuzzcapture::CheckPicture(r, lastFile);
    });
    return {r.outcome(), r.file()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    PacketReceiver r;
    QByteArray lastFile;
    QByteArray lineData;
    while (!in.empty()) {
        const uint8_t op = in.byte();
        Step s;
        if (op < 0xF0) {
            const QByteArray piece = in.take((op & 0x7F) + 1);
            lineData += piece;
            s = r.feed(piece);
        } else if (op == 0xFD) {
            s = r.timerExpired();
            if (r.state() != PacketReceiver::State::WaitMarker)
                FUZZ_CHECK(r.finished(), "a gap ends a capture under way");
        } else if (op == 0xFF) {
            s = r.cancel();
            FUZZ_CHECK(r.finished(), "Cancel ends the capture");
        } else {
            continue;
        }
        fuzzcapture::CheckStep(s, r);
        fuzzcapture::CheckPicture(r, lastFile);
    }

    // The line data alone, cut two other ways: the same picture and the same bytes left over.
    const Result a = Whole(lineData, 0x9E3779B9u ^ uint32_t(size));
    const Result b = Whole(lineData, 0x85EBCA6Bu + uint32_t(lineData.size()));
    FUZZ_CHECK(a.outcome == b.outcome && a.file == b.file, "the same picture however the bytes were cut");
    return 0;
}
