/*
 * Drives CommandDispatcher::ClickCommandMenu against FakeHost, which records each host call as
 * text such as "SendCommand ?", and compares the exact call list for each key. The cases cover
 * window keys, registered feature keys, setup keys, and reader commands under each interface kind
 * and capture mode. They also cover the view toggle, the close confirmation, the about box, and
 * the timer-driven speed change with its retries. The speed tests need a running event loop, which
 * QTest::qWaitFor supplies. The last two tests call the network reader list helpers directly,
 * without the dispatcher.
 */
#include "fakehost.h"

#include "commands/commandbuttons.h"
#include "commands/dispatcher.h"
#include "mainwindow/readerlist.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh state, host and model. The dispatcher is declared last because its
// initializer takes the other three.
struct DispatchFixture : ::testing::Test {
    AppState state;
    FakeHost host{state};
    CommandToolbarModel buttons;
    CommandDispatcher dispatcher{state, host, &buttons};
};

} // namespace

TEST_F(DispatchFixture, EachWindowKeyReachesItsHostCall)
{
    struct Case {
        const char* key;
        QStringList calls;
    };
    // "300bps", "$$" and "$$$$" look like speed or window keys, yet they still reach SendCommand
    // unframed. Setup_SetIni, Setup_GetIni and the empty key cause no host call at all.
    const Case cases[] = {
        {"$$ComSettings$$", {"fncShowProperties"}},
        {"SetupCancel", {"SendFramed TEST=STOP"}},
        {"Setup_SetIni", {}},
        {"Setup_GetIni", {}},
        {"", {}},
        {"?", {"SendCommand ?"}},
        {"PRNTTRC", {"SendCommand PRNTTRC"}},
        {"SUMCHK=FF,FF,FF,FF", {"SendCommand SUMCHK=FF,FF,FF,FF"}},
        {"300bps", {"SendCommand 300bps"}}, // not one of the eight speeds
        {"$$", {"SendCommand $$"}},         // too short to be an internal key
        {"$$$$", {"SendCommand $$$$"}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        dispatcher.ClickCommandMenu(QString::fromUtf8(c.key));
        EXPECT_EQ(host.calls, c.calls) << c.key;
    }
}

TEST_F(DispatchFixture, FeatureKeysRunTheirRegisteredHandlerAndAreNeverSentWithoutOne)
{
    const char* featureKeys[] = {"$$LogSave$$",    "$$LogClear$$",      "$$ExecMacro$$", "$$SaveConfig$$",
                                 "$$LoadConfig$$", "$$SetupImager$$",   "$$Histgram$$",  "###Send Text###",
                                 "$$Send File$$",  "###Send Binary###", "Setup_GetRet",  "$$NoSuchAction$$"};
    // Under both kind 0 and kind 5 (the link where reader commands are dropped), an unregistered
    // feature key goes to reportNotAvailable and is never sent.
    for (const int kind : {0, 5}) {
        state.settings.InterfaceKind = kind;
        for (const char* key : featureKeys) {
            host.calls.clear();
            dispatcher.ClickCommandMenu(QString::fromUtf8(key));
            EXPECT_EQ(host.calls, QStringList{QStringLiteral("reportNotAvailable ") + key}) << key;
        }
    }
    QStringList ran;
    // Once each key has a handler, clicking it runs that handler exactly once and makes no host
    // call, so ran ends with one entry per key.
    for (const char* key : featureKeys)
        dispatcher.registerKey(QString::fromUtf8(key), [&ran, key] { ran << QString::fromUtf8(key); });
    host.calls.clear();
    for (const char* key : featureKeys)
        dispatcher.ClickCommandMenu(QString::fromUtf8(key));
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(u',').toStdString();
    EXPECT_EQ(ran.size(), int(std::size(featureKeys)));
    // A feature may also take over one of the window's own keys.
    dispatcher.registerKey(QStringLiteral("$$ComSettings$$"), [&ran] { ran << "mine"; });
    dispatcher.ClickCommandMenu(QStringLiteral("$$ComSettings$$"));
    EXPECT_EQ(ran.last(), "mine");
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(DispatchFixture, SetupKeysStampTheStartTimeThenSendWithoutEcho)
{
    struct Case {
        const char* key;
        const char* sent;
    };
    const Case cases[] = {
        {"SetupTest", "SendFramed TEST=SETUP2"},
        {"SetupMode", "SendFramed TEST=SETUP"},
        {"Setup ZQIM7720", "SendFramed TEST=SETUP"},
        {"Setup ZQIM70", "SendFramed TEST=SETUP_ZQIM70"},
    };
    // The stamp is the fixed prefix followed by the click time as HH:MM:SS. The clock is live, so
    // the pattern accepts any digits.
    const QRegularExpression stamp(QString::fromUtf8("^setStartTime 計測開始時間\\d\\d:\\d\\d:\\d\\d$"));
    // ReplyCapture 0 and 1 give the same two calls. Setup keys are always framed, unlike reader
    // commands.
    for (const int capture : {0, 1}) {
        state.ReplyCapture = capture;
        for (const auto& c : cases) {
            host.calls.clear();
            dispatcher.ClickCommandMenu(QString::fromUtf8(c.key));
            ASSERT_EQ(host.calls.size(), 2) << c.key;
            EXPECT_TRUE(stamp.match(host.calls[0]).hasMatch()) << host.calls[0].toStdString();
            EXPECT_EQ(host.calls[1], c.sent);
        }
    }
    // StartTimeText pads each field to two digits, so 9:5:7 becomes "09:05:07".
    EXPECT_EQ(CommandDispatcher::StartTimeText(QTime(9, 5, 7)), QString::fromUtf8("計測開始時間09:05:07"));
}

TEST_F(DispatchFixture, ReaderCommandsEchoedUnlessCapturedAndDroppedOnTheServerLink)
{
    struct Case {
        int kind;
        int capture;
        QStringList calls;
    };
    // Only capture value 1 switches to SendFramed; capture 2 behaves like 0. Kind 5 drops the
    // command whatever the capture mode.
    const Case cases[] = {
        {0, 0, {"SendCommand continue"}},
        {3, 0, {"SendCommand continue"}},
        {1, 1, {"SendFramed continue"}},
        {4, 2, {"SendCommand continue"}}, // only 1 means "collect replies"
        {5, 0, {}},
        {5, 1, {}},
    };
    for (const auto& c : cases) {
        state.settings.InterfaceKind = c.kind;
        state.ReplyCapture = c.capture;
        host.calls.clear();
        dispatcher.ClickCommandMenu(QStringLiteral("continue"));
        EXPECT_EQ(host.calls, c.calls) << c.kind << " " << c.capture;
    }
    // The action keys still work on the server link.
    host.calls.clear();
    // Window keys still act on kind 5, because only reader commands are dropped there.
    dispatcher.ClickCommandMenu(QStringLiteral("$$ComSettings$$"));
    EXPECT_EQ(host.calls, QStringList{"fncShowProperties"});
}

TEST_F(DispatchFixture, ViewSelectAlternatesBetweenTheTwoPanels)
{
    // viewCounter starts at 0 and flips on each click, and showViewSelect receives the new value,
    // giving 1, 0, 1, 0.
    for (const int expected : {1, 0, 1, 0}) {
        host.calls.clear();
        dispatcher.ClickCommandMenu(QStringLiteral("View Select"));
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("showViewSelect %1").arg(expected)});
        EXPECT_EQ(dispatcher.viewCounter(), expected);
    }
}

TEST_F(DispatchFixture, CloseAsksAndOnlyYesCloses)
{
    // With a No answer the confirmation is still asked, but closeMainWindow is never called.
    host.answerYes = false;
    dispatcher.ClickCommandMenu(QStringLiteral("$$Close$$"));
    EXPECT_EQ(host.calls, QStringList{"confirmTerminate Veltrim is terminate?"});
    host.calls.clear();
    host.answerYes = true;
    dispatcher.ClickCommandMenu(QStringLiteral("$$Close$$"));
    EXPECT_EQ(host.calls, (QStringList{"confirmTerminate Veltrim is terminate?", "closeMainWindow"}));
}

TEST_F(DispatchFixture, VersionDropsTopMostWhileTheBoxIsUpAndReactivatesOnAFamilyChange)
{
    struct Case {
        bool topMost;
        int familyAfter;
        QStringList calls;
    };
    // Topmost is switched off around the box only when it was checked. Activate follows only in
    // the cases where familyAfterAbout is set to 3 or 2, differing from the family 0 set before
    // each click.
    const Case cases[] = {
        {false, -1, {"showAboutBox"}},
        {true, -1, {"setTopMost 0", "showAboutBox", "setTopMost 1"}},
        {false, 3, {"showAboutBox", "Activate"}},
        {true, 2, {"setTopMost 0", "showAboutBox", "setTopMost 1", "Activate"}},
    };
    for (const auto& c : cases) {
        // ModelFamily is reset each time so that a change from one case does not carry into the
        // next.
        state.settings.ModelFamily = 0;
        host.topMostChecked = c.topMost;
        host.familyAfterAbout = c.familyAfter;
        host.calls.clear();
        dispatcher.ClickCommandMenu(QStringLiteral("$$Version$$"));
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST_F(DispatchFixture, SpeedKeyRewritesOnlyTheSpeedAndReopens)
{
    struct Case {
        const char* before;
        const char* key;
        const char* after;
    };
    // Only the field before the first comma changes, and the rest keeps its letters and case:
    // "115200,e,7,1.5" with "1200bps" gives "1200,e,7,1.5".
    const Case cases[] = {
        {"9600,N,8,1", "115200bps", "115200,N,8,1"},
        {"115200,e,7,1.5", "1200bps", "1200,e,7,1.5"},
        {"19200,O,8,2", "38400bps", "38400,O,8,2"},
        {"9600", "57600bps", "57600"}, // no frame part: nothing to keep, nothing to crash on
    };
    // onOpen marks the link OK, so the first reopen succeeds and no retry follows.
    host.onOpen = [this] { state.LinkState = QStringLiteral("OK"); };
    for (const auto& c : cases) {
        state.settings.SerialSettings = c.before;
        state.LinkState = QStringLiteral("OK");
        host.calls.clear();
        bool ended = false;
        // The second argument is a completion callback that runs when the reopen sequence ends.
        // Because the open is on a timer, it has not run yet when the call returns.
        dispatcher.ClickCommandMenu(QString::fromLatin1(c.key), [&] { ended = true; });
        // The link is closed and the new speed is in at once; the open follows on a timer.
        EXPECT_EQ(state.settings.SerialSettings, c.after);
        EXPECT_EQ(host.calls, QStringList{"fncComm_Close"});
        EXPECT_FALSE(ended);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
        EXPECT_FALSE(dispatcher.speedChanging());
        // fncComm_Open is logged with the settings in force at open time, which shows the new
        // speed was stored before the open.
        EXPECT_EQ(host.calls, (QStringList{"fncComm_Close", QStringLiteral("fncComm_Open ") + c.after}));
    }
}

TEST_F(DispatchFixture, SpeedChangeTriesFourTimesFromAnOpenLinkAndTwiceFromAClosedOne)
{
    struct Case {
        const char* linkBefore;
        int opensToSucceed;
        int expectedOpens;
        const char* linkAfter;
    };
    // From "OK" with no success (99), four opens end in NG; from "NG", two. Succeeding on the
    // third open stops at three, and from NG a first-open success stops at one.
    const Case cases[] = {
        {"OK", 99, 4, "NG"},
        {"NG", 99, 2, "NG"},
        {"OK", 3, 3, "OK"},
        {"NG", 1, 1, "OK"},
    };
    for (const auto& c : cases) {
        int opens = 0;
        // Each open counts itself and reports OK from the opensToSucceed-th open onward.
        host.onOpen = [&] {
            ++opens;
            state.LinkState = QLatin1String(opens >= c.opensToSucceed ? "OK" : "NG");
        };
        state.LinkState = c.linkBefore;
        state.settings.SerialSettings = "9600,N,8,1";
        bool ended = false;
        dispatcher.ClickCommandMenu(QStringLiteral("19200bps"), [&] { ended = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
        EXPECT_EQ(opens, c.expectedOpens) << c.linkBefore;
        EXPECT_EQ(state.LinkState, c.linkAfter);
        EXPECT_EQ(state.settings.SerialSettings, "19200,N,8,1"); // kept even when the open failed
    }
}

TEST(NetworkReaderList, PickFillsTheClientBoxesAndComparesTheFactoryAddress)
{
    struct Case {
        const char* ip;
        const char* mac;
        const char* entry;
        bool changed;
        const char* status;
    };
    const Case cases[] = {
        {"192.168.209.10", "0012340A", "", true, "出荷時アドレスと通信します"},
        {"192.168.209.010", "00-12-34-56-78-0a", "", true, "出荷時アドレスと通信します"},
        {"192.168.209.11", "0012340A", "001234", true, "出荷時アドレスと違います"},
        {"192.168.209.255", "001234FF", "1234567", true, "出荷時アドレスと通信します"},
        {"192.168.209.10", "0012340A", "0012340A", false, ""},    // provisioning by MAC: no hint
        {"10.0.0.0", "", "", true, "出荷時アドレスと通信します"}, // nothing to read counts as 0
    };
    for (const auto& c : cases) {
        const NetworkReaderPick p = PickNetworkReader(QString::fromLatin1(c.ip), QStringLiteral("27110"),
                                                      QString::fromLatin1(c.mac), QString::fromLatin1(c.entry));
        EXPECT_EQ(p.tcpAddress, c.ip);
        EXPECT_EQ(p.tcpPort, "27110");
        EXPECT_EQ(p.statusChanged, c.changed) << c.ip << " " << c.mac;
        EXPECT_EQ(p.status, QString::fromUtf8(c.status)) << c.ip << " " << c.mac;
    }
}

TEST(NetworkReaderList, EnterPicksArrowsMoveOtherKeysAreReported)
{
    bool pick = false;
    // Code 13 picks. Codes 38 and 40 return empty without picking. Any other code is returned as
    // "KeyCode:<code>\rShift:<shift>", also without picking.
    EXPECT_EQ(NetworkReaderListKey(13, 0, &pick), "");
    EXPECT_TRUE(pick);
    for (const int k : {38, 40}) {
        EXPECT_EQ(NetworkReaderListKey(k, 0, &pick), "");
        EXPECT_FALSE(pick);
    }
    EXPECT_EQ(NetworkReaderListKey(65, 1, &pick), "KeyCode:65\rShift:1");
    EXPECT_FALSE(pick);
}
