// The image and barcode servers under load: N readers (readersim's networked readers, each from
// its own loopback address) push P pictures each into the real window's image server, which
// saves them as numbered files; the same streams go to a raw sink that reads and discards them
// (answering FIN at each picture's end, as the window does). Then N readers send L lines each to
// the barcode server with ACK on. Reported: pictures and bytes per second of both, the window's
// longest event-loop stall, and the checks (no picture lost, doubled or mixed; numbering without
// gaps; every .TXT beside its BMP; one ACK per line).
//
//   build/bench/bench_servers [--readers N] [--pictures P] [--size 0-3] [--lines L]

#include "app/appstate.h"
#include "link/linkcontrol.h"
#include "network/readerserver.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/imagefolderlabel.h"
#include "camera.h"
#include "netreaders.h"

#include "../stallmeter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <set>

namespace {

bool RunReaders(NetReaders& readers, int limitMs)
{
    QString error;
    if (!readers.start(&error)) {
        std::fprintf(stderr, "readers: %s\n", qPrintable(error));
        return false;
    }
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    QObject::connect(&readers, &NetReaders::allDone, &loop, &QEventLoop::quit);
    if (!readers.finished())
        loop.exec();
    return readers.finished();
}

int Arg(const QStringList& args, const char* name, int fallback)
{
    const int at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int readersN = std::clamp(Arg(args, "--readers", 64), 1, 64);
    const int pictures = std::max(1, Arg(args, "--pictures", 10));
    const int size = std::clamp(Arg(args, "--size", 1), 0, 3);
    const int lines = std::max(1, Arg(args, "--lines", 200));

    QTemporaryDir ports, work;
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
    const qint64 streamBytes =
        simcamera::NetStream(NetReaders::Picture(0, 1, size), NetReaders::ResultText(0, 1)).size();
    const qint64 totalBytes = streamBytes * readersN * pictures;

    // --- the raw sink: reads every stream, answers FIN at each picture's end, keeps nothing
    double sinkSeconds = 0;
    {
        QTcpServer sink;
        sink.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&sink, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = sink.nextPendingConnection()) {
                auto* count = new qint64(0);
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, count, streamBytes] {
                    const qint64 before = *count / streamBytes;
                    *count += s->readAll().size();
                    for (qint64 k = before; k < *count / streamBytes; ++k)
                        s->write("\rFIN\r");
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, count] {
                    delete count;
                    s->deleteLater();
                });
            }
        });
        NetReaders::Config c;
        c.port = sink.serverPort();
        c.readers = readersN;
        c.items = pictures;
        c.sizeOption = size;
        NetReaders readers(c);
        QElapsedTimer t;
        t.start();
        if (!RunReaders(readers, 300000))
            return 1;
        sinkSeconds = t.elapsed() / 1000.0;
    }

    AppState state;
    state.settings.JapaneseSystem = 0;
    state.settings.ModelFamily = 1;
    state.settings.InterfaceKind = 5;
    state.settings.BarcodeServerPort = 0;
    state.settings.ImageServerPort = 0;
    state.settings.AckEnabled = true;
    frmTerm w(state);
    w.findChild<ImageFolderLabel*>(QStringLiteral("lblDir"))->setFolder(work.path());
    w.findChild<QLineEdit*>(QStringLiteral("txtImageMax"))->setText(QString());
    StallMeter stall;

    // --- the window's image server
    NetReaders::Config c;
    c.port = w.link().wsBMP0()->serverPort();
    c.readers = readersN;
    c.items = pictures;
    c.sizeOption = size;
    NetReaders readers(c);
    stall.start();
    QElapsedTimer t;
    t.start();
    if (!RunReaders(readers, 300000))
        return 1;
    const double windowSeconds = t.elapsed() / 1000.0;
    const qint64 imageStall = stall.stop();

    // Checks: the saved files are exactly the set sent.
    std::set<QByteArray> sent, saved;
    for (int r = 0; r < readersN; ++r)
        for (int n = 1; n <= pictures; ++n)
            sent.insert(QCryptographicHash::hash(NetReaders::Picture(r, n, size), QCryptographicHash::Sha256));
    int missing = 0, texts = 0;
    for (int k = 1; k <= readersN * pictures; ++k) {
        const QString base = QDir(work.path()).filePath(QStringLiteral("%1").arg(k, 6, 10, QLatin1Char('0')));
        QFile f(base + QStringLiteral(".BMP"));
        if (!f.open(QIODevice::ReadOnly)) {
            ++missing;
            continue;
        }
        saved.insert(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        texts += QFile::exists(base + QStringLiteral(".TXT")) ? 1 : 0;
    }
    const bool picturesOk = missing == 0 && saved == sent && texts == readersN * pictures &&
                            QDir(work.path()).entryList(QDir::Files).size() == 2 * readersN * pictures;

    // --- the barcode server
    NetReaders::Config b;
    b.mode = NetReaders::Mode::Barcode;
    b.port = w.link().wsBAR0()->serverPort();
    b.readers = readersN;
    b.items = lines;
    NetReaders barcodes(b);
    stall.start();
    t.restart();
    if (!RunReaders(barcodes, 300000))
        return 1;
    const double barcodeSeconds = t.elapsed() / 1000.0;
    const qint64 barcodeStall = stall.stop();
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("lvwRxData"));
    int logged = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        logged += int(list->topLevelItem(i)->data(1, Qt::UserRole).toString().count(u'\r'));

    const int n = readersN * pictures;
    std::printf("image server: %d readers x %d pictures of %lld bytes (stream), %.1f MB in all\n", readersN, pictures,
                streamBytes, totalBytes / 1e6);
    std::printf("  raw sink : %7.2f s  %8.1f pictures/s  %7.1f MB/s\n", sinkSeconds, n / sinkSeconds,
                totalBytes / 1e6 / sinkSeconds);
    std::printf("  window   : %7.2f s  %8.1f pictures/s  %7.1f MB/s  (%.0f%% of the sink)\n", windowSeconds,
                n / windowSeconds, totalBytes / 1e6 / windowSeconds, 100.0 * sinkSeconds / windowSeconds);
    std::printf(
        "  longest event-loop stall %lld ms; pictures %s (%zu distinct saved of %zu sent, %d missing, %d .TXT)\n",
        imageStall, picturesOk ? "OK" : "WRONG", saved.size(), sent.size(), missing, texts);
    std::printf("barcode server: %d readers x %d lines in %.2f s (%.0f lines/s)\n", readersN, lines, barcodeSeconds,
                readersN * lines / barcodeSeconds);
    std::printf("  ACKs %d of %d, lines logged %d, longest event-loop stall %lld ms\n", barcodes.acksReceived(),
                readersN * lines, logged, barcodeStall);
    const bool ok = picturesOk && barcodes.acksReceived() == readersN * lines && logged == readersN * lines;
    return ok ? 0 : 1;
}
