/*
 * Tests ServerList, which records text that readers send over the network: one tree row per sender
 * address, a capped history per row, and lines passed to a show callback. The tests drive it
 * through addText with fixed times and read back the row columns, the history kept in column 1's
 * UserRole data and the captured shown lines. They also check the tooltips of the two progress
 * bars that attach links to ReaderServer instances. A last test checks
 * BarcodeServerHandler::CountTerminators, where a tail buffer carries a partly received terminator
 * from one read to the next.
 */
#include "mainwindow/serverlist.h"

#include "app/appstate.h"
#include "image/serverhandlers.h"
#include "network/readerserver.h"

#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(ServerList, ShownLineFollowsTheDisplayOptions)
{
    struct Case {
        int flags;
        const char* shown;
    };
    const Case cases[] = {
        {3, "12/13 04:05:06\t127.0.0.2\tABC\r"},
        {2, "127.0.0.2\tABC\r"},
        {1, "12/13 04:05:06\tABC\r"},
        {0, "ABC\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerList::ShownLine(c.flags, "12/13 04:05:06", "127.0.0.2", "ABC\r"), QString::fromLatin1(c.shown))
            << c.flags;
}

TEST(ServerList, OneRowPerAddressInOrderOfFirstSightWithABoundedHistory)
{
    AppState state;
    // Flags 1 means time stamps only, so both the shown lines and the history carry "MM/dd
    // hh:mm:ss\t" with no address.
    state.settings.ServerInfoFlags = 1;
    QTreeWidget list;
    QPlainTextEdit sub;
    ServerList servers(state, list, sub, nullptr);
    QStringList shown;
    // Replacing show captures every line that would go to the views, in the order addText produced
    // them.
    servers.show = [&](const QString& l) { shown << l; };
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    servers.addText("127.0.0.3", "one\r", at);
    servers.addText("127.0.0.2", "two\r", at);
    servers.addText("127.0.0.3", "three\r", at.addSecs(1));
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "127.0.0.3");
    // Column 1 holds the time of the latest arrival, one second after the first (05:06:08), and
    // column 2 holds its text.
    EXPECT_EQ(list.topLevelItem(0)->text(1), "03/04 05:06:08");
    EXPECT_EQ(list.topLevelItem(0)->text(2), "three\r");
    EXPECT_EQ(list.topLevelItem(0)->data(1, Qt::UserRole).toString(), "03/04 05:06:07\tone\r03/04 05:06:08\tthree\r");
    // Each arrival is shown once, in call order, whatever its address.
    EXPECT_EQ(shown, (QStringList{"03/04 05:06:07\tone\r", "03/04 05:06:07\ttwo\r", "03/04 05:06:08\tthree\r"}));

    // Past the limit the oldest part goes, so a chatty reader cannot grow the row for ever.
    state.settings.ServerInfoFlags = 0;
    const QString chunk(1000, 'x');
    // Sixty pieces of 1001 characters each come to 60,060 characters, and the last piece (k = 59)
    // ends in "9".
    for (int k = 0; k < 60; ++k)
        servers.addText("127.0.0.2", chunk + QString::number(k % 10), at);
    const QString history = list.topLevelItem(1)->data(1, Qt::UserRole).toString();
    EXPECT_LE(history.size(), ServerList::kHistoryLimit);
    EXPECT_TRUE(history.endsWith(chunk + "9"));
}

TEST(ServerList, EveryArrivalEndsItsLineAndEachBarNamesItsServer)
{
    AppState state;
    // Flags 2 puts the sender's address before each shown line, with no time stamp.
    state.settings.ServerInfoFlags = 2;
    QTreeWidget list;
    QPlainTextEdit sub;
    QWidget parent;
    ServerList servers(state, list, sub, &parent);
    QStringList shown;
    servers.show = [&](const QString& l) { shown << l; };
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"4901234567894", "127.0.0.7\t4901234567894\r"}, // no line end: one is added
        {"ABC\r", "127.0.0.7\tABC\r"},                   // the reader's own is kept
        {"DEF\r\n", "127.0.0.7\tDEF\r\n"},
        {"", "127.0.0.7\t\r"},
    };
    QString history;
    for (const auto& c : cases) {
        // No time is passed here, so only the shown text and the history are checked.
        servers.addText("127.0.0.7", c.text);
        EXPECT_EQ(shown.last(), QString::fromLatin1(c.shown)) << c.text;
        history += QString::fromLatin1(c.shown);
    }
    // The last case sent an empty string, so the row's text column is empty even though the shown
    // line got a CR.
    EXPECT_EQ(list.topLevelItem(0)->text(2), ""); // the row shows the text as it came
    EXPECT_EQ(list.topLevelItem(0)->data(1, Qt::UserRole).toString(), history);

    // Bare text (no stamps) joins up across one reader's reads; another reader's text that
    // follows an unfinished line starts a line of its own in the views.
    state.settings.ServerInfoFlags = 0;
    shown.clear();
    servers.addText("127.0.0.7", "49012");
    servers.addText("127.0.0.7", "34567");
    servers.addText("127.0.0.8", "ABC");
    servers.addText("127.0.0.8", "\r");
    servers.addText("127.0.0.7", "DEF");
    EXPECT_EQ(shown, (QStringList{"49012", "34567", "\rABC", "\r", "DEF"}));
    EXPECT_TRUE(list.topLevelItem(0)->data(1, Qt::UserRole).toString().endsWith("4901234567DEF"));

    // The two bars side by side, each with its server and port (loopback only).
    ReaderServer barcode, image;
    // attach links the two servers to the bars that ServerList built under parent, found here by
    // object name.
    servers.attach(&barcode, &image);
    auto* barBar = parent.findChild<QWidget*>("prgRxBar");
    auto* bmpBar = parent.findChild<QWidget*>("prgRxBmp");
    ASSERT_TRUE(barBar && bmpBar);
    EXPECT_EQ(barBar->toolTip(), "Barcode server (closed), 0 of 64 readers connected");
    // Port 0 lets the system choose a free port, so the expected tooltips are built from
    // serverPort().
    ASSERT_TRUE(barcode.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(image.listen(QHostAddress::LocalHost, 0));
    EXPECT_EQ(barBar->toolTip(), QString("Barcode server :%1, 0 of 64 readers connected").arg(barcode.serverPort()));
    EXPECT_EQ(bmpBar->toolTip(), QString("Image server :%1, 0 of 64 readers connected").arg(image.serverPort()));
    EXPECT_EQ(parent.findChild<QLabel*>("lblRxBmp")->toolTip(), bmpBar->toolTip());
    EXPECT_EQ(bmpBar->accessibleName(), QString("Image server :%1").arg(image.serverPort()));
    image.close();
    // Closing the server updates the tooltip at once, without another attach.
    EXPECT_EQ(bmpBar->toolTip(), "Image server (closed), 0 of 64 readers connected");
}

// However large the pieces a reader's text arrives in, the row's history stays within its
// limit and ends with the newest text.
TEST(ServerList, TheHistoryStaysWithinItsLimitWhateverThePieceSize)
{
    const struct Case {
        const char* name;
        int pieceSize;
        int pieces;
    } cases[] = {
        {"pieces larger than one drop", 20000, 200},
        {"pieces larger than the limit", 100000, 20},
        {"one huge line without CR", 4 * 1024 * 1024, 1},
        {"pieces exactly one drop", ServerList::kHistoryDrop, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.settings.ServerInfoFlags = 0;
        QTreeWidget list;
        QPlainTextEdit sub;
        ServerList servers(state, list, sub, nullptr);
        QString last;
        for (int k = 0; k < c.pieces; ++k) {
            // Each piece is pieceSize - 1 copies of one letter plus CR, and the letter changes
            // with k, so a stale tail would not match the check below.
            last = QString(c.pieceSize - 1, QChar(u'a' + k % 26)) + u'\r';
            servers.addText("127.0.0.5", last);
            const QString history = list.topLevelItem(0)->data(1, Qt::UserRole).toString();
            ASSERT_LE(history.size(), ServerList::kHistoryLimit) << k;
            // When a piece is longer than the whole history, only its end fits; with the 4 MiB
            // piece the history must equal its last history.size() characters.
            ASSERT_TRUE(history.endsWith(last.right(std::min<qsizetype>(last.size(), history.size())))) << k;
        }
    }
}

// The tail carries a partial terminator into the next read: with CR LF, "A\r" counts 0 and holds
// the CR, "\nB\r\nC\r" then counts 2, and the final "\n" completes C's terminator for 1. Matches
// do not overlap, so "\r\r\r" holds one "\r\r", and an empty terminator counts nothing.
TEST(BarcodeServerHandler, CountsTerminatorsAcrossReads)
{
    struct Case {
        const char* name;
        QByteArray terminator;
        QList<QByteArray> reads;
        QList<int> counts;
    };
    const Case cases[] = {
        {"CR, one per line", "\r", {"A\rB\r", "C\r\r"}, {2, 2}},
        {"CR LF split", "\r\n", {"A\r", "\nB\r\nC\r", "\n"}, {0, 2, 1}},
        {"no terminator set", "", {"A\r"}, {0}},
        {"overlap does not count twice", "\r\r", {"\r\r\r"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray tail;
        QList<int> counts;
        for (const QByteArray& r : c.reads)
            counts << BarcodeServerHandler::CountTerminators(tail, r, c.terminator);
        EXPECT_EQ(counts, c.counts);
    }
}
