#pragma once

#include <QChar>
#include <QString>

// What the port information panel shows.
struct PortInfo {
    QString portName; // "COM3", "TCP Client", "UDP Client", "TCP Server"
    QString state;    // "Connect" / "Disconnect"
    QString address;  // network kinds: host:port
    QString speed, parity, dataBits, stopBits;
    bool serialFramesVisible = false;
    QString driverDate, driverDescriptor, driverVersion, hardwareId, provider;
    bool cts = false, dsr = false, rts = false, dtr = false;
    QString device; // serial kinds: the device path behind the COM number
    QString reason; // while the link is down: why it did not open or went down
};

// Splits a serial settings text from its end, the way the port panel always has: this keeps
// "1.5" stop bits intact and tolerates speeds of any length. Short or odd texts give empty
// fields rather than reading outside the text.
void SplitSettingsForPanel(const QString& settings, PortInfo& info);
QString ParityName(QChar letter);

// What the window caption adds after the application title so every kind names its link and
// state: " - COM5 9600 8N1 (Connect)", " - TCP Server 10.0.0.5:27130 (Disconnect)"; the client
// kinds' title names the address already, so they add only " (Connect)".
QString LinkCaption(const PortInfo& info);
