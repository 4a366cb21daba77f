// Capture time of a 1 MiB picture over a socat pseudo-terminal pair: the workbench's RS-232C
// capture against lrzsz `rx` receiving the same file from the same `sx`, in the same run.
// A pseudo-terminal has no line speed, so what is measured is the cost of the exchange itself
// (per block: our answer, the sender's turn-around); the report adds the time the bytes need on
// a real 115200 bit/s line to estimate the RS-232C figure against the physical limit.
// lrzsz `rx` answers slowly on a pty (its reads wait on the terminal's tenth-of-a-second timer:
// about 2 KB/s), so it receives a smaller file and the two are compared per 128-byte block.
//
//   build/bench/bench_capture [--benchmark_repetitions=N]

#include "app/appstate.h"
#include "image/serialcapture.h"
#include "link/comports.h"
#include "link/qtserialport.h"
#include "transfer/transferservice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPictureBytes = 1 << 20;
constexpr int kRxPictureBytes = 64 << 10;       // about half a minute for rx on a pty
constexpr double kLineBytesPerSecond = 11520.0; // 115200 bit/s, 10 bits per byte
constexpr double kFullPictureBytes = 1.3e6;     // a 1/1 picture of the largest sensor

std::vector<double> g_rx, g_capture;

QByteArray Picture(int bytes = kPictureBytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 131 + (i >> 9)) & 0xFF);
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(bytes), b.data() + 2);
    return b;
}

// A socat pty pair A <-> B under a scratch folder, A also as COM9 of our own ports folder.
struct PtyPair {
    QTemporaryDir dir;
    QProcess socat;
    QString a, b, picture;
    int holdA = -1, fdB = -1;

    bool start(int pictureBytes = kPictureBytes)
    {
        a = dir.filePath("A");
        b = dir.filePath("B");
        picture = dir.filePath("picture.bmp");
        QFile f(picture);
        if (!f.open(QIODevice::WriteOnly) || f.write(Picture(pictureBytes)) != pictureBytes)
            return false;
        f.close();
        socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        for (int i = 0; i < 500 && !(QFile::exists(a) && QFile::exists(b)); ++i)
            QThread::msleep(10);
        // Holding both ends keeps socat up while the capture closes and reopens its port.
        holdA = ::open(a.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        fdB = ::open(b.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QDir().mkpath(dir.filePath("ports"));
        QFile::link(a, dir.filePath("ports/COM9"));
        qputenv("VELTRIM_PORTS_DIR", dir.filePath("ports").toUtf8());
        return holdA >= 0 && fdB >= 0;
    }
    ~PtyPair()
    {
        if (holdA >= 0)
            ::close(holdA);
        if (fdB >= 0)
            ::close(fdB);
        socat.terminate();
        socat.waitForFinished(3000);
    }

    QProcess* sender(QObject* parent)
    {
        auto* sx = new QProcess(parent);
        sx->setStandardInputFile(b);
        sx->setStandardOutputFile(b);
        sx->setProgram("sx");
        sx->setArguments({"-q", picture});
        return sx;
    }
};

void Exec(QEventLoop& loop, int limitMs)
{
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_LrzszRx(benchmark::State& st)
{
    for (auto _ : st) {
        // A fresh pair each time: rx leaves its end in cooked mode when it exits.
        PtyPair pair;
        if (!pair.start(kRxPictureBytes)) {
            st.SkipWithError("socat pair");
            return;
        }
        QProcess rx;
        rx.setStandardInputFile(pair.a);
        rx.setStandardOutputFile(pair.a);
        // rx refuses paths (lrzsz's restricted mode): a bare name in its working folder.
        rx.setWorkingDirectory(pair.dir.path());
        QProcess* sx = pair.sender(nullptr);
        QEventLoop loop;
        QObject::connect(&rx, &QProcess::finished, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        rx.start("rx", {"-q", "rx.out"});
        sx->start();
        Exec(loop, 120000);
        // The file is complete once rx has ended; sx may still wait for a last answer.
        const double s = t.nsecsElapsed() / 1e9;
        sx->kill();
        sx->waitForFinished(3000);
        delete sx;
        QFile got(pair.dir.filePath("rx.out"));
        if (rx.state() != QProcess::NotRunning || !got.open(QIODevice::ReadOnly) ||
            got.readAll() != Picture(kRxPictureBytes)) {
            st.SkipWithError("rx did not receive the file");
            return;
        }
        st.SetIterationTime(s);
        g_rx.push_back(s);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kRxPictureBytes);
}

class BenchHost : public CaptureHost {
public:
    explicit BenchHost(AppState& s) : state(s) { port.setPortNumber(9); }
    SerialPort* capturePort(int kind) override { return kind == 0 ? &port : nullptr; }
    void clearViewer(int) override {}
    void showCaptured(int, int) override { completeAt = clock.nsecsElapsed(); }
    void clearSizeLabel(int) override {}
    QString saveFolder() const override { return {}; }
    bool saveMultiPicture(const QString&) override { return false; }
    void multiPictureCounted() override {}
    void showCaptureStatus(const QString&) override {}
    AppState& state;
    QtSerialPort port;
    QElapsedTimer clock;
    qint64 completeAt = 0;
};

void BM_VeltrimCapture(benchmark::State& st)
{
    PtyPair pair;
    if (!pair.start()) {
        st.SkipWithError("socat pair");
        return;
    }
    AppState state;
    state.LinkState = "OK";
    state.settings.InterfaceKind = 0;
    state.settings.SerialSettings = "115200,N,8,1";
    TransferService transfers(state);
    BenchHost host(state);
    host.port.setSettings(state.settings.SerialSettings);
    if (!host.port.open()) {
        st.SkipWithError("port");
        return;
    }
    StreamClaims claims(state.ImageTransferBusy);
    SerialCapture capture(state, transfers, host, claims);
    QObject::connect(&host.port, &SerialPort::received, &capture, [&] {
        if (!claims.deliverReadable(0))
            host.port.readAll();
    });
    for (auto _ : st) {
        if (!capture.startCapture({})) {
            st.SkipWithError("capture did not start");
            return;
        }
        // The reader's side: the commands up to the size command, then the marker and sx.
        QByteArray commands;
        QElapsedTimer wait;
        wait.start();
        while (!commands.contains("\ro1\r") && wait.elapsed() < 5000) {
            char buf[256];
            const ssize_t n = ::read(pair.fdB, buf, sizeof buf);
            if (n > 0)
                commands.append(buf, int(n));
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QProcess* sx = pair.sender(nullptr);
        QEventLoop loop;
        QObject::connect(&capture, &SerialCapture::finished, &loop, &QEventLoop::quit);
        host.clock.start();
        host.completeAt = 0;
        if (::write(pair.fdB, "IMG\r", 4) != 4) {
            st.SkipWithError("marker");
            return;
        }
        sx->start();
        Exec(loop, 120000);
        sx->waitForFinished(5000);
        const double s = host.completeAt / 1e9;
        if (host.completeAt == 0 || state.ImageBytes[0] != Picture()) {
            st.SkipWithError("the capture did not receive the file");
            delete sx;
            return;
        }
        st.SetIterationTime(s);
        g_capture.push_back(s);
        delete sx;
        // Whatever the clean-up wrote to the reader's end.
        char buf[256];
        while (::read(pair.fdB, buf, sizeof buf) > 0) {
        }
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kPictureBytes);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

BENCHMARK(BM_LrzszRx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VeltrimCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QStandardPaths::findExecutable("sx").isEmpty() || QStandardPaths::findExecutable("rx").isEmpty() ||
        QStandardPaths::findExecutable("socat").isEmpty()) {
        std::fprintf(stderr, "bench_capture needs lrzsz (sx, rx) and socat: run scripts/setup\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double rx = Median(g_rx), ours = Median(g_capture);
    if (ours > 0) {
        const int blocks = kPictureBytes / 128;
        // Per block over the pty: our answer and the sender's turn-around, no line time.
        const double exchange = ours / blocks;
        const double fullBlocks = kFullPictureBytes / 128.0;
        const double line = fullBlocks * 133 / kLineBytesPerSecond;
        // The main figure: against the line rate, which holds whatever rx does on this machine.
        std::printf("\n1.3 MB picture at 115200 bit/s: physical limit %.1f s (11,520 B/s); block framing and ACKs "
                    "make it %.1f s on the line; estimated capture %.1f s (%.1f%% of the physical limit's rate)\n",
                    kFullPictureBytes / kLineBytesPerSecond, line, line + fullBlocks * exchange,
                    100.0 * (kFullPictureBytes / kLineBytesPerSecond) / (line + fullBlocks * exchange));
        std::printf("over a pty pair, median: Veltrim %.3f s for %d KiB, %.1f us per block\n", ours,
                    kPictureBytes >> 10, exchange * 1e6);
        if (rx > 0) {
            const double rxExchange = rx / (kRxPictureBytes / 128);
            std::printf("lrzsz rx: %.3f s for %d KiB, %.1f us per block; Veltrim/rx per block %.3f\n", rx,
                        kRxPictureBytes >> 10, rxExchange * 1e6, exchange / rxExchange);
        }
    }
    return 0;
}
