// The RS-232C block receiver: line data, block time-outs, overruns and Cancel interleaved.

#include "fuzz_capture.h"

using namespace capture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    BlockReceiver r;
    QByteArray lastFile;
    while (!in.empty()) {
        const uint8_t op = in.byte();
        Step s;
        if (op < 0xF0) {
            s = r.feed(in.take((op & 0x7F) + 1));
        } else if (op == 0xFD) {
            s = r.timerExpired();
        } else if (op == 0xFE) {
            s = r.overrun();
        } else if (op == 0xFF) {
            s = r.cancel();
            FUZZ_CHECK(r.finished(), "Cancel ends the capture");
        } else {
            continue;
        }
        fuzzcapture::CheckStep(s, r);
        fuzzcapture::CheckPicture(r, lastFile);
    }
    // A line that goes silent for good ends every capture that has begun.
    for (int i = 0; i <= BlockReceiver::kRetryLimit + 1 && r.state() != BlockReceiver::State::WaitMarker; ++i) {
        fuzzcapture::CheckStep(r.timerExpired(), r);
        fuzzcapture::CheckPicture(r, lastFile);
    }
    FUZZ_CHECK(r.state() == BlockReceiver::State::WaitMarker || r.finished(), "silence ends a started capture");
    return 0;
}
