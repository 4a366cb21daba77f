// The built library, loaded by path the way a program that is not Veltrim
// would load it; this binary has no Qt application object.

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakesysfs.h"

namespace {

using PortscoutFn = std::int32_t (*)(std::int32_t);

// Each test gets its own dlopen of the built library and a resolved Portscout entry point; useTree
// sets the two environment variables the library reads, and TearDown closes the handle and clears
// them so no later test sees a temporary tree that is already gone.
class LoadedPortscout : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = std::string(VELTRIM_PROGRAM_DIR) + "/libPortscout.so";
        // RTLD_NOW binds every symbol at load, so a missing dependency fails here in SetUp rather
        // than at the first call; RTLD_LOCAL keeps its symbols out of the global namespace of this
        // process.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        m_fn = reinterpret_cast<PortscoutFn>(dlsym(m_handle, "Portscout"));
        ASSERT_NE(m_fn, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (m_handle)
            dlclose(m_handle);
        unsetenv("PORTSCOUT_SYSFS_ROOT");
        unsetenv("VELTRIM_PORTS_DIR");
    }

    void useTree(const FakeSysfs& fake)
    {
        setenv("PORTSCOUT_SYSFS_ROOT", fake.root().c_str(), 1);
        setenv("VELTRIM_PORTS_DIR", fake.portsDir().c_str(), 1);
    }

    // Each call asks for the next port after the last one found, starting from 0; with the first
    // test's tree the calls give 3, then 33, and then a value not above 33, which ends the walk
    // with {3, 33}.
    std::vector<int> walk()
    {
        std::vector<int> ports;
        for (std::int32_t after = 0;;) {
            const std::int32_t port = m_fn(after);
            // Stopping on any value not greater than after covers both 0 (no further port) and a
            // repeated port, so the loop cannot spin forever.
            if (port <= after)
                break;
            ports.push_back(port);
            after = port;
        }
        return ports;
    }

    void* m_handle = nullptr;
    PortscoutFn m_fn = nullptr;
};

} // namespace

// Five tty devices are set up but only two ports are expected; the 3 matches the COM3 link given
// to ttyACM0.
TEST_F(LoadedPortscout, WalksTheReaderPortsOfTheTreeNamedByTheEnvironment)
{
    FakeSysfs fake;
    fake.addPlatformTty("ttyS0");
    fake.addVirtualTty("tty0");
    fake.addUsbTty("ttyUSB0", kEnglishProduct);
    fake.addUsbTty("ttyUSB1", "Some Other Adapter");
    fake.addUsbTty("ttyACM0", kJapaneseProduct);
    fake.addPortSymlink("COM3", "/dev/ttyACM0");
    useTree(fake);
    EXPECT_EQ(walk(), (std::vector<int>{3, 33}));
}

TEST_F(LoadedPortscout, NoTtyDevicesGivesZero)
{
    FakeSysfs fake;
    useTree(fake);
    // An empty tree and a root that does not exist both answer 0, which walk treats as the end.
    EXPECT_EQ(m_fn(0), 0);
    setenv("PORTSCOUT_SYSFS_ROOT", (fake.base() / "missing").c_str(), 1);
    EXPECT_EQ(m_fn(0), 0);
}

TEST_F(LoadedPortscout, ExportsOnlyPortscout)
{
    // Two internal C++ symbols must not be visible through dlsym on the loaded handle.
    for (const char* hidden : {"_ZN9portscout14findReaderPortEiRKNS_11EnvironmentERNS_5PacerE",
                               "_ZN9portscout16defaultComNumberESt17basic_string_viewIcSt11char_traitsIcEE"})
        EXPECT_EQ(dlsym(m_handle, hidden), nullptr) << hidden;
}

TEST(PortscoutProbe, PrintsEveryReaderPort)
{
#ifndef PORTSCOUT_PROBE
    GTEST_SKIP() << "portscout-probe is not part of this build";
#else
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB2", kEnglishProduct);
    fake.addUsbTty("ttyACM0", kJapaneseProduct);
    fake.addPortSymlink("COM4", "/dev/ttyACM0");

    struct Case {
        std::filesystem::path root;
        std::string output;
        int status;
    };
    for (const Case& c : std::vector<Case>{{fake.root(), "COM4\nCOM35\n", 0},
                                           {fake.base() / "missing", "no reader port present\n", 1}}) {
        // Each path is wrapped in single quotes so the shell takes it as one word, and the
        // variables are set for this one command only.
        const std::string command = "PORTSCOUT_SYSFS_ROOT='" + c.root.string() + "' VELTRIM_PORTS_DIR='" +
                                    fake.portsDir().string() + "' '" PORTSCOUT_PROBE "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        // pclose returns the child's wait status, which WIFEXITED and WEXITSTATUS decode into the
        // exit code.
        const int status = pclose(pipe);
        EXPECT_EQ(output, c.output);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
#endif
}
