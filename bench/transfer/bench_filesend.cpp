// File sending against the standard tools that move the same bytes in the same run:
//  - binary over a loopback TCP connection, against `socat -u FILE:… TCP:…`;
//  - binary over a pseudo-terminal (RS-232C link), against `cat file > pty`;
//  - a command file over TCP, against its own pacing floor (100 ms per 4 KB of text);
//  - how long Cancel takes to end a running send.
// Every peer is on 127.0.0.1 or a pseudo-terminal made here.

#include "app/appstate.h"
#include "app/eventpump.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/transmitrow.h"
#include "transfer/filesending.h"
#include "transfer/transferservice.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kTcpBytes = 64LL * 1024 * 1024;
constexpr qint64 kPtyBytes = 4LL * 1024 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

QByteArray Pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 131 + (i >> 9)) & 0xFF);
    return b;
}

// Reads and discards on a thread until `expect` bytes came; the time the last byte arrived is
// the end of the transfer.
class Drain {
public:
    explicit Drain(qint64 expect) : m_expect(expect) {}
    virtual ~Drain() { stop(); }
    bool done() const { return m_done; }
    qint64 got() const { return m_got; }
    Clock::time_point end() const { return m_end; }

protected:
    // `fd` comes from `open` on the thread; a socket's end of file ends the drain, a pty's
    // does not (its master reads nothing until the workbench opens the slave).
    void start(std::function<int()> open, bool endOnClose)
    {
        m_thread = std::thread([this, open = std::move(open), endOnClose] {
            const int fd = open();
            std::vector<char> buf(1 << 16);
            qint64 got = 0;
            while (fd >= 0 && got < m_expect && !m_stop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::read(fd, buf.data(), buf.size());
                if (n <= 0 && endOnClose)
                    break;
                if (n > 0)
                    got += n;
            }
            m_got = got;
            m_end = Clock::now();
            m_done = true;
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    qint64 m_expect;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_got{0};
    Clock::time_point m_end;
};

// A loopback listener taking one connection.
class Sink : public Drain {
public:
    explicit Sink(qint64 expect) : Drain(expect)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        start([this] { return m_connection = ::accept(m_listen, nullptr, nullptr); }, true);
    }
    ~Sink() override
    {
        ::shutdown(m_listen, SHUT_RDWR);
        stop();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    int m_listen = -1;
    int m_connection = -1;
    quint16 m_port = 0;
};

// A pseudo-terminal whose master end is drained once `start()` is called.
class PtySink : public Drain {
public:
    explicit PtySink(qint64 expect) : Drain(expect)
    {
        int slave = -1;
        ::openpty(&m_master, &slave, nullptr, nullptr, nullptr);
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        m_path = QString::fromLocal8Bit(::ttyname(slave));
        ::close(slave);
    }
    void start()
    {
        Drain::start([this] { return m_master; }, false);
    }
    ~PtySink() override
    {
        stop();
        ::close(m_master);
    }
    QString path() const { return m_path; }

private:
    int m_master = -1;
    QString m_path;
};

struct Files {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
};

// Time of one send by the window, from the call until the peer has every byte.
template <typename SinkT>
double WindowSend(AppState& state, SinkT& sink, const QString& path, bool text, qint64 bytes)
{
    frmTerm w(state);
    if (!EventPump::waitUntil(
            [&] { return state.IsLinkUp() && (state.settings.InterfaceKind != 3 || state.TcpConnected); }, 3000))
        return -1;
    w.transmitRow().ApplyHeaderPreset(0);
    w.transmitRow().ApplyTerminatorPreset(4); // [CR]
    // "Tx Delay (1ms)" would add a millisecond per write: the tools we compare with have none.
    if (auto* delay = w.findChild<QCheckBox*>(QStringLiteral("chkDelay")))
        delay->setChecked(false);
    std::optional<filesend::Outcome> outcome;
    // The program's own event loop, not a pumped wait: that is where sends run.
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (sink.done() && outcome.has_value())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    const auto t0 = Clock::now();
    if (text)
        w.fileSending().sendTextFile(path, 2, false, [&](filesend::Outcome o) { outcome = o; });
    else
        w.fileSending().sendBinaryFile(path, 2, false, [&](filesend::Outcome o) { outcome = o; });
    loop.exec();
    if (!outcome || *outcome != filesend::Outcome::Sent || sink.got() < bytes)
        return -1;
    return Seconds(sink.end() - t0);
}

double ToolSend(const QString& program, const QStringList& args, const std::function<bool()>& done,
                const std::function<Clock::time_point()>& end)
{
    const auto t0 = Clock::now();
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    p.waitForFinished(600000);
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Seconds(end() - t0);
}

void BinaryOverTcp(benchmark::State& st)
{
    Files files;
    const QString path = files.write("big.bin", Pattern(kTcpBytes));
    double ours = 0, socat = 0;
    for (auto _ : st) {
        Sink a(kTcpBytes);
        AppState state;
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.TcpRemotePort = a.port();
        ours = WindowSend(state, a, path, false, kTcpBytes);
        Sink b(kTcpBytes);
        socat = ToolSend(
            "socat", {"-u", "FILE:" + path, QStringLiteral("TCP:127.0.0.1:%1").arg(b.port())}, [&] { return b.done(); },
            [&] { return b.end(); });
        st.SetIterationTime(ours);
    }
    st.counters["veltrim_MiBps"] = kTcpBytes / ours / 1048576.0;
    st.counters["socat_MiBps"] = kTcpBytes / socat / 1048576.0;
    st.counters["ratio_vs_socat"] = socat / ours;
}

void BinaryOverPty(benchmark::State& st)
{
    Files files;
    const QString path = files.write("pty.bin", Pattern(kPtyBytes));
    double ours = 0, cat = 0;
    for (auto _ : st) {
        {
            PtySink a(kPtyBytes);
            QTemporaryDir ports;
            qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
            QFile::link(a.path(), ports.filePath("COM9"));
            AppState state;
            state.settings.JapaneseSystem = 0;
            state.settings.InterfaceKind = 0;
            state.settings.ComPortNumber = 9;
            state.settings.SerialSettings = "115200,N,8,1";
            state.settings.TcpRemoteAddress = "127.0.0.1";
            state.settings.UdpRemoteAddress = "127.0.0.1";
            a.start();
            ours = WindowSend(state, a, path, false, kPtyBytes);
        }
        {
            PtySink b(kPtyBytes);
            b.start();
            cat = ToolSend(
                "sh", {"-c", "cat \"$0\" > \"$1\"", path, b.path()}, [&] { return b.done(); }, [&] { return b.end(); });
        }
        st.SetIterationTime(ours);
    }
    st.counters["veltrim_MiBps"] = kPtyBytes / ours / 1048576.0;
    st.counters["cat_MiBps"] = kPtyBytes / cat / 1048576.0;
    st.counters["ratio_vs_cat"] = cat / ours;
}

void TextOverTcpAgainstPacingFloor(benchmark::State& st)
{
    // About 40 KB of short commands, as a saved configuration looks.
    QByteArray text;
    for (int i = 0; text.size() < 40000; ++i)
        text += "SET" + QByteArray::number(i % 1000).rightJustified(3, '0') + "=1234567890\r\n";
    Files files;
    const QString path = files.write("cmds.s", text);
    // The floor: the pauses the machine itself asks for on this file.
    int pauseMs = 0;
    {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        filesend::TextOptions o;
        o.kind = LinkKind::TcpClient;
        o.terminator = "\r";
        filesend::TextSendMachine m(buffer, text.size(), o);
        for (filesend::Step s = m.next(true); s.kind != filesend::Step::Kind::Done; s = m.next(true))
            if (s.kind == filesend::Step::Kind::Pause)
                pauseMs += s.ms;
    }
    const qint64 framed = text.size() - text.count('\n'); // CR LF in the file, CR on the link
    double ours = 0;
    for (auto _ : st) {
        Sink a(framed);
        AppState state;
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.TcpRemotePort = a.port();
        ours = WindowSend(state, a, path, true, framed);
        st.SetIterationTime(ours);
    }
    st.counters["floor_s"] = pauseMs / 1000.0;
    st.counters["veltrim_s"] = ours;
    st.counters["over_floor_pct"] = (ours / (pauseMs / 1000.0) - 1) * 100;
}

// From Cancel to the send's end, in the middle of a 100 ms network pause or a run of writes.
void CancelLatency(benchmark::State& st)
{
    QByteArray text;
    for (int i = 0; text.size() < 400000; ++i)
        text += "CMD" + QByteArray::number(i) + "\r\n";
    Files files;
    const QString path = files.write("long.s", text);
    double worst = 0;
    for (auto _ : st) {
        Sink a(1LL << 40); // never satisfied: the send is cancelled
        AppState state;
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.TcpRemotePort = a.port();
        frmTerm w(state);
        EventPump::waitUntil([&] { return state.TcpConnected; }, 3000);
        std::optional<filesend::Outcome> outcome;
        QEventLoop loop;
        w.fileSending().sendTextFile(path, 2, false, [&](filesend::Outcome o) {
            outcome = o;
            loop.quit();
        });
        Clock::time_point pressed;
        QTimer::singleShot(250 + 37 * int(st.iterations()), &loop, [&] {
            pressed = Clock::now();
            w.transfers().cancel();
        });
        loop.exec();
        const double s = Seconds(Clock::now() - pressed);
        worst = std::max(worst, s);
        st.SetIterationTime(s);
    }
    st.counters["worst_ms"] = worst * 1000;
}

} // namespace

BENCHMARK(CancelLatency)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryOverTcp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryOverPty)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TextOverTcpAgainstPacingFloor)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
