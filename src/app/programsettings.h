#pragma once

#include <QString>
#include <cstdint>

// The one table of program settings. Filled from the defaults, the command line and the
// settings file at start-up, then changed in memory by the dialogs for the rest of the run.
// It is never written back.
struct ProgramSettings {
    int32_t ModelFamily = 0;   // 0 default, 1 7720-series, 2 model 77, 3 774-series, 4 model 9400
    int32_t InterfaceKind = 0; // 0 RS-232C, 1 USB, 2 multi-terminal open, 3 TCP client, 4 UDP, 5 TCP server
    int32_t ComPortNumber = 1;
    QString SerialSettings = QStringLiteral("9600,N,8,1");
    int32_t FlowControl = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    int32_t ImageBlockSize = 1280;
    QString TcpRemoteAddress = QStringLiteral("192.168.209.010");
    int32_t TcpRemotePort = 27110;
    QString UdpRemoteAddress = QStringLiteral("192.168.209.255");
    int32_t BarcodeServerPort = 27120;
    int32_t ImageServerPort = 27130;
    // The address the barcode and image servers listen on; empty: every address.
    QString ServerListenAddress;
    QString ConverterName = QStringLiteral("Statwright");
    int32_t SaveConfigOnConnect = 0;
    int32_t FenwrightMode = 0;
    int32_t DevelopMode = 0;
    int32_t QuoddlexMode = 0;
    int32_t ServerInfoFlags = 3; // bit 0 date/time stamp, bit 1 remote IP
    bool AckEnabled = false;

    // The About box unlocks the developer flags with these. They are secrets: kept out of
    // every log and display, and overridable from the settings file.
    QString DevelopPassword = QStringLiteral("5937106658");
    QString QuoddlexPassword = QStringLiteral("quoddlex");
    // Appended to the MAC-address command of the provisioning panel.
    QString MacCommandSuffix = QStringLiteral(",quoddlex");

    // Linux stand-in for "the system language is Japanese": -1 follows the locale,
    // 0 or 1 forces it (and with it the code page).
    int32_t JapaneseSystem = -1;

    // View menu "Time &Stamps": received lines start with the time of their first byte.
    bool TimeStamps = false;
    // A USB reader that vanishes is waited for and its link reopened when it comes back.
    bool UsbReconnect = true;

    QString SettingsFilePath;
};

// Reads the settings file into `s`. Missing or unreadable file, or anything but a regular
// file of at most 1 MiB: nothing changes, no message.
void LoadSettingsFile(const QString& path, ProgramSettings& s);

// Applies one already split line; exposed for the tests' sake.
void ApplySettingsLine(const QByteArray& line, ProgramSettings& s);

// Whole-number conversion of the settings file: 32-bit, fractions rounded half to even.
// Empty, non-numeric or out-of-range text gives no value.
bool SettingsWholeNumber(const QString& text, int32_t& out);

// "Statwright.EXE" and the like lose their ".exe" (any case).
QString CutExeSuffix(const QString& name);
