// Conversion speed of the status dump converter: a full-size realistic dump
// in-process and as a whole process run, and dumps built to make every line's
// translator search the rest of the text for a partner that never comes.
#include "sample_listing.h"
#include "statwright.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace statwright;

// The body of the sample listing repeated until the dump buffer is nearly full.
std::string realisticDump()
{
    const std::string listing = sample::kListing;
    const std::string body = listing.substr(0, listing.rfind("********* END"));
    std::string dump;
    while (dump.size() + body.size() < kMaxDumpChars)
        dump += body;
    return dump;
}

std::string repeatLines(std::initializer_list<const char*> lines)
{
    std::string dump;
    for (;;)
        for (const char* l : lines) {
            const std::string line = std::string(l) + "\r\n";
            if (dump.size() + line.size() > kMaxDumpChars)
                return dump;
            dump += line;
        }
}

KeyLists sampleKeys()
{
    return {parseKeyList(sample::kSettingKeys, kMaxSettingKeys), parseKeyList(sample::kTableKeys, kMaxTableKeys)};
}

void convertBench(benchmark::State& state, const std::string& raw, const KeyLists& keys)
{
    std::size_t out = 0;
    for (auto _ : state) {
        const std::string commands = convertDump(dumpText(raw), keys);
        out = commands.size();
        benchmark::DoNotOptimize(commands.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["dump_bytes"] = static_cast<double>(raw.size());
    state.counters["command_chars"] = static_cast<double>(out);
}

void BM_RealisticFullSizeDump(benchmark::State& state) { convertBench(state, realisticDump(), sampleKeys()); }
BENCHMARK(BM_RealisticFullSizeDump)->Unit(benchmark::kMillisecond);

// About 8,000 lines whose partner item never comes.
void BM_PathologicalPairWithoutPartner(benchmark::State& state) { convertBench(state, repeatLines({"LIGHT=1"}), {}); }
BENCHMARK(BM_PathologicalPairWithoutPartner)->Unit(benchmark::kMillisecond);

// Every translator that searches the rest of the text, none finding what it
// looks for.
void BM_PathologicalEverySearchFails(benchmark::State& state)
{
    convertBench(state,
                 repeatLines({"LIGHT=1", "GOOUT=1", "AGC=1", "SWA=1", "PREFIX=1", "E128GS=1", "viHead=1", "IP address",
                              "Default gateway", "Send Barcode", "Send Image", "FILTER33[i][j]=n", "IPFUNC=1",
                              "DATA(HEX): 41", "MAXIMG=1", "buz=1"}),
                 {});
}
BENCHMARK(BM_PathologicalEverySearchFails)->Unit(benchmark::kMillisecond);

// A full setting key list that no line matches: every line is compared with
// all 1,024 keys before the item table.
void BM_PathologicalFullKeyList(benchmark::State& state)
{
    KeyLists keys;
    for (std::size_t i = 0; i < kMaxSettingKeys; ++i)
        keys.setting.push_back("LIGHTKEY" + std::to_string(i) + "=");
    for (std::size_t i = 0; i < kMaxTableKeys; ++i)
        keys.table.push_back("LIGHTTBL" + std::to_string(i) + "=");
    convertBench(state, repeatLines({"LIGHT=1", "+++++ table 1 +++++"}), keys);
}
BENCHMARK(BM_PathologicalFullKeyList)->Unit(benchmark::kMillisecond);

// The converter as the main program runs it: start, read the key lists and a
// full-size dump, convert, write, exit.
void BM_WholeProcessRun(benchmark::State& state)
{
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "statwright-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path dir = tmpl;
    fs::copy_file(fs::path(VELTRIM_PROGRAM_DIR) / "Statwright", dir / "Statwright");
    std::ofstream(dir / "Statwright.ini", std::ios::binary) << sample::kSettingKeys;
    std::ofstream(dir / "Statwright.tbl", std::ios::binary) << sample::kTableKeys;
    std::ofstream(dir / "Veltrim.DEF", std::ios::binary) << realisticDump();

    std::string exe = (dir / "Statwright").string();
    std::string dump = (dir / "Veltrim.DEF").string();
    std::string out = dir.string();
    char* argv[] = {exe.data(), dump.data(), out.data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start Statwright");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("Statwright failed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_WholeProcessRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
