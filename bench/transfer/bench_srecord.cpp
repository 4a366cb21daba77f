// S-record conversion of a 16 MiB file: the workbench's converter (read the file, convert it in
// the frame's slices, write the records through a temporary file and rename) against srecord's
// srec_cat making the same text from the same file, in the same run. Counters: both times and
// their ratio (ours / srec_cat; below 1 is faster).

#include "transfer/srecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// Size of the source file, 16 MiB; it is also the byte count reported for each iteration.
constexpr qint64 kBytes = 16LL * 1024 * 1024;

// Turns a duration into seconds as a double, so the two timings can be summed and divided.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Returns the whole file, or an empty array if the file cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Times both converters in every iteration, reports their sum as the iteration time, and keeps a
// separate total for each tool for the counters set after the loop.
void BM_ConvertAgainstSrecCat(benchmark::State& state)
{
    const QString srecCat = QStandardPaths::findExecutable("srec_cat");
    // With no srec_cat on the path there is nothing to compare against, so the run is reported as
    // skipped with an error.
    if (srecCat.isEmpty()) {
        state.SkipWithError("srec_cat (package srecord) is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath("firmware.bin");
    {
        // Pseudo-random bytes from xorshift steps make the same file on every run; the fill
        // happens once, outside the timed loop.
        QByteArray data(kBytes, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    const QString ours = dir.filePath("ours.hex");
    const QString theirs = dir.filePath("theirs.hex");
    double oursTotal = 0, theirsTotal = 0;
    // Each iteration times the converter from t0 to t1, then srec_cat from t1 to t2, so the
    // process start-up counts against srec_cat.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            QFile in(source);
            in.open(QIODevice::ReadOnly);
            srecord::Converter converter(in.readAll(), "firmware");
            // convertSlice returns false until the last slice is done, so this empty loop runs the
            // whole conversion.
            while (!converter.convertSlice()) {
            }
            // QSaveFile writes to a temporary file, and commit renames it onto ours.
            QSaveFile out(ours);
            out.open(QIODevice::WriteOnly);
            out.write(converter.text());
            out.commit();
        }
        const auto t1 = Clock::now();
        QProcess cat;
        // The options ask srec_cat for the same layout as the converter: four-byte addresses, 28
        // data bytes a record, the same header and start address, no count record, and CRLF line
        // ends.
        cat.start(srecCat,
                  {source, "-binary", "-o", theirs, "-motorola", "-address-length=4", "-obs=28", "-header=firmware",
                   "-execution-start-address=0x80000000", "-disable=data-count", "-line-termination=crlf"});
        // A time-out of -1 waits with no limit, so the whole srec_cat run is measured.
        cat.waitForFinished(-1);
        const auto t2 = Clock::now();
        const double a = Seconds(t1 - t0), b = Seconds(t2 - t1);
        oursTotal += a;
        theirsTotal += b;
        state.SetIterationTime(a + b);
        // The outputs are read and compared after both timings, so file reads stay out of both
        // measurements.
        if (ReadAll(ours) != ReadAll(theirs)) {
            state.SkipWithError("the two outputs differ");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["veltrim_s"] = oursTotal / n;
    state.counters["srec_cat_s"] = theirsTotal / n;
    // Totals give the ratio: for example 2.0 s against 5.0 s over the five iterations gives 0.4.
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_ConvertAgainstSrecCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // An application object exists for the whole run, before QProcess and QStandardPaths are used.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
