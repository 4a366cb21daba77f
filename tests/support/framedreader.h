#pragma once

#include "fakeserialport.h"

#include <QStringList>

// A reader with one frame of its own on the serial test double. It answers every version
// query ("?ver" between any framing), but under settings other than its own the answer comes
// with the line error a wrong frame causes: parity and data bits are judged here, where a
// pseudo-terminal could not show them. An empty frame is a silent reader.
class FramedReader : public FakeSerialPort {
public:
    QString frame;
    QByteArray reply = QByteArray("ReaderSim SysVer 1.05.00\r");
    // The driver refuses to open under these settings.
    QStringList refusedSettings;

    bool open(QString* error = nullptr) override
    {
        if (refusedSettings.contains(settings())) {
            if (error)
                *error = QStringLiteral("refused");
            return false;
        }
        return FakeSerialPort::open(error);
    }

    qint64 write(const QByteArray& bytes) override
    {
        const qint64 n = FakeSerialPort::write(bytes);
        if (frame.isEmpty() || !bytes.contains("?ver"))
            return n;
        injectReceived(reply);
        if (settings() != frame)
            raiseLineEvent(SerialPort::Event::RxParity);
        return n;
    }
};
