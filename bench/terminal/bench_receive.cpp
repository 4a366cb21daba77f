// Receive path of the main window: throughput into both views against a read-and-discard
// baseline, the longest event-loop stall while a loopback TCP peer floods, and the CPU cost
// of a stream paced at 115200 bit/s.

#include "app/appstate.h"
#include "app/codepage.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

enum class Content { Ascii, ControlDense, ShiftJis };

constexpr qsizetype kFloodBytes = 4 * 1024 * 1024;
constexpr int kSerialBytesPerSecond = 11520;   // 115200 bit/s at 10 bits per byte
constexpr int kPacedSeconds = 2;
constexpr int kPeerChunk = 4096;
constexpr int kStallTickMs = 5;

// The window strips the CR and starts a fresh line, so the marker alone ends the last block
// of both views once every byte before it has been shown.
const QByteArray kEndMarkerBytes = QByteArrayLiteral("\rVELTRIM-BENCH-END");
const QString kEndMarkerText = QStringLiteral("VELTRIM-BENCH-END");

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

QByteArray Unit(Content c)
{
    QByteArray unit;
    switch (c) {
    case Content::Ascii:
        // Decode results the way a reader sends them: one per line, CR terminated.
        for (int i = 0; i < 32; ++i)
            unit += "4912345678904,QR,HTTPS://EXAMPLE.COM/LOT/" + QByteArray::number(700000 + i) + ",OK\r";
        break;
    case Content::ControlDense:
        // GS1-style records with framing and separators: about every third byte is a control.
        for (int i = 0; i < 32; ++i) {
            unit += QByteArrayLiteral("\x02" "01" "\x1d" "4912" "\x1e" "10" "\x1d" "AB");
            unit += QByteArray::number(i);
            unit += QByteArrayLiteral("\x04" "\x00" "\x1b" "1" "\x7f" "\x09" "Z" "\x03" "\n" "\r");
        }
        break;
    case Content::ShiftJis: {
        const QString line = QString::fromUtf8(
            "読取結果：商品コード４９１２３４５６７８９０４　品名：テスト用バーコード　数量１２個　ｶﾀｶﾅ\r");
        const QByteArray bytes = CodePage(CodePage::Kind::Japanese).toBytes(line);
        for (int i = 0; i < 16; ++i)
            unit += bytes;
        break;
    }
    }
    return unit;
}

// Whole units only, so no double-byte character is cut; the end marker follows.
QByteArray Payload(Content c, qsizetype approxBytes)
{
    const QByteArray unit = Unit(c);
    QByteArray out;
    out.reserve(approxBytes + unit.size() + kEndMarkerBytes.size());
    while (out.size() + unit.size() <= approxBytes)
        out += unit;
    out += kEndMarkerBytes;
    return out;
}

// The reader: a plain blocking socket on its own thread, so the window's thread does nothing
// for the sender and a flood is limited only by how fast the receiver drains the socket.
class Peer {
public:
    // bytesPerSecond 0 floods.
    explicit Peer(QByteArray data, int bytesPerSecond = 0) : m_data(std::move(data)), m_rate(bytesPerSecond)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~Peer()
    {
        m_stop = true;
        m_stop.notify_all();
        m_go = true;
        m_go.notify_all();
        // Unblocks a pending accept or send.
        ::shutdown(m_listen, SHUT_RDWR);
        if (const int c = m_conn.load(); c >= 0)
            ::shutdown(c, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (const int c = m_conn.load(); c >= 0)
            ::close(c);
        ::close(m_listen);
    }

    quint16 port() const { return m_port; }
    bool accepted() const { return m_conn.load() >= 0; }
    qsizetype size() const { return m_data.size(); }

    void go()
    {
        m_go = true;
        m_go.notify_all();
    }

private:
    void run()
    {
        const int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0)
            return;
        m_conn = c;
        m_go.wait(false);
        if (m_stop)
            return;
        const char* p = m_data.constData();
        const qsizetype total = m_data.size();
        qsizetype sent = 0;
        const auto start = Clock::now();
        while (sent < total && !m_stop) {
            qsizetype allowed = total;
            if (m_rate > 0) {
                allowed = std::min(total, static_cast<qsizetype>(Seconds(Clock::now() - start) * m_rate));
                if (allowed <= sent) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
            }
            const qsizetype n = std::min<qsizetype>(kPeerChunk, allowed - sent);
            const ssize_t w = ::send(c, p + sent, static_cast<size_t>(n), MSG_NOSIGNAL);
            if (w <= 0)
                return;
            sent += w;
        }
        // The connection stays up: a peer hanging up would send the window into its link-lost path.
        m_stop.wait(false);
    }

    QByteArray m_data;
    int m_rate = 0;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<int> m_conn{-1};
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A 5 ms timer on the window's thread: any gap between its ticks well beyond 5 ms is time the
// event loop could not run, i.e. the window did not respond.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kStallTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_last = Clock::now();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double maxGapMs() const { return m_maxMs; }
    int gapsOver100Ms() const { return m_over100; }

private:
    void tick()
    {
        const auto now = Clock::now();
        const double gap = Seconds(now - m_last) * 1000.0;
        m_last = now;
        m_maxMs = std::max(m_maxMs, gap);
        if (gap > 100.0)
            ++m_over100;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_maxMs = 0;
    int m_over100 = 0;
};

bool PumpUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double CpuSeconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct WindowRun {
    bool ok = false;
    double seconds = 0;        // first byte sent to last byte shown in both views
    double maxStallMs = 0;
    int stallsOver100 = 0;
    double processCpuSeconds = 0;
    double guiThreadCpuSeconds = 0;
    int finalPlainChars = 0;
    int finalControlChars = 0;
};

bool EndsWithMarker(const QTextDocument* d) { return d->lastBlock().text().endsWith(kEndMarkerText); }

// The real window on a TCP client link to the peer, with both views receiving every chunk.
WindowRun RunWindow(Content content, const QByteArray& data, int bytesPerSecond)
{
    WindowRun r;
    Peer peer(data, bytesPerSecond);
    AppState state;
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = QStringLiteral("127.0.0.1");
    state.settings.TcpRemotePort = peer.port();
    state.settings.JapaneseSystem = content == Content::ShiftJis ? 1 : 0;
    frmTerm w(state);
    w.show();
    if (!PumpUntil([&] { return peer.accepted() && state.TcpConnected; }, 5000))
        return r;
    PumpUntil([] { return false; }, 100);   // let the first show and layout settle

    RxViews& views = w.views();
    QEventLoop loop;
    bool seen = false;
    auto check = [&] {
        if (!seen && EndsWithMarker(views.txtRxData->document()) && EndsWithMarker(views.rtfRxData->document())) {
            seen = true;
            loop.quit();
        }
    };
    QObject::connect(views.txtRxData->document(), &QTextDocument::contentsChanged, &loop, check);
    QObject::connect(views.rtfRxData->document(), &QTextDocument::contentsChanged, &loop, check);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);

    StallMeter stall;
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const double thr0 = CpuSeconds(RUSAGE_THREAD);
    const auto t0 = Clock::now();
    stall.start();
    peer.go();
    if (!seen)
        loop.exec();
    const auto t1 = Clock::now();
    stall.stop();
    r.processCpuSeconds = CpuSeconds(RUSAGE_SELF) - cpu0;
    r.guiThreadCpuSeconds = CpuSeconds(RUSAGE_THREAD) - thr0;
    r.ok = seen;
    r.seconds = Seconds(t1 - t0);
    r.maxStallMs = stall.maxGapMs();
    r.stallsOver100 = stall.gapsOver100Ms();
    r.finalPlainChars = views.txtRxData->document()->characterCount();
    r.finalControlChars = views.rtfRxData->document()->characterCount();
    return r;
}

struct BaselineRun {
    bool ok = false;
    double seconds = 0;
    double maxStallMs = 0;
};

// The same peer and the same kind of socket, read chunk by chunk and thrown away.
BaselineRun RunBaseline(const QByteArray& data)
{
    BaselineRun r;
    Peer peer(data);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!PumpUntil([&] { return peer.accepted() && s.state() == QAbstractSocket::ConnectedState; }, 5000))
        return r;
    QEventLoop loop;
    qsizetype got = 0;
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] {
        got += s.readAll().size();
        if (got >= data.size())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    StallMeter stall;
    const auto t0 = Clock::now();
    stall.start();
    peer.go();
    loop.exec();
    const auto t1 = Clock::now();
    stall.stop();
    r.ok = got >= data.size();
    r.seconds = Seconds(t1 - t0);
    r.maxStallMs = stall.maxGapMs();
    return r;
}

std::map<Content, double> g_baselineBytesPerSecond;

void BM_Baseline(benchmark::State& st, Content content)
{
    const QByteArray data = Payload(content, kFloodBytes);
    double bytes = 0, secs = 0;
    for (auto _ : st) {
        const BaselineRun r = RunBaseline(data);
        if (!r.ok) {
            st.SkipWithError("baseline did not receive every byte");
            return;
        }
        st.SetIterationTime(r.seconds);
        bytes += static_cast<double>(data.size());
        secs += r.seconds;
    }
    g_baselineBytesPerSecond[content] = bytes / secs;
    st.counters["bytes"] = static_cast<double>(data.size());
    st.counters["rx_Bps"] = bytes / secs;
}

void BM_WindowFlood(benchmark::State& st, Content content)
{
    const QByteArray data = Payload(content, kFloodBytes);
    if (!g_baselineBytesPerSecond.count(content)) {
        const BaselineRun b = RunBaseline(data);
        if (b.ok)
            g_baselineBytesPerSecond[content] = static_cast<double>(data.size()) / b.seconds;
    }
    double bytes = 0, secs = 0, maxStall = 0, cpu = 0, thr = 0;
    int over100 = 0;
    WindowRun last;
    for (auto _ : st) {
        last = RunWindow(content, data, 0);
        if (!last.ok) {
            st.SkipWithError("the end marker never reached both views");
            return;
        }
        st.SetIterationTime(last.seconds);
        bytes += static_cast<double>(data.size());
        secs += last.seconds;
        maxStall = std::max(maxStall, last.maxStallMs);
        over100 += last.stallsOver100;
        cpu += last.processCpuSeconds;
        thr += last.guiThreadCpuSeconds;
    }
    const double rate = bytes / secs;
    st.counters["bytes"] = static_cast<double>(data.size());
    st.counters["rx_Bps"] = rate;
    st.counters["vs_baseline"] = g_baselineBytesPerSecond.count(content) ? rate / g_baselineBytesPerSecond[content] : 0.0;
    st.counters["stall_max_ms"] = maxStall;
    st.counters["stalls_gt_100ms"] = over100;
    st.counters["process_cpu_pct"] = 100.0 * cpu / secs;
    st.counters["gui_cpu_pct"] = 100.0 * thr / secs;
    st.counters["view_chars"] = last.finalPlainChars;
    st.counters["ctl_view_chars"] = last.finalControlChars;
}

void BM_WindowSerialRate(benchmark::State& st, Content content)
{
    const QByteArray data = Payload(content, static_cast<qsizetype>(kSerialBytesPerSecond) * kPacedSeconds);
    double secs = 0, cpu = 0, thr = 0, maxStall = 0;
    for (auto _ : st) {
        const WindowRun r = RunWindow(content, data, kSerialBytesPerSecond);
        if (!r.ok) {
            st.SkipWithError("the end marker never reached both views");
            return;
        }
        st.SetIterationTime(r.seconds);
        secs += r.seconds;
        cpu += r.processCpuSeconds;
        thr += r.guiThreadCpuSeconds;
        maxStall = std::max(maxStall, r.maxStallMs);
    }
    st.counters["rx_Bps"] = static_cast<double>(data.size()) * static_cast<double>(st.iterations()) / secs;
    st.counters["process_cpu_pct"] = 100.0 * cpu / secs;
    st.counters["gui_cpu_pct"] = 100.0 * thr / secs;
    st.counters["stall_max_ms"] = maxStall;
}

// The two views alone, fed fixed-size chunks straight from memory after they have filled up to
// their cut: the cost of one chunk in both views, including the repaint it causes.
void BM_ViewsAppend(benchmark::State& st, Content content)
{
    const qsizetype chunkBytes = st.range(0);
    const QByteArray data = Payload(content, 1024 * 1024);
    const CodePage cp = CodePage::forSystem(content == Content::ShiftJis ? 1 : 0);
    QWidget host;
    host.resize(900, 600);
    RxViews views(&host);
    views.txtRxData->setGeometry(0, 0, 900, 600);
    views.rtfRxData->setGeometry(0, 0, 900, 600);
    host.show();
    QCoreApplication::processEvents();
    qsizetype pos = 0;
    auto next = [&] {
        if (pos + chunkBytes > data.size())
            pos = 0;
        const QString text = cp.toText(data.mid(pos, chunkBytes));
        pos += chunkBytes;
        return text;
    };
    for (int i = 0; i < 200000 / chunkBytes + 4; ++i) {
        views.showBoth(next());
        views.flush();
    }
    double worstMs = 0;
    for (auto _ : st) {
        const QString text = next();
        const auto t0 = Clock::now();
        // The cost of drawing one chunk: the views would otherwise gather it for later.
        views.showBoth(text);
        views.flush();
        QCoreApplication::processEvents();
        const double s = Seconds(Clock::now() - t0);
        worstMs = std::max(worstMs, s * 1000);
        st.SetIterationTime(s);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * chunkBytes);
    st.counters["worst_ms"] = worstMs;
    st.counters["view_chars"] = views.txtRxData->document()->characterCount();
    st.counters["ctl_view_chars"] = views.rtfRxData->document()->characterCount();
}

void Register()
{
    const std::pair<const char*, Content> kinds[] = {
        {"Ascii", Content::Ascii}, {"ControlDense", Content::ControlDense}, {"ShiftJis", Content::ShiftJis}};
    for (const auto& [name, c] : kinds) {
        benchmark::RegisterBenchmark((std::string("Baseline/") + name).c_str(), BM_Baseline, c)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("WindowFlood/") + name).c_str(), BM_WindowFlood, c)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, c] : kinds)
        benchmark::RegisterBenchmark((std::string("ViewsAppend/") + name).c_str(), BM_ViewsAppend, c)
            ->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond)
            ->Arg(128)->Arg(4096)->Arg(16384);
    for (const auto& [name, c] : kinds)
        benchmark::RegisterBenchmark((std::string("Window115200/") + name).c_str(), BM_WindowSerialRate, c)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Hand runs happen without a display; never try a real one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
