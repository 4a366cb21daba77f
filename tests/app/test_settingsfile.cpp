/*
 * Tests the settings-file reader: the defaults with no file, how integer keys parse, round and
 * fall back, when USBcompat picks the small image block, and how comments, quotes, bare LF line
 * ends and repeated keys are handled. Start-up must take the settings path from the command line
 * and cut the .EXE suffix from the converter name. Load writes the given text to a temporary file
 * and reads it into fresh settings.
 */
#include "app/appstate.h"
#include "app/programsettings.h"
#include "program/startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ProgramSettings Load(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Veltrim.ini");
    QFile f(path);
    // The file is removed with the temporary folder when Load returns, after it has been read.
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    ProgramSettings s;
    s.JapaneseSystem = 0;
    LoadSettingsFile(path, s);
    return s;
}

} // namespace

TEST(SettingsFile, DefaultsHoldWithoutAFile)
{
    AppState st;
    // An empty command line and a path in a missing folder leave every default in place, yet the
    // path is still recorded.
    Startup::PrepareSettings(st, "", "/nonexistent/dir/Veltrim.ini");
    const ProgramSettings& s = st.settings;
    EXPECT_EQ(s.InterfaceKind, 0);
    EXPECT_EQ(s.ComPortNumber, 1);
    EXPECT_EQ(s.SerialSettings, "9600,N,8,1");
    EXPECT_EQ(s.FlowControl, 0);
    EXPECT_EQ(s.TcpRemoteAddress, "192.168.209.010");
    EXPECT_EQ(s.TcpRemotePort, 27110);
    EXPECT_EQ(s.UdpRemoteAddress, "192.168.209.255");
    EXPECT_EQ(s.BarcodeServerPort, 27120);
    EXPECT_EQ(s.ImageServerPort, 27130);
    EXPECT_EQ(s.ImageBlockSize, 1280);
    EXPECT_EQ(s.ConverterName, "Statwright");
    EXPECT_EQ(s.ServerInfoFlags, 3);
    EXPECT_FALSE(s.AckEnabled);
    EXPECT_EQ(s.SettingsFilePath, "/nonexistent/dir/Veltrim.ini");
}

TEST(SettingsFile, IntegerKeys)
{
    struct Case {
        const char* line;
        // A pointer to member lets one table check any int32 field of the settings.
        int32_t ProgramSettings::*field;
        int32_t expected;
    };
    // Numbers round half to even, so 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3; an empty,
    // non-numeric or beyond-32-bit value keeps the default, while negatives in COM, TCPPORT and
    // Flow give 0. Flow takes its names or a number, and Interface gives 0 for 2 and 9 but keeps 4
    // and 5.
    const Case cases[] = {
        {"COM=3 ; port", &ProgramSettings::ComPortNumber, 3},
        {"COM=-2", &ProgramSettings::ComPortNumber, 0},
        {"COM=abc", &ProgramSettings::ComPortNumber, 1},
        {"COM=", &ProgramSettings::ComPortNumber, 1},
        {"COM=99999999999", &ProgramSettings::ComPortNumber, 1}, // out of 32-bit range
        {"COM=2.5", &ProgramSettings::ComPortNumber, 2},         // half to even
        {"COM=3.5", &ProgramSettings::ComPortNumber, 4},
        {"COM=2.51", &ProgramSettings::ComPortNumber, 3},
        {"com=5", &ProgramSettings::ComPortNumber, 1}, // keys are case-sensitive
        {"  COM  =  7  ", &ProgramSettings::ComPortNumber, 7},
        {"Interface=2", &ProgramSettings::InterfaceKind, 0},
        {"Interface=9", &ProgramSettings::InterfaceKind, 0},
        {"Interface=4", &ProgramSettings::InterfaceKind, 4},
        {"Interface=5", &ProgramSettings::InterfaceKind, 5},
        {"Flow=XonXoff", &ProgramSettings::FlowControl, 1},
        {"Flow=RTS", &ProgramSettings::FlowControl, 2},
        {"Flow=RTSXonXoff", &ProgramSettings::FlowControl, 3},
        {"Flow=None", &ProgramSettings::FlowControl, 0},
        {"Flow=7", &ProgramSettings::FlowControl, 0},
        {"Flow=2", &ProgramSettings::FlowControl, 2},
        {"Flow=2.6", &ProgramSettings::FlowControl, 3},
        {"Flow=-1", &ProgramSettings::FlowControl, 0},
        {"Flow=xonxoff", &ProgramSettings::FlowControl, 0},
        {"MODEL=7721", &ProgramSettings::ModelFamily, 1},
        {"MODEL=7740", &ProgramSettings::ModelFamily, 0},
        {"MODEL=9400", &ProgramSettings::ModelFamily, 4},
        {"MODEL=77", &ProgramSettings::ModelFamily, 2},
        {"MODEL=7742-X", &ProgramSettings::ModelFamily, 3},
        {"MODEL=abc", &ProgramSettings::ModelFamily, 0},
        {"USBcompat=0", &ProgramSettings::ImageBlockSize, 1280},
        {"USBcompat=1", &ProgramSettings::ImageBlockSize, 128},
        {"USBcompat=-3", &ProgramSettings::ImageBlockSize, 128},
        {"TCPPORT=-1", &ProgramSettings::TcpRemotePort, 0},
        {"BARPORT=1000", &ProgramSettings::BarcodeServerPort, 1000},
        {"BMPPORT=2000", &ProgramSettings::ImageServerPort, 2000},
        {"CONNECT=1", &ProgramSettings::SaveConfigOnConnect, 1},
        {"fenwright=-4", &ProgramSettings::FenwrightMode, 0},
        {"develop=1", &ProgramSettings::DevelopMode, 1},
        {"quoddlex=2", &ProgramSettings::QuoddlexMode, 2},
        {"COM=\"6\"", &ProgramSettings::ComPortNumber, 6},
        {";COM=6", &ProgramSettings::ComPortNumber, 1},   // key begins with ';'
        {"X;=COM=6", &ProgramSettings::ComPortNumber, 1}, // ';' before '='
    };
    for (const auto& c : cases) {
        // Each case is loaded on its own, with a CR LF line end, into fresh settings.
        const ProgramSettings s = Load(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
    }
}

TEST(SettingsFile, UsbCompatIsOffOnlyForZero)
{
    struct Case {
        const char* line;
        int32_t blockSize;
    };
    // Only a value that reads as the number zero, even with spaces, a comment, leading zeros or a
    // minus sign, keeps the 1280-byte block; any other value, empty or hex zero included, picks
    // 128.
    const Case cases[] = {
        {"USBcompat=0", 1280},   {"USBcompat= 0 ; off", 1280}, {"USBcompat=00", 1280},
        {"USBcompat=-0", 1280},  {"USBcompat=1", 128},         {"USBcompat=2", 128},
        {"USBcompat=yes", 128},  {"USBcompat=on", 128},        {"USBcompat=off", 128}, // a word is not a zero
        {"USBcompat=", 128},                                                           // nor is an empty value
        {"USBcompat=\"\"", 128}, {"USBcompat=0x0", 128},
    };
    for (const auto& c : cases) {
        const ProgramSettings s = Load(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(s.ImageBlockSize, c.blockSize) << c.line;
    }
    // A later zero turns the small blocks off again.
    EXPECT_EQ(Load("USBcompat=yes\r\nUSBcompat=0\r\n").ImageBlockSize, 1280);
}

TEST(SettingsFile, TextKeysCommentsAndQuotes)
{
    // Both UDPADDR lines, one with an unclosed quote and one with text before its quote, leave the
    // default address; a line without '=' is passed over.
    const ProgramSettings s = Load("Frame=38400,E,7,1   ; the reader's frame\r\n"
                                   "TCPADDR=\" 127.0.0.1 \"\r\n"
                                   "UDPADDR=\"unterminated\r\n"
                                   "UDPADDR=x\"127.0.0.2\"\r\n"
                                   "TransSet=\"Statwright.EXE\"\n"
                                   "no equals sign here\n"
                                   "COM=4\n"
                                   "COM=9\n"); // later lines override
    // The comment after ';' and the spaces before it are cut from the value.
    EXPECT_EQ(s.SerialSettings, "38400,E,7,1");
    EXPECT_EQ(s.TcpRemoteAddress, " 127.0.0.1 "); // inner spaces of a quoted value stay
    EXPECT_EQ(s.UdpRemoteAddress, "192.168.209.255");
    // Reading keeps the .EXE suffix; only CutExeSuffix drops it, in either letter case.
    EXPECT_EQ(s.ConverterName, "Statwright.EXE");
    EXPECT_EQ(CutExeSuffix(s.ConverterName), "Statwright");
    EXPECT_EQ(CutExeSuffix("conv.exe"), "conv");
    EXPECT_EQ(CutExeSuffix("conv"), "conv");
    EXPECT_EQ(s.ComPortNumber, 9);
}

TEST(SettingsFile, StartupCutsExeAndReadsTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("with space.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("TransSet=Statwright.EXE\r\nInterface=3\r\nTCPADDR=127.0.0.1\r\n");
    f.close();
    AppState st;
    // Of the two arguments the last names the file, and its quotes let the path hold a space;
    // start-up then cuts the suffix itself.
    Startup::PrepareSettings(st, "ignored.ini \"" + path + "\"", "/d/Veltrim.ini");
    EXPECT_EQ(st.settings.ConverterName, "Statwright");
    EXPECT_EQ(st.settings.InterfaceKind, 3);
    EXPECT_EQ(st.settings.TcpRemoteAddress, "127.0.0.1");
}

TEST(SettingsFile, TheMacCommandSuffixIsBuiltInAndReplaceable)
{
    // Without the key the suffix has its built-in value, and an empty value replaces it with
    // nothing rather than keeping the default.
    EXPECT_EQ(Load("").MacCommandSuffix, ",quoddlex");
    EXPECT_EQ(Load("MacSuffix=,factory\r\n").MacCommandSuffix, ",factory");
    EXPECT_EQ(Load("MacSuffix=\r\n").MacCommandSuffix, "");
}
