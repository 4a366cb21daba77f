// Receive path of the main window: throughput into both views against a read-and-discard
// baseline, the longest event-loop stall while a loopback TCP peer floods (4 MiB, and for a
// minute), and the CPU cost and display delay of a stream paced at 115200 bit/s, over TCP and
// over a pseudo-terminal.

#include "app/appstate.h"
#include "app/codepage.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"
#include "serialstream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTemporaryDir>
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
constexpr int kSerialBytesPerSecond = 11520; // 115200 bit/s at 10 bits per byte
constexpr int kPacedSeconds = 2;
constexpr int kPeerChunk = 4096;
constexpr int kStallTickMs = 5;
// The long flood: a reader sending as fast as it can for a minute, watched by a 10 ms timer.
constexpr int kLongFloodSeconds = 60;
constexpr int kLongFloodTickMs = 10;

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
            unit += QByteArrayLiteral("\x02"
                                      "01"
                                      "\x1d"
                                      "4912"
                                      "\x1e"
                                      "10"
                                      "\x1d"
                                      "AB");
            unit += QByteArray::number(i);
            unit += QByteArrayLiteral("\x04"
                                      "\x00"
                                      "\x1b"
                                      "1"
                                      "\x7f"
                                      "\x09"
                                      "Z"
                                      "\x03"
                                      "\n"
                                      "\r");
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
    // bytesPerSecond 0 floods. With floodSeconds, data is sent over and over for that long and
    // then tail.
    explicit Peer(QByteArray data, int bytesPerSecond = 0, int floodSeconds = 0, QByteArray tail = {})
        : m_data(std::move(data)), m_tail(std::move(tail)), m_rate(bytesPerSecond), m_floodSeconds(floodSeconds)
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
    qint64 sent() const { return m_sent.load(); }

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
        if (m_floodSeconds > 0) {
            floodFor(c);
            m_stop.wait(false);
            return;
        }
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
            m_sent += w;
        }
        // The connection stays up: a peer hanging up would send the window into its link-lost path.
        m_stop.wait(false);
    }

    bool sendAll(int c, const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size() && !m_stop;) {
            const ssize_t w =
                ::send(c, bytes.constData() + at,
                       static_cast<size_t>(std::min<qsizetype>(kPeerChunk, bytes.size() - at)), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            at += w;
            m_sent += w;
        }
        return !m_stop;
    }

    void floodFor(int c)
    {
        const auto end = Clock::now() + std::chrono::seconds(m_floodSeconds);
        while (Clock::now() < end)
            if (!sendAll(c, m_data))
                return;
        sendAll(c, m_tail);
    }

    QByteArray m_data;
    QByteArray m_tail;
    int m_rate = 0;
    int m_floodSeconds = 0;
    std::atomic<qint64> m_sent{0};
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
    explicit StallMeter(int tickMs = kStallTickMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickMs);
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

using SerialStream::CpuSeconds;

struct WindowRun {
    bool ok = false;
    double seconds = 0; // first byte sent to last byte shown in the visible view
    double maxStallMs = 0;
    int stallsOver100 = 0;
    double processCpuSeconds = 0;
    double guiThreadCpuSeconds = 0;
    qint64 bytes = 0;
    int finalPlainChars = 0;
    int finalControlChars = 0;
    bool hiddenCaughtUp = false; // the hidden view held the end too once the line went quiet
};

struct WindowOptions {
    int bytesPerSecond = 0; // 0 floods
    int floodSeconds = 0;   // flood for this long instead of sending the data once
    int tickMs = kStallTickMs;
};

bool EndsWithMarker(const QTextDocument* d) { return d->lastBlock().text().endsWith(kEndMarkerText); }

// After the timed span: the hidden view is drawn once the line has been quiet for a while.
bool HiddenViewCatchesUp(RxViews& views)
{
    return PumpUntil([&] { return EndsWithMarker(views.rtfRxData->document()); }, 3000);
}

// The real window on a TCP client link to the peer, with both views receiving every chunk; the
// plain view is the one on screen.
WindowRun RunWindow(Content content, const QByteArray& data, const WindowOptions& o)
{
    WindowRun r;
    Peer peer(data, o.bytesPerSecond, o.floodSeconds, kEndMarkerBytes);
    AppState state;
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = QStringLiteral("127.0.0.1");
    state.settings.TcpRemotePort = peer.port();
    state.settings.JapaneseSystem = content == Content::ShiftJis ? 1 : 0;
    frmTerm w(state);
    w.show();
    if (!PumpUntil([&] { return peer.accepted() && state.TcpConnected; }, 5000))
        return r;
    PumpUntil([] { return false; }, 100); // let the first show and layout settle

    RxViews& views = w.views();
    QEventLoop loop;
    bool seen = false;
    auto check = [&] {
        if (!seen && EndsWithMarker(views.txtRxData->document())) {
            seen = true;
            loop.quit();
        }
    };
    QObject::connect(views.txtRxData->document(), &QTextDocument::contentsChanged, &loop, check);
    QTimer::singleShot(o.floodSeconds * 1000 + 120000, &loop, &QEventLoop::quit);

    StallMeter stall(o.tickMs);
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
    r.bytes = o.floodSeconds > 0 ? peer.sent() : data.size();
    r.maxStallMs = stall.maxGapMs();
    r.stallsOver100 = stall.gapsOver100Ms();
    r.hiddenCaughtUp = HiddenViewCatchesUp(views);
    r.finalPlainChars = views.txtRxData->document()->characterCount();
    r.finalControlChars = views.rtfRxData->document()->characterCount();
    return r;
}

// How late lines reach the screen: at each paint of the visible view, every line up to the
// last whole one it shows counts as shown.
class ShownLatency : public QObject {
public:
    ShownLatency(QTextDocument* doc, const SerialStream::Writer& writer) : m_doc(doc), m_writer(writer) {}

    double maxMs() const { return m_maxMs; }
    double percentileMs(double p) const
    {
        if (m_ms.empty())
            return 0;
        std::vector<double> v = m_ms;
        const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
        return v[at];
    }
    int linesShown() const { return m_next; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            onPaint();
        return false;
    }

private:
    void onPaint()
    {
        const auto now = Clock::now();
        // The last block is the line being filled; the one before is the last whole line.
        const QTextBlock whole = m_doc->lastBlock().previous();
        if (!whole.isValid())
            return;
        const QString t = whole.text();
        const int seq = SerialStream::SeqOf(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<int>(t.size()));
        for (; m_next <= seq; ++m_next) {
            Clock::time_point sent;
            if (!m_writer.sentAt(m_next, sent))
                continue;
            const double ms = Seconds(now - sent) * 1000.0;
            m_ms.push_back(ms);
            m_maxMs = std::max(m_maxMs, ms);
        }
    }

    QTextDocument* m_doc;
    const SerialStream::Writer& m_writer;
    int m_next = 0;
    double m_maxMs = 0;
    std::vector<double> m_ms;
};

struct PtyRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // the process without the writer thread
    double guiThreadCpuSeconds = 0;
    double maxStallMs = 0;
    double maxLatencyMs = 0;
    double p99LatencyMs = 0;
    int linesShown = 0;
    int lines = 0;
    bool viewsAgree = false;
};

// The real window on an RS-232C link whose COM port is a pseudo-terminal, fed numbered decode
// lines at 115200 bit/s; the writer is a thread of this process and its CPU is taken off.
PtyRun RunWindowPty(bool controlShown, int seconds)
{
    PtyRun r;
    SerialStream::Pty pty;
    QTemporaryDir ports;
    if (!pty.valid() || !ports.isValid())
        return r;
    QFile::link(QString::fromStdString(pty.slavePath()), ports.filePath(QStringLiteral("COM9")));
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
    AppState state;
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 9;
    state.settings.SerialSettings = QStringLiteral("115200,N,8,1");
    state.settings.JapaneseSystem = 0;
    frmTerm w(state);
    qunsetenv("VELTRIM_PORTS_DIR");
    w.show();
    if (state.LinkState != QLatin1String("OK"))
        return r;
    RxViews& views = w.views();
    if (controlShown)
        views.SubShowControlCode();
    PumpUntil([] { return false; }, 200); // let the first show and layout settle

    QTextEdit* shownRich = views.rtfRxData;
    QPlainTextEdit* shownPlain = views.txtRxData;
    QTextDocument* shownDoc = controlShown ? shownRich->document() : shownPlain->document();
    QWidget* shownViewport = controlShown ? shownRich->viewport() : shownPlain->viewport();

    SerialStream::Writer writer(pty.master(), seconds, kEndMarkerBytes.toStdString());
    ShownLatency latency(shownDoc, writer);
    shownViewport->installEventFilter(&latency);

    QEventLoop loop;
    bool seen = false;
    QObject::connect(shownDoc, &QTextDocument::contentsChanged, &loop, [&] {
        if (!seen && EndsWithMarker(shownDoc)) {
            seen = true;
            loop.quit();
        }
    });
    QTimer::singleShot(seconds * 1000 + 30000, &loop, &QEventLoop::quit);

    StallMeter stall(kLongFloodTickMs);
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const double thr0 = CpuSeconds(RUSAGE_THREAD);
    stall.start();
    writer.start();
    loop.exec();
    // The last lines are shown once painted.
    PumpUntil([] { return false; }, 50);
    const auto t1 = Clock::now();
    stall.stop();
    writer.join();
    r.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpu0 - writer.cpuSeconds();
    r.guiThreadCpuSeconds = CpuSeconds(RUSAGE_THREAD) - thr0;
    r.seconds = Seconds(t1 - writer.startedAt());
    r.ok = seen && !writer.failed();
    r.maxStallMs = stall.maxGapMs();
    r.maxLatencyMs = latency.maxMs();
    r.p99LatencyMs = latency.percentileMs(0.99);
    r.linesShown = latency.linesShown();
    r.lines = writer.lineCount();
    shownViewport->removeEventFilter(&latency);
    // The other view, brought up to date, ends the same way.
    r.viewsAgree = PumpUntil(
        [&] { return EndsWithMarker(views.txtRxData->document()) && EndsWithMarker(views.rtfRxData->document()); },
        3000);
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
        last = RunWindow(content, data, WindowOptions{});
        if (!last.ok) {
            st.SkipWithError("the end marker never reached the plain view");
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
    st.counters["vs_baseline"] =
        g_baselineBytesPerSecond.count(content) ? rate / g_baselineBytesPerSecond[content] : 0.0;
    st.counters["stall_max_ms"] = maxStall;
    st.counters["stalls_gt_100ms"] = over100;
    st.counters["process_cpu_pct"] = 100.0 * cpu / secs;
    st.counters["gui_cpu_pct"] = 100.0 * thr / secs;
    st.counters["view_chars"] = last.finalPlainChars;
    st.counters["ctl_view_chars"] = last.finalControlChars;
    st.counters["hidden_caught_up"] = last.hiddenCaughtUp;
}

// A reader flooding for a minute (kLongFloodSeconds, or $VELTRIM_BENCH_FLOOD_SECONDS for a
// quick look): the longest gap between ticks of a 10 ms timer on the window's thread.
void BM_WindowLongFlood(benchmark::State& st, Content content)
{
    const QByteArray body = Payload(content, 256 * 1024).chopped(kEndMarkerBytes.size());
    const int seconds = qEnvironmentVariableIsSet("VELTRIM_BENCH_FLOOD_SECONDS")
                            ? std::max(1, qEnvironmentVariableIntValue("VELTRIM_BENCH_FLOOD_SECONDS"))
                            : kLongFloodSeconds;
    WindowOptions o;
    o.floodSeconds = seconds;
    o.tickMs = kLongFloodTickMs;
    for (auto _ : st) {
        const WindowRun r = RunWindow(content, body, o);
        if (!r.ok) {
            st.SkipWithError("the end marker never reached the plain view");
            return;
        }
        st.SetIterationTime(r.seconds);
        st.counters["bytes"] = static_cast<double>(r.bytes);
        st.counters["rx_Bps"] = static_cast<double>(r.bytes) / r.seconds;
        st.counters["stall_max_ms"] = r.maxStallMs;
        st.counters["stalls_gt_100ms"] = r.stallsOver100;
        st.counters["process_cpu_pct"] = 100.0 * r.processCpuSeconds / r.seconds;
        st.counters["gui_cpu_pct"] = 100.0 * r.guiThreadCpuSeconds / r.seconds;
        st.counters["hidden_caught_up"] = r.hiddenCaughtUp;
    }
}

void BM_WindowSerialRate(benchmark::State& st, Content content)
{
    const QByteArray data = Payload(content, static_cast<qsizetype>(kSerialBytesPerSecond) * kPacedSeconds);
    double secs = 0, cpu = 0, thr = 0, maxStall = 0;
    for (auto _ : st) {
        WindowOptions o;
        o.bytesPerSecond = kSerialBytesPerSecond;
        const WindowRun r = RunWindow(content, data, o);
        if (!r.ok) {
            st.SkipWithError("the end marker never reached the plain view");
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

// 64-byte decode lines at 115200 bit/s for 10 s over a pseudo-terminal, with either view on
// screen: the CPU the window spends and how late a line is painted after its last byte left
// the writer.
void BM_PtyStream(benchmark::State& st, bool controlShown)
{
    constexpr int kSeconds = 10;
    for (auto _ : st) {
        const PtyRun r = RunWindowPty(controlShown, kSeconds);
        if (!r.ok) {
            st.SkipWithError("the stream never reached the view on screen");
            return;
        }
        st.SetIterationTime(r.seconds);
        st.counters["process_cpu_pct"] = 100.0 * r.cpuSeconds / r.seconds;
        st.counters["gui_cpu_pct"] = 100.0 * r.guiThreadCpuSeconds / r.seconds;
        st.counters["latency_max_ms"] = r.maxLatencyMs;
        st.counters["latency_p99_ms"] = r.p99LatencyMs;
        st.counters["lines_shown"] = r.linesShown;
        st.counters["lines"] = r.lines;
        st.counters["stall_max_ms"] = r.maxStallMs;
        st.counters["views_agree"] = r.viewsAgree;
    }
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
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("WindowFlood/") + name).c_str(), BM_WindowFlood, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, c] : kinds)
        benchmark::RegisterBenchmark((std::string("ViewsAppend/") + name).c_str(), BM_ViewsAppend, c)
            ->UseManualTime()
            ->Iterations(50)
            ->Unit(benchmark::kMicrosecond)
            ->Arg(128)
            ->Arg(4096)
            ->Arg(16384);
    for (const auto& [name, c] : kinds)
        benchmark::RegisterBenchmark((std::string("Window115200/") + name).c_str(), BM_WindowSerialRate, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pty115200/PlainShown", BM_PtyStream, false)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pty115200/ControlShown", BM_PtyStream, true)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, c] : kinds)
        benchmark::RegisterBenchmark((std::string("WindowFlood60s/") + name).c_str(), BM_WindowLongFlood, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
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
