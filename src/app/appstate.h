#pragma once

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

// The link kinds of `InterfaceKind`, under the numbers the settings file stores.
enum class LinkKind : int32_t {
    RS232C = 0,
    USB = 1,
    MultiTerminal = 2,
    TcpClient = 3,
    Udp = 4,
    TcpServer = 5,
};

inline LinkKind KindOf(const ProgramSettings& s) { return static_cast<LinkKind>(s.InterfaceKind); }
inline bool IsSerialKind(const ProgramSettings& s) { return s.InterfaceKind == 0 || s.InterfaceKind == 1; }
// The TCP servers only receive: no reader command has anywhere to go.
inline bool IsServerKind(const ProgramSettings& s) { return KindOf(s) == LinkKind::TcpServer; }

// The flags and buffers through which event handlers and waiting loops talk to each other,
// in groups so that each component can be handed only the group it works on. The field names
// are the ones every part of the program already uses; `AppState` joins the groups, so code
// that still takes the whole state reads them unchanged.
//
// Who writes what is noted per field; anything else only reads.

// The main link. Written by LinkControl (open/close) and ReceivePath (a lost link, times).
struct LinkFlags {
    // "OK" while the main link is up or being opened, "NG" while it is down; kept as text
    // because macros and other windows compare it as such.
    QString LinkState = QStringLiteral("NG");
    bool IsLinkUp() const { return LinkState != QLatin1String("NG"); }

    bool TcpConnected = false;       // LinkControl
    bool TcpSendDone = false;        // TransmitPath

    // Framing bytes around every command written framed. Written by the transmit row.
    QByteArray HeaderText = QByteArray("\r");
    QByteArray TerminatorText = QByteArray("\r");

    qint64 LastSendTime = 0;         // TransmitPath
    qint64 LastReceiveTime = 0;      // ReceivePath
};

// Replies collected instead of shown. Written by whoever starts a capture (setup test, reader
// search) and by ReceivePath, which appends.
struct ReplyCaptureState {
    int ReplyCapture = 0;            // 1 capture replies; 2 and 3 also fill the network reader list
    QString CapturedReplies;
};

// The macro interpreter's view of the window. Written by the interpreter; ReceivePath appends
// replies, the window's key handling appends keys.
struct MacroState {
    bool MacroRunning = false;
    bool MacroReplyCapture = false;
    QString MacroReplies;
    QString MacroKeys;
    int MacroTimeout = 3;            // milliseconds; TIMEOUT sets seconds x 1000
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
    int32_t MultiCounter = 0;        // the image counter

    // Received chunks, unchanged, while the hex tool is visible. ReceivePath appends, the hex
    // tool takes them.
    QByteArray HexCaptureStream;
};

// Long operations and their Cancel. `TransferAbort` is set by the Cancel button (through the
// transfer service) and by link loss; the operation that runs reads and clears it.
struct TransferControl {
    bool TransferAbort = false;
    // A picture transfer owns the endpoint (0 RS-232C, 1 USB, 2 TCP): the received bytes are
    // the capture's. Written by the captures; LinkControl clears it when the endpoint closes.
    std::array<bool, 3> ImageTransferBusy{};
    bool anyImageTransferBusy() const { return ImageTransferBusy[0] || ImageTransferBusy[1] || ImageTransferBusy[2]; }
    // Operations that pump the event loop and are still on the stack (`OperationHold`).
    int OperationDepth = 0;
    bool operationRunning() const { return OperationDepth > 0; }
};

// One instance lives as long as the application and is handed to every window by reference,
// so each test can build a fresh one.
struct AppState : LinkFlags, ReplyCaptureState, MacroState, PictureStores, TransferControl {
    ProgramSettings settings;        // Startup, the properties dialog, the About box
};
