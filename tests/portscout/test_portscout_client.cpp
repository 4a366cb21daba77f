/*
 * Tests PortscoutClient, which loads the port search library from a given folder and calls it. The
 * fixture builds a fake tree with a ttyUSB0 (default COM33) and a ttyACM0 that a ports entry gives
 * COM9, and points the search at it through two environment variables. A walk from 0 therefore
 * gives 9, then 33, then 0. The tests cover binding on first use, reporting of load errors, the
 * default folder, and events running during a call.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "fakesysfs.h"
#include "link/portscoutclient.h"

namespace {

class PortscoutClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake.addUsbTty("ttyUSB0", kEnglishProduct);
        m_fake.addUsbTty("ttyACM0", kJapaneseProduct);
        m_fake.addPortSymlink("COM9", "/dev/ttyACM0");
        // Both variables point the search at the fake tree. TearDown removes them so that later
        // tests see the real system.
        qputenv("PORTSCOUT_SYSFS_ROOT", QByteArray::fromStdString(m_fake.root().string()));
        qputenv("VELTRIM_PORTS_DIR", QByteArray::fromStdString(m_fake.portsDir().string()));
    }
    void TearDown() override
    {
        qunsetenv("PORTSCOUT_SYSFS_ROOT");
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    FakeSysfs m_fake;
};

} // namespace

TEST_F(PortscoutClientTest, WalksReaderPortsThroughTheLibraryInTheProgramFolder)
{
    PortscoutClient client(QStringLiteral(VELTRIM_PROGRAM_DIR));
    EXPECT_FALSE(client.isBound());
    // The library is bound on the first call, not when the client is built.
    EXPECT_EQ(client.Portscout(0), 9);
    EXPECT_TRUE(client.isBound());
    EXPECT_EQ(client.Portscout(9), 33);
    EXPECT_EQ(client.Portscout(33), 0);
    EXPECT_TRUE(client.errorString().isEmpty());
}

TEST_F(PortscoutClientTest, MissingLibraryIsReportedWithTheSystemsDescription)
{
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());
    PortscoutClient client(emptyFolder.path());
    // A failed load returns nullopt rather than a port, with an error text that names the library.
    EXPECT_EQ(client.Portscout(0), std::nullopt);
    EXPECT_FALSE(client.isBound());
    EXPECT_TRUE(client.errorString().contains(QStringLiteral("Portscout"))) << client.errorString().toStdString();

    // Bound by name at the first call that finds it: a library put in place later is used.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRIM_PROGRAM_DIR "/libPortscout.so"),
                            emptyFolder.filePath(QStringLiteral("libPortscout.so"))));
    EXPECT_EQ(client.Portscout(0), 9);
    EXPECT_TRUE(client.errorString().isEmpty());
}

TEST_F(PortscoutClientTest, UnloadableFileIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile bogus(folder.filePath(QStringLiteral("libPortscout.so")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a shared object\n");
    bogus.close();

    PortscoutClient client(folder.path());
    // A file that exists but cannot be loaded also gives nullopt and an error.
    EXPECT_EQ(client.Portscout(0), std::nullopt);
    EXPECT_FALSE(client.errorString().isEmpty());
}

TEST_F(PortscoutClientTest, DefaultsToTheExecutablesFolder)
{
    PortscoutClient client;
    // The library is named by its bare name inside the executable's folder.
    EXPECT_EQ(client.libraryName(),
              QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Portscout")));
}

TEST_F(PortscoutClientTest, CallersEventsRunDuringTheSearch)
{
    PortscoutClient client(QStringLiteral(VELTRIM_PROGRAM_DIR));
    bool ran = false;
    // The zero-delay timer can only fire if the call dispatches events while it searches.
    QTimer::singleShot(0, [&ran] { ran = true; });
    EXPECT_EQ(client.Portscout(0), 9);
    EXPECT_TRUE(ran);
}
