// readersim: plays a barcode reader on a pseudo-terminal, TCP and UDP, on loopback only.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "discovery.h"
#include "netreaders.h"
#include "readersimulator.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// "127.0.0.1:27110", ":27110", "27110" or "off". Any host but loopback is refused: the
// simulator never listens beyond this machine.
bool parseEndpoint(const QString& text, quint16 defaultPort, bool& enabled, quint16& port, QString& error)
{
    enabled = true;
    port = defaultPort;
    if (text.isEmpty())
        return true;
    if (text == QLatin1String("off")) {
        enabled = false;
        return true;
    }
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
    }
    if (!host.isEmpty() && host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")) {
        error = QStringLiteral("%1: only 127.0.0.1 is allowed").arg(text);
        return false;
    }
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value > 65535) {
        error = QStringLiteral("%1: bad port").arg(text);
        return false;
    }
    port = quint16(value);
    return true;
}

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("readersim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRIM_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays a barcode reader on loopback: TCP, UDP and a pseudo-terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption tcpOpt(
        QStringLiteral("tcp"),
        QStringLiteral("TCP endpoint 127.0.0.1:PORT (0 = any free port, off = none). Default 127.0.0.1:27110."),
        QStringLiteral("addr:port"));
    const QCommandLineOption udpOpt(
        QStringLiteral("udp"),
        QStringLiteral("UDP endpoint 127.0.0.1:PORT (0 = any free port, off = none). Default 127.0.0.1:49460."),
        QStringLiteral("addr:port"));
    const QCommandLineOption ptyOpt(QStringLiteral("pty"),
                                    QStringLiteral("Also play the reader on a pseudo-terminal."));
    const QCommandLineOption linkOpt(
        QStringLiteral("pty-link"),
        QStringLiteral("Pseudo-terminal, with a symlink PATH to its device (e.g. ~/.config/Veltrim/ports/COM5)."),
        QStringLiteral("path"));
    const QCommandLineOption ackOpt(QStringLiteral("ack"), QStringLiteral("Start in ACK mode."));
    const QCommandLineOption noEchoOpt(QStringLiteral("no-echo"),
                                       QStringLiteral("Answer unknown commands with OK instead of echoing them."));
    const QCommandLineOption macOpt(QStringLiteral("mac"), QStringLiteral("Last three MAC bytes, XX-XX-XX."),
                                    QStringLiteral("tail"));
    const QCommandLineOption cameraOpt(
        QStringLiteral("camera"),
        QStringLiteral("How the camera sends pictures on the pty: rs232c (XMODEM blocks, default) or usb (packets)."),
        QStringLiteral("link"));
    const QCommandLineOption pictureOpt(
        QStringLiteral("picture"), QStringLiteral("BMP file the camera sends instead of its generated test picture."),
        QStringLiteral("file"));
    const QCommandLineOption faultOpt(
        QStringLiteral("camera-fault"),
        QStringLiteral("Fault in every picture: bad-checksum, repeat, silence or cancel."), QStringLiteral("fault"));
    const QCommandLineOption imageServerOpt(
        QStringLiteral("image-server"),
        QStringLiteral("Act as networked readers pushing pictures to the image server at 127.0.0.1:PORT."),
        QStringLiteral("addr:port"));
    const QCommandLineOption barcodeServerOpt(
        QStringLiteral("barcode-server"),
        QStringLiteral("Act as networked readers sending lines to the barcode server at 127.0.0.1:PORT."),
        QStringLiteral("addr:port"));
    const QCommandLineOption readersOpt(
        QStringLiteral("readers"),
        QStringLiteral("Networked readers, each from its own address 127.0.0.2, 127.0.0.3, ... (default 1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption picturesOpt(
        QStringLiteral("pictures"),
        QStringLiteral("Pictures (image server) or lines (barcode server) per reader (default 1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption sizeOpt(QStringLiteral("picture-size"),
                                     QStringLiteral("Test picture size 0 (640 x 480) to 3 (80 x 60); default 2."),
                                     QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption compatOpt(QStringLiteral("compat"), QStringLiteral("Image server: 128-byte blocks."));
    const QCommandLineOption noWaitOpt(
        QStringLiteral("no-wait"),
        QStringLiteral("Do not wait for FIN (pictures) or ACK (lines) before sending the next."));
    const QCommandLineOption netResultOpt(QStringLiteral("net-result"),
                                          QStringLiteral("TCP client pictures: the result text sent with each."),
                                          QStringLiteral("text"));
    const QCommandLineOption updateFolderOpt(QStringLiteral("update-folder"),
                                             QStringLiteral("Update mode: FWRITE stores images in this folder."),
                                             QStringLiteral("dir"));
    const QCommandLineOption discoveryOpt(
        QStringLiteral("discovery"),
        QStringLiteral("A network of readers answering ?netstat and ?who sent to ADDRESS:49460 (e.g. 127.0.0.255)."),
        QStringLiteral("address"));
    const QCommandLineOption readerOpt(
        QStringLiteral("reader"),
        QStringLiteral(
            "--discovery: a reader at 127.x.y.z:PORT (repeatable; default --readers readers at .11, .12, ...)."),
        QStringLiteral("addr:port"));
    parser.addOptions({tcpOpt, udpOpt, ptyOpt, linkOpt, ackOpt, noEchoOpt, macOpt, cameraOpt, pictureOpt, faultOpt,
                       imageServerOpt, barcodeServerOpt, readersOpt, picturesOpt, sizeOpt, compatOpt, noWaitOpt,
                       netResultOpt, updateFolderOpt});
    parser.addOptions({discoveryOpt, readerOpt});
    const QCommandLineOption fixedFrameOpt(
        QStringLiteral("fixed-frame"),
        QStringLiteral("On the pty, understand commands only at this speed and stop bits (e.g. 9600,1); "
                       "answer garbage on any other line."),
        QStringLiteral("speed,stop"));
    parser.addOption(fixedFrameOpt);
    parser.process(app);
    if (parser.isSet(discoveryOpt))
        return RunDiscoveryNetwork(parser.value(discoveryOpt), parser.values(readerOpt),
                                   qBound(1, parser.value(readersOpt).toInt(), 200), say);

    if (parser.isSet(imageServerOpt) || parser.isSet(barcodeServerOpt)) {
        const bool image = parser.isSet(imageServerOpt);
        NetReaders::Config c;
        c.mode = image ? NetReaders::Mode::Image : NetReaders::Mode::Barcode;
        bool on = true;
        QString err;
        if (!parseEndpoint(parser.value(image ? imageServerOpt : barcodeServerOpt), image ? 27130 : 27120, on, c.port,
                           err) ||
            !on) {
            std::fprintf(stderr, "readersim: %s\n", qPrintable(err.isEmpty() ? QStringLiteral("no server") : err));
            return 2;
        }
        c.readers = qBound(1, parser.value(readersOpt).toInt(), 200);
        c.items = std::max(1, parser.value(picturesOpt).toInt());
        c.sizeOption = qBound(0, parser.value(sizeOpt).toInt(), 3);
        c.compat = parser.isSet(compatOpt);
        c.waitFin = c.waitAck = !parser.isSet(noWaitOpt);
        NetReaders readers(c);
        if (!readers.start(&err)) {
            std::fprintf(stderr, "readersim: %s\n", qPrintable(err));
            return 1;
        }
        QObject::connect(&readers, &NetReaders::allDone, &app, &QCoreApplication::quit);
        app.exec();
        say(QStringLiteral("readers %1 refused %2 bytes %3 fin %4 ack %5")
                .arg(c.readers)
                .arg(readers.readersRefused())
                .arg(readers.bytesSent())
                .arg(readers.finsReceived())
                .arg(readers.acksReceived()));
        return readers.readersRefused() == 0 ? 0 : 1;
    }

    bool tcpOn = true, udpOn = true;
    quint16 tcpPort = 0, udpPort = 0;
    QString error;
    if (!parseEndpoint(parser.value(tcpOpt), ReaderSimulator::kDefaultTcpPort, tcpOn, tcpPort, error) ||
        !parseEndpoint(parser.value(udpOpt), ReaderSimulator::kDefaultUdpPort, udpOn, udpPort, error)) {
        std::fprintf(stderr, "readersim: %s\n", qPrintable(error));
        return 2;
    }

    ReaderSimulator sim;
    if (parser.isSet(netResultOpt))
        sim.setNetResult(parser.value(netResultOpt).toLocal8Bit());
    sim.setAckMode(parser.isSet(ackOpt));
    sim.update().setFolder(parser.value(updateFolderOpt));
    sim.setEcho(!parser.isSet(noEchoOpt));
    if (parser.isSet(macOpt))
        sim.setMacTail(parser.value(macOpt));
    if (parser.isSet(cameraOpt)) {
        const QString link = parser.value(cameraOpt).toLower();
        if (link != QLatin1String("usb") && link != QLatin1String("rs232c")) {
            std::fprintf(stderr, "readersim: --camera: rs232c or usb\n");
            return 2;
        }
        sim.setCameraLink(link == QLatin1String("usb") ? ReaderSimulator::CameraLink::Usb
                                                       : ReaderSimulator::CameraLink::Rs232c);
    }
    if (parser.isSet(pictureOpt)) {
        QFile picture(parser.value(pictureOpt));
        if (!picture.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "readersim: %s: %s\n", qPrintable(picture.fileName()),
                         qPrintable(picture.errorString()));
            return 1;
        }
        sim.setCameraPicture(picture.readAll());
    }
    if (parser.isSet(faultOpt)) {
        simcamera::Fault fault;
        if (!simcamera::ParseFault(parser.value(faultOpt), fault)) {
            std::fprintf(stderr, "readersim: --camera-fault: bad-checksum, repeat, silence or cancel\n");
            return 2;
        }
        sim.setCameraFault(fault);
    }

    if (parser.isSet(fixedFrameOpt)) {
        FixedFrame::Line line;
        if (!FixedFrame::parse(parser.value(fixedFrameOpt), line)) {
            std::fprintf(stderr, "readersim: --fixed-frame: SPEED,STOP such as 9600,1\n");
            return 2;
        }
        sim.setFixedFrame(std::make_unique<FixedFrame>(line));
    }
    if (parser.isSet(ptyOpt) || parser.isSet(linkOpt)) {
        if (!sim.openPty(&error)) {
            std::fprintf(stderr, "readersim: pseudo-terminal: %s\n", qPrintable(error));
            return 1;
        }
        say(QStringLiteral("pty %1").arg(sim.ptySlavePath()));
        if (parser.isSet(linkOpt)) {
            const QString link = QDir::cleanPath(
                parser.value(linkOpt).replace(QRegularExpression(QStringLiteral("^~(?=/|$)")), QDir::homePath()));
            QDir().mkpath(QFileInfo(link).absolutePath());
            if (!sim.linkPty(link, &error)) {
                std::fprintf(stderr, "readersim: %s\n", qPrintable(error));
                return 1;
            }
            say(QStringLiteral("link %1 -> %2").arg(link, sim.ptySlavePath()));
        }
    }
    if (tcpOn) {
        if (!sim.listenTcp(tcpPort, &error)) {
            std::fprintf(stderr, "readersim: TCP 127.0.0.1:%u: %s\n", tcpPort, qPrintable(error));
            return 1;
        }
        say(QStringLiteral("tcp 127.0.0.1:%1").arg(sim.tcpPort()));
    }
    if (udpOn) {
        if (!sim.bindUdp(udpPort, &error)) {
            std::fprintf(stderr, "readersim: UDP 127.0.0.1:%u: %s\n", udpPort, qPrintable(error));
            return 1;
        }
        say(QStringLiteral("udp 127.0.0.1:%1").arg(sim.udpPort()));
    }
    say(QStringLiteral("ready"));

    // Ctrl+C and kill end the loop normally so the symlink is removed on the way out.
    if (::pipe(g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    const int rc = app.exec();
    sim.closeAll();
    return rc;
}
