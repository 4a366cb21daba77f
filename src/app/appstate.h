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

// The flags and buffers through which event handlers and waiting loops talk to each other.
// One instance lives as long as the application and is handed to every window by reference,
// so each test can build a fresh one.
struct AppState {
    ProgramSettings settings;

    // "OK" while the main link is up or being opened, "NG" while it is down.
    QString LinkState = QStringLiteral("NG");

    bool TransferAbort = false;
    int ReplyCapture = 0;            // 1 capture replies; 2 and 3 also fill the network reader list
    QString CapturedReplies;
    bool MacroRunning = false;
    bool MacroReplyCapture = false;
    QString MacroReplies;
    QString MacroKeys;
    int MacroTimeout = 0;
    bool TcpConnected = false;
    bool TcpSendDone = false;

    // Framing bytes around every command written framed.
    QByteArray HeaderText = QByteArray("\r");
    QByteArray TerminatorText = QByteArray("\r");

    qint64 LastSendTime = 0;
    qint64 LastReceiveTime = 0;

    // Picture stores: complete BMP files, byte for byte as received or loaded.
    QByteArray CaptureBuffer;
    std::array<QByteArray, 64> ImageBytes;
    std::array<QByteArray, 65> ResultBytes;
    std::array<ImageGeometry, 4> ImageInfo;
    int32_t ImageSize = 0;
    int32_t ReceivedCount = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t ImageBits = 0;
    int32_t MultiCounter = 0;

    // Received chunks, unchanged, while the hex tool is visible.
    QByteArray HexCaptureStream;
};
