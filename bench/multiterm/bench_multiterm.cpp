// The multi-terminal window under load: 31 readers (readersim's discovery network, each on its
// own loopback address 127.0.30.11 … .41) are found by the window's UDP search, connected, sent
// one command typed once for all, and then each streams L reply lines of 60 characters. Reported:
// the search and open time, the time until every row's log holds every line, bytes per second,
// the window's longest event-loop stall, and the checks (every reply in every row's log, in
// order, nothing lost or mixed between rows).
//
//   build/bench/bench_multiterm [--lines L] [--burst B]
//
// Loopback only: the adapters are never asked, the window's network box is 127.0.30.0.

#include "app/appstate.h"
#include "app/codepage.h"
#include "mainwindow/frmmultiterm.h"
#include "mainwindow/ipaddressedit.h"
#include "mainwindow/readerrows.h"
#include "network/readerconnection.h"
#include "discovery.h"
#include "readersimulator.h"

#include "../stallmeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QByteArray Line(int reader, int n)
{
    // 58 visible characters and CR: the row log turns the CR into CR LF.
    return QStringLiteral("R%1 L%2 ")
               .arg(reader, 2, 10, QLatin1Char('0'))
               .arg(n, 5, 10, QLatin1Char('0'))
               .toLatin1()
               .leftJustified(58, '.') +
           "\r";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 400;
    int burst = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--burst"))
            burst = std::max(1, args[i + 1].toInt());
    }
    constexpr int kReaders = frmMultiTerm::kRows;

    DiscoveryNetwork net;
    for (const auto& place : DiscoveryNetwork::Readers(QHostAddress(QStringLiteral("127.0.30.11")), 0, kReaders))
        net.addReader(place);
    QString error;
    if (!net.start(QHostAddress(QStringLiteral("127.0.30.255")), DiscoveryNetwork::kQueryPort, &error)) {
        std::fprintf(stderr, "bench_multiterm: %s\n", qPrintable(error));
        return 1;
    }

    LinkFlags link;
    frmMultiTerm w(link, CodePage(CodePage::Kind::Western));
    w.show();
    w.findChild<IpAddressEdit*>(QStringLiteral("picRemoteIP0"))->setText(QStringLiteral("127.0.30.0"));
    w.findChild<IpAddressEdit*>(QStringLiteral("picSubnetMask"))->setText(QStringLiteral("255.255.255.0"));
    w.findChild<QLineEdit*>(QStringLiteral("txtDelayTime"))->setText(QStringLiteral("5000"));

    StallMeter stall;
    stall.start();
    QElapsedTimer clock;
    clock.start();
    bool searched = false;
    QObject::connect(&w, &frmMultiTerm::searchFinished, [&] { searched = true; });
    w.findChild<QPushButton*>(QStringLiteral("cmdPing"))->click();
    if (!RunUntil([&] { return searched; }, 60000)) {
        std::fprintf(stderr, "bench_multiterm: the search did not end\n");
        return 1;
    }
    const qint64 searchMs = clock.elapsed();
    int up = 0;
    for (int row = 1; row <= kReaders; ++row)
        up += w.rows().connection(row).isUp() ? 1 : 0;
    const qint64 searchStall = stall.stop();

    // Every reader streams its lines in bursts once the command arrives.
    std::vector<int> sent(kReaders, 0);
    std::vector<std::unique_ptr<QTimer>> streams;
    for (int i = 0; i < kReaders; ++i) {
        ReaderSimulator& sim = net.reader(i);
        auto t = std::make_unique<QTimer>();
        t->setInterval(1);
        QTimer* timer = t.get();
        QObject::connect(timer, &QTimer::timeout, [&, i, timer] {
            QByteArray chunk;
            for (int k = 0; k < burst && sent[size_t(i)] < lines; ++k)
                chunk += Line(i + 1, ++sent[size_t(i)]);
            net.reader(i).sendToAll(chunk);
            if (sent[size_t(i)] >= lines)
                timer->stop();
        });
        QObject::connect(&sim, &ReaderSimulator::commandReceived, timer,
                         [timer](ReaderSimulator::Link, const QByteArray& c) {
                             if (c == "STREAM")
                                 timer->start();
                         });
        streams.push_back(std::move(t));
    }

    auto rowComplete = [&](int row) {
        return w.rows().connection(row).log().endsWith(QString::fromLatin1(Line(row, lines).chopped(1)) +
                                                       QStringLiteral("\r\n"));
    };
    stall.start();
    clock.restart();
    QLineEdit* tx = w.findChild<QLineEdit*>(QStringLiteral("txtTxData"));
    tx->setText(QStringLiteral("STREAM"));
    QMetaObject::invokeMethod(tx, "returnPressed");
    const bool all = RunUntil(
        [&] {
            for (int row = 1; row <= kReaders; ++row)
                if (!rowComplete(row))
                    return false;
            return true;
        },
        120000);
    const qint64 streamMs = clock.elapsed();
    const qint64 streamStall = stall.stop();

    // Checks: every line of every reader, in order, in its own row only.
    int missing = 0, foreign = 0;
    qint64 bytes = 0;
    for (int row = 1; row <= kReaders; ++row) {
        const QString log = w.rows().connection(row).log();
        bytes += log.size();
        int from = 0;
        for (int n = 1; n <= lines; ++n) {
            const int at = log.indexOf(QString::fromLatin1(Line(row, n).chopped(1)), from);
            if (at < 0) {
                ++missing;
                continue;
            }
            from = at;
        }
        for (int other = 1; other <= kReaders; ++other)
            if (other != row && log.contains(QStringLiteral("R%1 ").arg(other, 2, 10, QLatin1Char('0'))))
                ++foreign;
    }

    std::printf("readers %d up %d, search+open %lld ms (longest stall %lld ms)\n", kReaders, up,
                static_cast<long long>(searchMs), static_cast<long long>(searchStall));
    std::printf("lines per reader %d (%d per burst), all rows complete %s in %lld ms, %.0f KB/s into the logs\n", lines,
                burst, all ? "yes" : "NO", static_cast<long long>(streamMs),
                streamMs > 0 ? double(bytes) / 1024.0 / (double(streamMs) / 1000.0) : 0.0);
    std::printf("longest event-loop stall while streaming %lld ms\n", static_cast<long long>(streamStall));
    std::printf("checks: missing lines %d, lines in a foreign row %d\n", missing, foreign);
    w.close();
    return (all && up == kReaders && missing == 0 && foreign == 0) ? 0 : 1;
}
