#pragma once

// A reader streaming decode results at a serial rate into a pseudo-terminal: 64-byte lines
// (63 characters and CR), each numbered so a receiver can tell which line it is showing, paced
// in 10 ms slices the way a UART at 115200 bit/s delivers them. Shared by the receive
// benchmark and the tool that measures another program on the same stream.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace SerialStream {

using Clock = std::chrono::steady_clock;

constexpr int kLineBytes = 64;
constexpr int kBytesPerSecond = 11520; // 115200 bit/s at 10 bits per byte
constexpr int kSliceMs = 10;
constexpr int kSeqDigits = 7;

// "0000042,QR,4912345678904,HTTPS://EXAMPLE.COM/LOT/0000042/A,OK...\r", 64 bytes in all.
inline std::string Line(int seq)
{
    char head[16];
    std::snprintf(head, sizeof head, "%0*d", kSeqDigits, seq % 10000000);
    std::string line = std::string(head) + ",QR,4912345678904,HTTPS://EXAMPLE.COM/LOT/" + head + "/A,OK";
    line.resize(kLineBytes - 1, '.');
    line += '\r';
    return line;
}

// The number a shown line starts with, or -1 for anything else (a partial line, a marker).
inline int SeqOf(const char16_t* text, int length)
{
    if (length != kLineBytes - 1)
        return -1;
    int seq = 0;
    for (int i = 0; i < kSeqDigits; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        seq = seq * 10 + (text[i] - u'0');
    }
    return text[kSeqDigits] == u',' ? seq : -1;
}

inline double CpuSeconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A pseudo-terminal in raw mode; the slave stays open here too, so the line never hangs up
// while the program under test opens and closes its end.
class Pty {
public:
    Pty()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios tio{};
        if (::tcgetattr(m_slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_slave, TCSANOW, &tio);
        }
        m_path = ::ttyname(m_slave);
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool valid() const { return m_master >= 0 && !m_path.empty(); }
    int master() const { return m_master; }
    int slave() const { return m_slave; }
    const std::string& slavePath() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// Writes `seconds` worth of numbered lines to fd at kBytesPerSecond on its own thread, then
// `tail`, at the same pace. Remembers when each line's last byte went out.
class Writer {
public:
    Writer(int fd, int seconds, const std::string& tail = {}) : m_fd(fd)
    {
        const int lines = seconds * kBytesPerSecond / kLineBytes;
        for (int i = 0; i < lines; ++i)
            m_data += Line(i);
        m_lineCount = lines;
        m_data += tail;
        m_sentNs = std::make_unique<std::atomic<std::int64_t>[]>(static_cast<size_t>(lines));
        for (int i = 0; i < lines; ++i)
            m_sentNs[i] = -1;
    }
    ~Writer() { join(); }

    void start()
    {
        m_start = Clock::now();
        m_thread = std::thread([this] { run(); });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done.load(); }
    int lineCount() const { return m_lineCount; }
    Clock::time_point startedAt() const { return m_start; }
    // When line `seq` had been written in full, or nothing yet.
    bool sentAt(int seq, Clock::time_point& at) const
    {
        if (seq < 0 || seq >= m_lineCount)
            return false;
        const std::int64_t ns = m_sentNs[seq].load();
        if (ns < 0)
            return false;
        at = Clock::time_point(std::chrono::nanoseconds(ns));
        return true;
    }
    // CPU the writer thread spent, to be taken off its process's figure.
    double cpuSeconds() const { return m_cpu.load(); }
    bool failed() const { return m_failed.load(); }

private:
    void run()
    {
        const double cpu0 = CpuSeconds(RUSAGE_THREAD);
        const size_t total = m_data.size();
        size_t sent = 0;
        auto next = m_start;
        while (sent < total) {
            next += std::chrono::milliseconds(kSliceMs);
            std::this_thread::sleep_until(next);
            const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
            const size_t allowed = std::min(total, static_cast<size_t>(elapsed * kBytesPerSecond));
            while (sent < allowed) {
                const ssize_t w = ::write(m_fd, m_data.data() + sent, allowed - sent);
                if (w < 0 && errno == EAGAIN) {
                    // A receiver that stopped reading for seconds is not going to catch up.
                    if (Clock::now() - next > std::chrono::seconds(5)) {
                        m_failed = true;
                        m_done = true;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (w <= 0) {
                    m_failed = true;
                    m_done = true;
                    return;
                }
                sent += static_cast<size_t>(w);
            }
            const std::int64_t now = Clock::now().time_since_epoch().count();
            for (int seq = m_stamped; seq < m_lineCount && static_cast<size_t>(seq + 1) * kLineBytes <= sent; ++seq) {
                m_sentNs[seq] = now;
                m_stamped = seq + 1;
            }
        }
        m_cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
        m_done = true;
    }

    int m_fd;
    std::string m_data;
    int m_lineCount = 0;
    int m_stamped = 0;
    std::unique_ptr<std::atomic<std::int64_t>[]> m_sentNs;
    Clock::time_point m_start;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_failed{false};
    std::atomic<double> m_cpu{0};
};

} // namespace SerialStream
