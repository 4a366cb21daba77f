/*
 * Runs ImageServerHandler against a real ReaderServer on loopback, with a fake host that records
 * every callback it gets. SetUp attaches the handler before the server listens. It then connects
 * one QTcpSocket as the reader and waits until the server lists that connection, so later writes
 * reach a handled link. The test first sends a picture while the save folder is missing, then
 * recreates the folder and sends a second one. It checks counters, the pictureSaved signal, the
 * saved file and the bytes sent back.
 */
#include "app/appstate.h"
#include "app/eventpump.h"
#include "capturebytes.h"
#include "filecontent.h"
#include "network/readerserver.h"
#include "image/serverhandlers.h"
#include "netstreambytes.h"

#include <QDir>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// finTx returns true, so the handler is expected to answer a saved picture with FIN. The other
// overrides only count calls or collect their text.
class FakeServerHost : public ServerHost {
public:
    explicit FakeServerHost(AppState& s) : state(s) {}
    QString saveFolder() const override { return folder; }
    bool finTx() const override { return true; }
    void pictureCounted() override { ++counted; }
    void showServerPicture(const QByteArray&, const capture::PictureHeader&) override { ++shown; }
    void showServerText(const QString& ip, const QString& text) override { texts << ip + u' ' + text; }
    void ackSent() override {}
    void pictureNotSaved(const QString& message) override { notSaved << message; }

    AppState& state;
    QString folder;
    int counted = 0;
    int shown = 0;
    QStringList texts;
    QStringList notSaved;
};

struct ImageServerFixture : ::testing::Test {
    AppState state;
    FakeServerHost host{state};
    ReaderServer server;
    ImageServerHandler handler{state, host};
    QTemporaryDir dir;
    QTcpSocket reader;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The handler is attached before listen, so it is in place when the reader's connection
        // arrives.
        handler.attach(&server);
        // Port 0 lets the system pick a free port, which serverPort() reads back for the reader.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // NoProxy keeps the loopback connection off any system proxy setting.
        reader.setProxy(QNetworkProxy::NoProxy);
        reader.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(reader.waitForConnected(5000));
        ASSERT_TRUE(EventPump::waitUntil([&] { return server.connections().size() == 1; }, 5000));
    }
};

} // namespace

// A picture that cannot be written is said so, keeps its number free and gets no FIN; the next
// one that can be written is saved as if the failure had not happened.
TEST_F(ImageServerFixture, APictureThatCannotBeWrittenIsReportedNotCountedNorAnswered)
{
    // This path inside the temporary folder is never created, so saving there fails.
    const QString gone = QDir(dir.path()).filePath(QStringLiteral("removed"));
    host.folder = gone; // the save folder vanished while the server ran
    QSignalSpy saved(&handler, &ImageServerHandler::pictureSaved);
    const QByteArray first = CaptureBytes::File(3000, 1);
    reader.write(NetStreamBytes::ServerStream(first, "TEXT1"));
    ASSERT_TRUE(EventPump::waitUntil([&] { return !host.notSaved.isEmpty(); }, 10000));
    EXPECT_TRUE(host.notSaved[0].startsWith(QStringLiteral("fncSaveDIB - "))) << host.notSaved[0].toStdString();
    // The text is longer than the prefix, so a reason follows it.
    EXPECT_GT(host.notSaved[0].size(), QStringLiteral("fncSaveDIB - ").size());
    EXPECT_EQ(state.MultiCounter, 0);
    EXPECT_EQ(host.counted, 0);
    EXPECT_EQ(handler.picturesTaken(), 0);
    EXPECT_EQ(saved.count(), 0);
    // Number 000001 stays unused after the failure.
    EXPECT_FALSE(QFileInfo::exists(QDir(gone).filePath(QStringLiteral("000001.BMP"))));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("removed")));
    const QByteArray second = CaptureBytes::File(2000, 2);
    reader.write(NetStreamBytes::ServerStream(second));
    // FIN is framed by the state's header and terminator texts.
    const QByteArray fin = state.HeaderText + "FIN" + state.TerminatorText;
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader.bytesAvailable() >= fin.size(); }, 10000));
    // readAll equal to exactly one framed FIN shows the failed picture sent nothing back.
    EXPECT_EQ(reader.readAll(), fin); // one FIN: for the picture that was saved
    EXPECT_EQ(host.notSaved.size(), 1);
    EXPECT_EQ(state.MultiCounter, 1);
    EXPECT_EQ(handler.picturesTaken(), 1);
    ASSERT_EQ(saved.count(), 1);
    // The second picture takes 000001.BMP, the number the failure left free.
    EXPECT_EQ(ReadAll(QDir(gone).filePath(QStringLiteral("000001.BMP"))), second);
}
