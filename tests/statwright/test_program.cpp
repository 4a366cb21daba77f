// The program around the conversion: command line, key list files, the
// output file and the exit codes, in-process and as the real executable.
#include "sample_listing.h"
#include "statwright.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the converter runs with the test's environment.
extern char** environ;

namespace statwright {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's writable buffer;
        // on failure the constructor throws.
        std::string tmpl = (fs::temp_directory_path() / "statwright-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Owner permissions are restored first so remove_all can enter and delete everything. The
        // error_code overloads keep the destructor from throwing.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // Returns a string so joined paths can be passed directly wherever std::string is expected.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void writeFile(const std::string& path, const std::string& content)
{
    // Binary mode keeps CR LF and bare LF exactly as written.
    std::ofstream f(path, std::ios::binary);
    f << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads every byte; a missing file yields an empty string.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(StatwrightProgram, BaseNameAndOwnFolder)
{
    EXPECT_EQ(baseName("/opt/veltrim/Statwright"), "Statwright");
    EXPECT_EQ(baseName("/opt/veltrim/Statwright.exe"), "Statwright");
    // Only the folder and the last extension are removed, so "My.Conv.bin" keeps "My.Conv".
    EXPECT_EQ(baseName("/opt/v.1/My.Conv.bin"), "My.Conv");
    EXPECT_EQ(baseName("Statwright"), "Statwright");
    EXPECT_EQ(ownFolder("/opt/veltrim/Statwright"), "/opt/veltrim/");
    EXPECT_EQ(ownFolder("./Statwright"), "./");
    // A bare name has "./" as its folder, and the folder keeps its trailing slash.
    EXPECT_EQ(ownFolder("Statwright"), "./");
}

// In-process runs with a converter "installed" as <dir>/Conv.exe.
class StatwrightRun : public ::testing::Test {
protected:
    TempDir dir;
    // This path never has to exist: runProgram only takes its folder and its base name "Conv",
    // which is why the output is Conv.s.
    std::string exe() const { return dir / "Conv.exe"; }
    std::string output() const { return dir / "Conv.s"; }
};

TEST_F(StatwrightRun, NoArgumentTouchesNothing)
{
    // With no dump named, no output file is created at all.
    EXPECT_EQ(runProgram({}, exe()), kExitNoDump);
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(StatwrightRun, ConvertsIntoTheOwnFolderByDefault)
{
    writeFile(dir / "dump.DEF", "LIGHT=2 LABELTX=1\r\nGCV=3\r\n");
    EXPECT_EQ(runProgram({dir / "dump.DEF"}, exe()), kExitOk);
    // One dump line with two items becomes two commands; output lines end in CR LF.
    EXPECT_EQ(readFile(output()), "LIGHT=2\r\nLABELTX=1\r\nGCV=3\r\n");
}

TEST_F(StatwrightRun, OutputFolderWithOrWithoutTrailingSlash)
{
    writeFile(dir / "dump.DEF", "GCV=3\r\n");
    fs::create_directory(dir.path() / "out dir");
    const std::string out = dir / "out dir";
    for (const std::string& folder : {out, out + "/"}) {
        fs::remove(out + "/Conv.s");
        // The second argument is the output folder, and any further argument is ignored.
        EXPECT_EQ(runProgram({dir / "dump.DEF", folder, "ignored"}, exe()), kExitOk) << folder;
        EXPECT_EQ(readFile(out + "/Conv.s"), "GCV=3\r\n") << folder;
    }
    // Nothing is written into the program's own folder when an output folder is given.
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(StatwrightRun, UnreadableDumpStillWritesAnEmptyFile)
{
    // Pre-existing content shows that a failed read truncates the output rather than leaving it
    // alone.
    writeFile(output(), "old content\r\n");
    EXPECT_EQ(runProgram({dir / "missing.DEF"}, exe()), kExitDumpUnreadable);
    ASSERT_TRUE(fs::exists(output()));
    EXPECT_EQ(fs::file_size(output()), 0u);

    // A folder given as the dump cannot be read either.
    EXPECT_EQ(runProgram({dir.path().string()}, exe()), kExitDumpUnreadable);
    EXPECT_EQ(fs::file_size(output()), 0u);
}

TEST(StatwrightFiles, OnlyRegularFilesAreRead)
{
    TempDir dir;
    writeFile(dir / "plain", "0123456789");
    fs::create_symlink(dir / "plain", dir.path() / "link");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Each case gives a path, a byte limit, whether the read should succeed and the content
    // expected afterwards.
    struct Case {
        std::string path;
        std::size_t maxBytes;
        bool readable;
        std::string content;
    };
    const Case cases[] = {
        {dir / "plain", 100, true, "0123456789"},
        {dir / "plain", 4, true, "0123"}, // cut at the buffer, not refused
        {dir / "link", 100, true, "0123456789"},
        {dir / "missing", 100, false, ""},
        {dir.path().string(), 100, false, ""},
        {dir / "pipe", 100, false, ""},
        {"/dev/zero", 100, false, ""}, // a device, even one that never ends
    };
    for (const Case& c : cases) {
        // The "stale" seed shows that content is replaced even when the read fails, and then left
        // empty.
        std::string content = "stale";
        EXPECT_EQ(readRegularFile(c.path, c.maxBytes, content), c.readable) << c.path;
        EXPECT_EQ(content, c.content) << c.path;
    }
}

TEST_F(StatwrightRun, OutputThatCannotBeCreatedWins)
{
    writeFile(dir / "dump.DEF", "GCV=3\r\n");
    // The output failure code wins over a dump that reads fine.
    EXPECT_EQ(runProgram({dir / "dump.DEF", dir / "no/such/folder"}, exe()), kExitOutputFailed);
    // It also wins over a dump that cannot be read.
    EXPECT_EQ(runProgram({dir / "missing.DEF", dir / "no/such/folder"}, exe()), kExitOutputFailed);
}

TEST_F(StatwrightRun, EmptyConversionGivesAnEmptyFile)
{
    writeFile(dir / "dump.DEF", "nothing known here\r\n");
    EXPECT_EQ(runProgram({dir / "dump.DEF"}, exe()), kExitOk);
    EXPECT_EQ(fs::file_size(output()), 0u);
}

TEST_F(StatwrightRun, KeyListsComeFromTheOwnFolderUnderTheBaseName)
{
    // The last key has no line end and still counts, since HEAD= is converted below.
    writeFile(dir / "Conv.ini", "SCANMODE\r\nHEAD");
    writeFile(dir / "Conv.tbl", "MODE\n");
    // Ignored, because the base name taken from Conv.exe is Conv.
    writeFile(dir / "Statwright.ini", "OTHER\n"); // another converter's list
    writeFile(dir / "dump.DEF", "+++++ table 0 +++++\r\nMODE=1\r\n********* END **********\r\n"
                                "SCANMODE=2 (0:xx 1:yy)\r\nHEAD=[STX]\r\nOTHER=1\r\n");
    EXPECT_EQ(runProgram({dir / "dump.DEF"}, exe()), kExitOk);
    // OTHER=1 matches no list and is dropped; HEAD keeps its name but loses the [STX].
    EXPECT_EQ(readFile(output()), "EDITDDMTBL=0\r\nMODE=1\r\nSCANMODE=2\r\nHEAD=\r\n");
}

TEST_F(StatwrightRun, KeyListsHoldAtMost1024And256Keys)
{
    std::string ini, tbl, dump = "+++++ table 1 +++++\r\n";
    // 257 table keys, T0 to T256.
    for (int i = 0; i <= 256; ++i)
        tbl += "T" + std::to_string(i) + "\n";
    dump += "T255=1\r\nT256=1\r\n";
    // 1025 setting keys, S0 to S1024.
    for (int i = 0; i <= 1024; ++i)
        ini += "S" + std::to_string(i) + "\n";
    dump += "S1023=1\r\nS1024=1\r\n";
    writeFile(dir / "Conv.ini", ini);
    writeFile(dir / "Conv.tbl", tbl);
    writeFile(dir / "dump.DEF", dump);
    EXPECT_EQ(runProgram({dir / "dump.DEF"}, exe()), kExitOk);
    // Only T255 and S1023 come through, so the lists stop after 256 and 1024 keys.
    EXPECT_EQ(readFile(output()), "EDITDDMTBL=1\r\nT255=1\r\nS1023=1\r\n");
}

TEST_F(StatwrightRun, LineEndsOfTheDumpDoNotMatter)
{
    const std::string lf = "LIGHT=2 LABELTX=1\nCode39 1 1 48 1 48 0:[STX],1:[ETX]\nGCV=1\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeFile(dir / "lf.DEF", lf);
    writeFile(dir / "crlf.DEF", crlf);
    ASSERT_EQ(runProgram({dir / "lf.DEF"}, exe()), kExitOk);
    const std::string fromLf = readFile(output());
    ASSERT_EQ(runProgram({dir / "crlf.DEF"}, exe()), kExitOk);
    EXPECT_EQ(readFile(output()), fromLf);
    // Also pins the LF conversion itself, not just the equality with the CR LF run.
    EXPECT_EQ(fromLf, "LIGHT=2\r\nLABELTX=1\r\nSET=AM1\r\nDIGIT=A1,48\r\nEDIT=A1,48\r\n"
                      "SYMHEAD=A0,[STX]\r\nSYMFOOT=A1,[ETX]\r\nGCV=1\r\n");
}

TEST_F(StatwrightRun, ADumpBeyondTheBufferIsCutOff)
{
    // Each filler line holds 99 characters once its CR LF is an LF. With 661
    // of them the last line still ends inside the 65,535 characters; with 662
    // it lies beyond them and is ignored.
    const std::string filler = std::string(98, 'x') + "\r\n";
    // GCV=1 takes 6 characters. 6 + 661 × 99 is 65,445, and GCV=2 adds 6 more to give 65,451,
    // still inside 65,535. With 662 lines the filler alone reaches 6 + 662 × 99 = 65,544, so GCV=2
    // starts past the limit.
    for (int lines : {661, 662}) {
        std::string dump = "GCV=1\r\n";
        for (int i = 0; i < lines; ++i)
            dump += filler;
        dump += "GCV=2\r\n";
        writeFile(dir / "dump.DEF", dump);
        EXPECT_EQ(runProgram({dir / "dump.DEF"}, exe()), kExitOk);
        EXPECT_EQ(readFile(output()), lines == 661 ? "GCV=1\r\nGCV=2\r\n" : "GCV=1\r\n") << lines;
    }
}

TEST_F(StatwrightRun, RealisticListingEndToEnd)
{
    writeFile(dir / "Conv.ini", sample::kSettingKeys);
    writeFile(dir / "Conv.tbl", sample::kTableKeys);
    writeFile(dir / "Veltrim.DEF", sample::kListing);
    // The program's own folder is also passed explicitly as the output folder.
    EXPECT_EQ(runProgram({dir / "Veltrim.DEF", dir.path().string()}, exe()), kExitOk);
    EXPECT_EQ(readFile(output()), sample::kCommands);
}

// The real executable, copied into a folder of its own.
class StatwrightExecutable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VELTRIM_PROGRAM_DIR is a compile-time macro that locates the built program. The copy
        // makes the temporary folder the program's own folder, so key lists and output are looked
        // for there.
        const fs::path built = fs::path(VELTRIM_PROGRAM_DIR) / "Statwright";
        ASSERT_TRUE(fs::exists(built)) << built;
        fs::copy_file(built, dir.path() / "Statwright");
    }

    int run(const std::vector<std::string>& args, const std::string& exe = "Statwright")
    {
        // argv[0] is the full path inside the temporary folder; the converter derives its folder
        // and base name from it.
        std::vector<std::string> argv = {dir / exe};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        // cargs points into the strings held in argv, which outlive the spawn call.
        for (std::string& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        pid_t pid;
        // posix_spawn runs no shell, so an argument containing a space arrives as one argument.
        if (posix_spawn(&pid, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0)
            return -1;
        // A converter that hangs is ended after a while, so the test fails instead of hanging.
        int status = 0;
        // Polls every 10 ms. After 10,000 ms the child is killed and reaped, and kHung is
        // returned.
        for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
            if (waited >= 10000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return kHung;
            }
            usleep(10 * 1000);
        }
        // A child ended by a signal gives -1, the same value as a failed spawn; a hang gives
        // kHung, so it can be told apart.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static constexpr int kHung = -2;

    TempDir dir;
};

TEST_F(StatwrightExecutable, ExitCodesAndFiles)
{
    writeFile(dir / "Statwright.tbl", "MODE\r\n");
    writeFile(dir / "dump.DEF", "+++++ table 1 +++++\r\nMODE=3 (comment)\r\n+++++ table 0 +++++\r\nMODE=1\r\n"
                                "********* END **********\r\nCode39 1 1 48 1 48 0:[STX],1:[ETX]\r\n");
    const std::string expected = "EDITDDMTBL=0\r\nMODE=1\r\nEDITDDMTBL=1\r\nMODE=3\r\nSET=AM1\r\nDIGIT=A1,48\r\n"
                                 "EDIT=A1,48\r\nSYMHEAD=A0,[STX]\r\nSYMFOOT=A1,[ETX]\r\n";

    // The raw exit statuses of the real process are checked here as plain numbers.
    EXPECT_EQ(run({}), 1);
    EXPECT_FALSE(fs::exists(dir / "Statwright.s"));

    EXPECT_EQ(run({dir / "dump.DEF"}), 0);
    EXPECT_EQ(readFile(dir / "Statwright.s"), expected);

    fs::create_directory(dir.path() / "with space");
    EXPECT_EQ(run({dir / "dump.DEF", dir / "with space"}), 0);
    EXPECT_EQ(readFile(dir / "with space/Statwright.s"), expected);

    EXPECT_EQ(run({dir / "missing.DEF", dir / "with space"}), 2);
    EXPECT_EQ(fs::file_size(dir / "with space/Statwright.s"), 0u);

    // An output folder that does not exist fails even though the dump is readable.
    EXPECT_EQ(run({dir / "dump.DEF", dir / "nowhere/at/all"}), 8);
}

TEST_F(StatwrightExecutable, APipeAsDumpOrKeyListIsUnreadableNotAWait)
{
    // Nobody ever writes to these pipes: opening one for reading the ordinary way would
    // wait for a writer forever.
    ASSERT_EQ(mkfifo((dir / "dump.DEF").c_str(), 0600), 0);
    // A FIFO as the dump counts as unreadable: exit 2, with an empty output file still created.
    EXPECT_EQ(run({dir / "dump.DEF"}), 2);
    ASSERT_TRUE(fs::exists(dir / "Statwright.s"));
    EXPECT_EQ(fs::file_size(dir / "Statwright.s"), 0u);

    ASSERT_EQ(mkfifo((dir / "Statwright.ini").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "Statwright.tbl").c_str(), 0600), 0);
    writeFile(dir / "real.DEF", "GCV=3\r\n");
    // FIFOs in place of both key lists are skipped, and the conversion still succeeds.
    EXPECT_EQ(run({dir / "real.DEF"}), 0);
    EXPECT_EQ(readFile(dir / "Statwright.s"), "GCV=3\r\n");
}

TEST_F(StatwrightExecutable, APipeOrAFolderInPlaceOfTheOutputFailsInsteadOfWaiting)
{
    writeFile(dir / "dump.DEF", "GCV=3\r\n");
    // Nobody reads this pipe: opening it for writing the ordinary way waits for a reader.
    ASSERT_EQ(mkfifo((dir / "Statwright.s").c_str(), 0600), 0);
    EXPECT_EQ(run({dir / "dump.DEF"}), int(kExitOutputFailed));
    // The FIFO is left in place, not replaced.
    EXPECT_TRUE(fs::is_fifo(dir.path() / "Statwright.s"));

    fs::create_directory(dir.path() / "out");
    fs::create_directory(dir.path() / "out" / "Statwright.s");
    // A folder named like the output file fails in the same way.
    EXPECT_EQ(run({dir / "dump.DEF", dir / "out"}), int(kExitOutputFailed));

    // A regular file in its place is replaced as before.
    fs::create_directory(dir.path() / "ok");
    writeFile(dir / "ok/Statwright.s", "old content that is longer\r\n");
    EXPECT_EQ(run({dir / "dump.DEF", dir / "ok"}), 0);
    // The longer old content is gone entirely, so the file is truncated and not just overwritten
    // from the start.
    EXPECT_EQ(readFile(dir / "ok/Statwright.s"), "GCV=3\r\n");
}

TEST_F(StatwrightExecutable, AnotherFileNameGivesAnotherBase)
{
    fs::copy_file(dir.path() / "Statwright", dir.path() / "Conv");
    writeFile(dir / "Conv.ini", sample::kSettingKeys);
    writeFile(dir / "Conv.tbl", sample::kTableKeys);
    writeFile(dir / "Veltrim.DEF", sample::kListing);
    // Run under the name Conv, the copy reads Conv.ini and Conv.tbl and writes Conv.s.
    EXPECT_EQ(run({dir / "Veltrim.DEF"}, "Conv"), 0);
    EXPECT_EQ(readFile(dir / "Conv.s"), sample::kCommands);
    EXPECT_FALSE(fs::exists(dir / "Statwright.s"));
}

} // namespace
} // namespace statwright
