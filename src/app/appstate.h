#pragma once

#include "app/linkkind.h"
#include "app/programsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Geometry of the picture shown in one viewer.
struct ImageGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t size = 0;
};

// The flags and buffers through which event handlers and waiting loops talk to each other,
// in groups so that each component can be handed only the group it works on. The field names
// are the ones every part of the program already uses; `AppState` joins the groups, so code
// that still takes the whole state reads them unchanged.
//
// Who writes what is noted per field; anything else only reads.

// The main link. Written by LinkControl (open/close) and the window's start state.
struct LinkFlags {
    // "OK" while the main link is up or being opened, "NG" while it is down; kept as text
    // because macros and other windows compare it as such.
    QString LinkState = QStringLiteral("NG");
    bool IsLinkUp() const { return LinkState != QLatin1String("NG"); }

    bool TcpConnected = false; // LinkControl (the socket's connect, an open, a close)
    bool TcpSendDone = false;  // LinkControl (the socket's bytesWritten, an open, a close)

    // Framing bytes around every command written framed. Written by the transmit row.
    QByteArray HeaderText = QByteArray("\r");
    QByteArray TerminatorText = QByteArray("\r");

    qint64 LastSendTime = 0;    // FrameCommand, for every framed command
    qint64 LastReceiveTime = 0; // ReceivePath
};

// Replies collected instead of shown. `ReplyCapture` is written by whoever starts a collection
// (the configuration save, the macro host's NSEND, later the setup test and reader search);
// ReceivePath and the barcode server append to `CapturedReplies`.
struct ReplyCaptureState {
    int ReplyCapture = 0; // 1 capture replies; 2 and 3 also fill the network reader list
    QString CapturedReplies;
};

// The macro interpreter's view of the window. `MacroRunning` is written by the interpreter and
// by Stop Macro (the macro host); the file sending's Cancel still clears it to stop a macro that
// waits on a send. A capture ends the macro that waits on it through that macro's completion.
// ReceivePath appends replies, the window's key handling appends keys.
struct MacroState {
    bool MacroRunning = false;
    bool MacroReplyCapture = false;
    QString MacroReplies;
    QString MacroKeys;
    int MacroTimeout = 3; // milliseconds; TIMEOUT sets seconds x 1000
    // Characters dropped from the front of MacroReplies since the capture began, so a CASE
    // that has read part of it knows where it stands.
    qsizetype MacroRepliesDropped = 0;

    // MacroReplies never holds more than this: a reader that streams while the macro waits
    // for time, a key, a file send or an answer cannot fill the memory.
    static constexpr qsizetype kMacroReplyLimit = 64 * 1024;
    // Appends received text; beyond the limit only the newest half of it is kept.
    void appendMacroReply(const QString& text)
    {
        if (text.size() >= kMacroReplyLimit / 2) {
            MacroRepliesDropped += MacroReplies.size() + (text.size() - kMacroReplyLimit / 2);
            MacroReplies = text.right(kMacroReplyLimit / 2);
            return;
        }
        MacroReplies += text;
        if (MacroReplies.size() > kMacroReplyLimit) {
            const qsizetype drop = MacroReplies.size() - kMacroReplyLimit / 2;
            MacroReplies.remove(0, drop);
            MacroRepliesDropped += drop;
        }
    }
};

// Picture stores: complete BMP files, byte for byte as received or loaded. Written by the
// captures and the image area (loads); `ResetPictureStores` empties them.
struct PictureStores {
    QByteArray CaptureBuffer;
    std::array<QByteArray, 64> ImageBytes;
    std::array<QByteArray, 65> ResultBytes;
    std::array<ImageGeometry, 4> ImageInfo;
    int32_t ImageSize = 0;
    int32_t ReceivedCount = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t ImageBits = 0;
    int32_t MultiCounter = 0; // the image counter

    // Received chunks, unchanged, while the hex tool is visible. ReceivePath appends, the hex
    // tool takes them.
    QByteArray HexCaptureStream;
};

// Long operations and their Cancel. `TransferAbort` is cleared when a transfer begins (the
// transfer service, the captures) and set by the Cancel button (through the transfer service),
// by link loss and line errors (LinkControl, ReceivePath) and by the captures as they end; the
// operation that runs reads it.
struct TransferControl {
    bool TransferAbort = false;
    // A picture transfer owns the endpoint (0 RS-232C, 1 USB, 2 TCP): the received bytes are
    // the capture's. Written only by StreamClaims, as the mirror of the claims on the receive
    // path: a capture claims and releases, a link opening the endpoint afresh revokes.
    std::array<bool, 3> ImageTransferBusy{};
    bool anyImageTransferBusy() const { return ImageTransferBusy[0] || ImageTransferBusy[1] || ImageTransferBusy[2]; }
    // Operations that pump the event loop and are still on the stack (`OperationHold`).
    int OperationDepth = 0;
    bool operationRunning() const { return OperationDepth > 0; }
};

// One instance lives as long as the application and is handed to every window by reference,
// so each test can build a fresh one.
struct AppState : LinkFlags, ReplyCaptureState, MacroState, PictureStores, TransferControl {
    ProgramSettings settings; // Startup, the properties dialog, the About box
};
