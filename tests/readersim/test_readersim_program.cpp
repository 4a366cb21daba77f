/*
 * Runs the built readersim program as a child process and checks its command-line contract. It
 * prints "key value" lines up to ready, serves TCP on the address given, and links the pty at
 * --pty-link. It removes that link when terminated, and exits with code 2 for addresses that are
 * not loopback or are not valid. readUntilReady and valueOf parse what the program prints.
 */
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Longer than the in-process tests because a separate process has to start and bind first.
constexpr int kLimitMs = 10000;

// VELTRIM_PROGRAM_DIR comes from the build, and the first test checks that the program exists
// there.
QString programPath() { return QStringLiteral(VELTRIM_PROGRAM_DIR "/readersim"); }

// Output lines of the running program up to "ready".
QStringList readUntilReady(QProcess& process)
{
    // Stops at the ready line or when the program has already exited, so a failed start returns
    // its output at once instead of waiting out the limit.
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains("ready\n") || process.state() == QProcess::NotRunning;
        },
        kLimitMs);
    return QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString valueOf(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines)
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size() + 1);
    return {};
}

TEST(ReadersimProgram, ServesTcpAndLinksThePtyUntilTerminated)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    QTemporaryDir ports;
    const QString link = ports.filePath("COM7");
    QProcess process;
    // Port 0 on both links lets the program choose, and the printed lines report the real ports.
    process.start(programPath(), {"--tcp", "127.0.0.1:0", "--udp", "127.0.0.1:0", "--pty-link", link});
    ASSERT_TRUE(process.waitForStarted(kLimitMs));
    const QStringList lines = readUntilReady(process);
    ASSERT_TRUE(lines.contains("ready")) << lines.join('|').toStdString();

    const QString pty = valueOf(lines, "pty");
    EXPECT_TRUE(pty.startsWith("/dev/pts/"));
    EXPECT_EQ(QFile::symLinkTarget(link), pty);

    const QString tcp = valueOf(lines, "tcp");
    ASSERT_TRUE(tcp.startsWith("127.0.0.1:"));
    const quint16 port = quint16(tcp.mid(10).toUInt());
    ASSERT_NE(port, 0);
    EXPECT_TRUE(valueOf(lines, "udp").startsWith("127.0.0.1:"));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(kLimitMs));
    client.write("\r?ver\r");
    QByteArray reply;
    (void)QTest::qWaitFor(
        [&] {
            reply += client.readAll();
            return reply.endsWith('\r');
        },
        kLimitMs);
    EXPECT_TRUE(reply.contains("Sys"));

    // terminate asks the program to stop; it must exit normally with code 0.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(kLimitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink()); // cleaned up on the way out
}

TEST(ReadersimProgram, RefusesAnythingButLoopback)
{
    // The any-address, a name that cannot resolve and a port beyond 65535 must each be refused
    // with exit code 2, with no tcp line printed.
    for (const char* endpoint : {"0.0.0.0:27110", "example.invalid:1", "127.0.0.1:70000"}) {
        QProcess process;
        process.start(programPath(), {"--tcp", endpoint, "--udp", "off"});
        ASSERT_TRUE(process.waitForFinished(kLimitMs));
        EXPECT_EQ(process.exitCode(), 2) << endpoint;
        EXPECT_FALSE(process.readAllStandardOutput().contains("tcp "));
    }
}

} // namespace
