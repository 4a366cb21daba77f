// The barcode server's line handling: the text shown from a reader's reads and the ACK owed for
// every terminator. The first byte picks the code page and the terminator's length, the next
// bytes are the terminator, then the stream. However the reads cut the stream, the text and the
// ACKs must come out the same, and what is held between reads stays a few bytes.

#include "app/codepage.h"
#include "fuzzinput.h"
#include "image/serverhandlers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t first = in.byte();
    const CodePage page(first & 1 ? CodePage::Kind::Japanese : CodePage::Kind::Western);
    const QByteArray terminator = in.take(((first >> 1) & 3) + ((first & 8) ? 0 : 1));
    const QByteArray stream = in.rest();

    QByteArray tail;
    const int wholeAcks = BarcodeServerHandler::CountTerminators(tail, stream, terminator);
    FUZZ_CHECK(tail.size() < std::max<qsizetype>(1, terminator.size()), "the tail is shorter than a terminator");
    const QString wholeText = StreamDecoder::decodeWhole(stream, page);

    StreamDecoder decoder;
    QString text;
    QByteArray pieceTail;
    int acks = 0;
    InPieces(stream, 0x27D4EB2Du ^ first, [&](const QByteArray& piece) {
        text += decoder.decode(piece, page);
        FUZZ_CHECK(decoder.held().size() <= 1, "at most a lead byte waits for its partner");
        acks += BarcodeServerHandler::CountTerminators(pieceTail, piece, terminator);
        FUZZ_CHECK(pieceTail.size() < std::max<qsizetype>(1, terminator.size()),
                   "the tail is shorter than a terminator");
    });
    text += decoder.finish();
    FUZZ_CHECK(acks == wholeAcks, "one ACK per terminator however the reads were cut");
    FUZZ_CHECK(text == wholeText, "the same text however the reads were cut");
    FUZZ_CHECK(text.size() <= stream.size(), "never more characters than bytes");
    return 0;
}
