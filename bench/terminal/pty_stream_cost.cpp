// CPU a terminal program spends on a 115200 bit/s stream of decode lines over a
// pseudo-terminal, measured from outside the program so any terminal can be compared on the
// very same stream.
//
//   pty_stream_cost [--seconds N] [--settle S] -- program args...
//
// The tool opens a pseudo-terminal and starts the program with every "{pty}" in its
// arguments replaced by the slave's path; the path is also in $STREAM_PTY, a scratch folder
// the tool removes afterwards is $STREAM_TMP, and COM9 of
// $VELTRIM_PORTS_DIR (a folder of the tool's own) points at it. Once a process holds the
// slave open (the program, or one a wrapper script started), that process is measured: the
// tool waits `settle` seconds, takes the program's idle CPU over the next 3 s,
// then streams for N seconds (default 10) and prints the program's CPU (all its threads, user
// and system) over the stream as a share of one core. The program is then asked to end
// (SIGTERM).

#include "serialstream.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using SerialStream::Clock;

// utime + stime of the whole process, in seconds.
double ProcessCpu(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields after the name start at 3 (state); utime is 14 and stime 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool HoldsOpen(pid_t pid, const std::string& path)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code ec2;
        if (std::filesystem::read_symlink(e.path(), ec2) == path)
            return true;
    }
    return false;
}

// The process that holds the slave open: the program itself, or one it started (a wrapper
// script that opens the port through the program's window).
pid_t Holder(const std::string& path)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid() && HoldsOpen(pid, path))
            return pid;
    }
    return -1;
}

std::string ProcessName(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

bool Alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int settle = 3;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (a == "--settle" && i + 1 < argc)
            settle = std::atoi(argv[++i]);
        else if (a == "--") {
            ++i;
            break;
        } else {
            std::cerr << "usage: pty_stream_cost [--seconds N] [--settle S] -- program args...\n";
            return 2;
        }
    }
    if (i >= argc || seconds <= 0) {
        std::cerr << "usage: pty_stream_cost [--seconds N] [--settle S] -- program args...\n";
        return 2;
    }

    SerialStream::Pty pty;
    if (!pty.valid()) {
        std::cerr << "no pseudo-terminal\n";
        return 1;
    }
    char folderTemplate[] = "/tmp/pty_stream_cost.XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) {
        std::cerr << "no temporary folder\n";
        return 1;
    }
    const std::string com9 = std::string(folder) + "/COM9";
    if (::symlink(pty.slavePath().c_str(), com9.c_str()) != 0) {
        std::cerr << "cannot link " << com9 << "\n";
        return 1;
    }
    ::setenv("VELTRIM_PORTS_DIR", folder, 1);
    ::setenv("STREAM_PTY", pty.slavePath().c_str(), 1);
    ::setenv("STREAM_TMP", folder, 1);

    std::vector<std::string> args;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        for (size_t at = a.find("{pty}"); at != std::string::npos; at = a.find("{pty}", at + 1))
            a.replace(at, 5, pty.slavePath());
        args.push_back(a);
    }
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the program's own open of the slave is to count as holding it.
        ::close(pty.master());
        ::close(pty.slave());
        ::execvp(cargs[0], cargs.data());
        std::perror("exec");
        ::_exit(127);
    }
    auto cleanUp = [&] {
        if (Alive(pid)) {
            ::kill(pid, SIGTERM);
            for (int n = 0; n < 50 && Alive(pid); ++n)
                ::usleep(100000);
            if (Alive(pid))
                ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    };

    // Whatever the program writes is read and thrown away.
    ::fcntl(pty.master(), F_SETFL, ::fcntl(pty.master(), F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        char buf[4096];
        while (!stop) {
            if (::read(pty.master(), buf, sizeof buf) <= 0)
                ::usleep(10000);
        }
    });

    const auto openBy = Clock::now() + std::chrono::seconds(30);
    pid_t measured = -1;
    while ((measured = Holder(pty.slavePath())) < 0) {
        if (Clock::now() > openBy || !Alive(pid)) {
            std::cerr << "the program never opened " << pty.slavePath() << "\n";
            stop = true;
            drain.join();
            cleanUp();
            return 1;
        }
        ::usleep(50000);
    }
    std::this_thread::sleep_for(std::chrono::seconds(settle));

    const std::string measuredName = ProcessName(measured);
    const double idle0 = ProcessCpu(measured);
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idleCpu = ProcessCpu(measured) - idle0;
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();

    SerialStream::Writer writer(pty.master(), seconds);
    const double cpu0 = ProcessCpu(measured);
    writer.start();
    writer.join();
    // The last slice still has to be read and drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu = ProcessCpu(measured) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - writer.startedAt()).count();
    const bool ok = !writer.failed() && HoldsOpen(measured, pty.slavePath());

    stop = true;
    drain.join();
    cleanUp();
    if (!ok) {
        std::cerr << "the stream did not go through\n";
        return 1;
    }
    std::printf("program            %s (measured: pid %d, %s)\n", args[0].c_str(), static_cast<int>(measured),
                measuredName.c_str());
    std::printf("stream             %d lines of %d bytes, %d bytes/s, %.2f s\n", writer.lineCount(),
                SerialStream::kLineBytes, SerialStream::kBytesPerSecond, wall);
    std::printf("idle CPU           %.2f %% of a core\n", 100.0 * idleCpu / idleWall);
    std::printf("stream CPU         %.2f %% of a core (%.3f s)\n", 100.0 * cpu / wall, cpu);
    return 0;
}
