#pragma once

// Shared by the two serial capture targets: the input is a list of events. A byte below 0xF0
// is followed by that many bytes (low 7 bits + 1) of line data; 0xFD is a timer expiry, 0xFE a
// port overrun, 0xFF the user's Cancel; other bytes are skipped.

#include "fuzzinput.h"
#include "image/capturereceivers.h"

namespace fuzzcapture {

// What every step of a receiver must keep to: the picture only grows at its end (nothing stored
// and acknowledged is ever taken back or changed), within its declared size and the cap, and a
// complete picture has exactly its declared size.
inline void CheckPicture(const capture::PictureAssembly& r, QByteArray& lastFile)
{
    using capture::Outcome;
    FUZZ_CHECK(r.received() <= capture::kMaxPictureBytes, "memory within the picture cap");
    if (r.total() > 0) {
        FUZZ_CHECK(r.total() >= capture::kMinPictureBytes && r.total() <= capture::kMaxPictureBytes,
                   "a declared size within the caps");
        FUZZ_CHECK(r.received() <= r.total(), "never more than the declared size");
    }
    if (r.outcome() == Outcome::Complete) {
        FUZZ_CHECK(r.total() > 0 && r.file().size() == r.total(), "a complete picture has its declared size");
        FUZZ_CHECK(r.file().startsWith("BM"), "a complete picture is a BMP file");
    } else if (r.finished()) {
        FUZZ_CHECK(r.file().isEmpty(), "a failed capture keeps nothing");
    }
    if (r.outcome() == Outcome::Running || r.outcome() == Outcome::Complete) {
        FUZZ_CHECK(r.file().startsWith(lastFile), "stored bytes are never taken back");
        lastFile = r.file();
    }
}

inline void CheckStep(const capture::Step& s, const capture::PictureAssembly& r)
{
    for (char c : s.write)
        FUZZ_CHECK(c == capture::kAck || c == capture::kNak || c == capture::kCan, "only ACK, NAK and CAN go back");
    if (r.finished())
        FUZZ_CHECK(s.timer != capture::Step::Timer::Restart, "a finished capture needs no timer");
}

} // namespace fuzzcapture
