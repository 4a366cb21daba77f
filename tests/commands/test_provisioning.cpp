/*
 * Checks the provisioning helpers. CheckMac validates the "XX-XX-XX" box and returns a message
 * plus the span of the offending characters. MacCommand joins a prefix that is the same in both
 * cases, the box text and the configured suffix. FactoryAddressLine compares an address with a
 * MAC. ProvisioningSteps then runs against a host double that logs each call with the ReplyCapture
 * value in force, and adds a canned answer to CapturedReplies while capture is on. Each run ends
 * with the finished signal, whose second argument is the Outcome.
 */
#include "app/appstate.h"
#include "commands/provisioning.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using provisioning::CheckMac;

// selStart and selLength give the span to highlight in the box. The values -1 and 0 mean no
// selection, as for valid input, empty input and the length failure.
struct MacCase {
    const char* name;
    const char* box;
    bool valid;
    const char* message;
    int selStart;
    int selLength;
};

class MacBox : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacBox, RulesInOrder)
{
    const MacCase& c = GetParam();
    const provisioning::MacCheck r = CheckMac(QString::fromUtf8(c.box));
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    EXPECT_EQ(r.selStart, c.selStart);
    EXPECT_EQ(r.selLength, c.selLength);
}

// Rules apply in this order: length, first byte, separator at index 2, middle byte at 3–4,
// separator at 5, last byte at 6–7, then its range 0A to F9. For example, "03-2A-0B" fails on the
// first byte and selects 0–1. Empty input fails with no message.
INSTANTIATE_TEST_SUITE_P(
    Table, MacBox,
    ::testing::Values(MacCase{"Empty", "", false, "", -1, 0},
                      MacCase{"TooShort", "00-2A", false, "マックアドレスの長さが違います", -1, 0},
                      MacCase{"Family00", "00-2A-0B", true, "ZQIM-7721NET向けのマックアドレスです", -1, 0},
                      MacCase{"Family01", "01-2A-0B", true, "ZQN-7761向けのマックアドレスです", -1, 0},
                      MacCase{"Family02", "02-FF-F9", true, "ZQIM-774x, 77LAN向けのマックアドレスです", -1, 0},
                      MacCase{"FirstByte", "03-2A-0B", false, "先頭２バイトは\"00\", \"01\", \"02\"にして下さい", 0, 2},
                      MacCase{"FirstSeparator", "00A2A-0B", false, "\"-\"以外の区切り文字指定されています", 2, 1},
                      MacCase{"MiddleByte", "00--A-0B", false, "真中の２バイトのフォーマットが違います", 3, 2},
                      MacCase{"SecondSeparator", "00-2A00B", false, "\"-\"以外の区切り文字指定されています", 5, 1},
                      MacCase{"LastByteFormat", "00-2A--B", false, "最後の２バイトのフォーマットが違います", 6, 2},
                      MacCase{"BelowOA", "00-2A-09", false, "最後の２バイトは\"0A\"以上にして下さい", 6, 2},
                      MacCase{"LowestLast", "00-2A-0A", true, "ZQIM-7721NET向けのマックアドレスです", -1, 0},
                      MacCase{"AboveF9", "00-2A-FA", false, "最後の２バイトは\"F9\"以下にして下さい", 6, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacCommand, PrefixBoxAndTheConfiguredSuffix)
{
    // The suffix is appended as given; with an empty suffix the command ends at the box text.
    EXPECT_EQ(provisioning::MacCommand("02-7B-C4", ",quoddlex"), "ORVANEMAC=02-7B-C4-02-7B-C4,quoddlex");
    EXPECT_EQ(provisioning::MacCommand("00-2A-0B", ""), "ORVANEMAC=02-7B-C4-00-2A-0B");
    // The default ProgramSettings suffix is the one the steps test expects in its first command.
    EXPECT_EQ(ProgramSettings().MacCommandSuffix, ",quoddlex");
}

TEST(FactoryAddress, LastOctetAgainstTheLastMacByte)
{
    // The last octet is read as decimal and the MAC byte as hex: 11 equals 0x0B, 12 does not, and
    // "011" still reads as 11. A MAC too short to have a last byte yields an empty line.
    EXPECT_EQ(provisioning::FactoryAddressLine("192.168.209.11", "00-2A-0B"),
              QString::fromUtf8("出荷時アドレスと通信します"));
    EXPECT_EQ(provisioning::FactoryAddressLine("127.0.0.12", "00-2A-0B"),
              QString::fromUtf8("出荷時アドレスと違います"));
    EXPECT_EQ(provisioning::FactoryAddressLine("127.0.0.011", "00-2A-0B"),
              QString::fromUtf8("出荷時アドレスと通信します"));
    EXPECT_TRUE(provisioning::FactoryAddressLine("127.0.0.11", "00-2A").isEmpty());
}

namespace {

// Records the steps' calls; a dispatched key may be answered into the capture.
struct FakeHost : ProvisioningHost {
    ReplyCaptureState& capture;
    QStringList calls;
    QHash<QString, QString> answers;
    explicit FakeHost(ReplyCaptureState& c) : capture(c) {}
    void closeLink() override { calls << "close"; }
    void openRs232c(int com) override { calls << QStringLiteral("rs232c %1").arg(com); }
    void openUdp() override { calls << "udp"; }
    void openTcp(const QString& host, int port) override { calls << QStringLiteral("tcp %1:%2").arg(host).arg(port); }
    // An answer is added only while capture is non-zero, so a key sent with capture 0 never
    // produces reply text.
    void dispatch(const QString& key) override
    {
        calls << QStringLiteral("key %1 (capture %2)").arg(key).arg(capture.ReplyCapture);
        if (answers.contains(key) && capture.ReplyCapture != 0)
            capture.CapturedReplies += answers.value(key);
    }
    void showReply(const QString& text) override { calls << "show " + text; }
};

} // namespace

TEST(ProvisioningSteps, MacAddressWithDefaultsInOrder)
{
    ReplyCaptureState capture;
    ProgramSettings settings;
    FakeHost host(capture);
    host.answers.insert("ORVANEMAC=02-7B-C4-00-2A-0B,quoddlex", "OK\r");
    ProvisioningSteps steps(host, settings, capture);
    QSignalSpy done(&steps, &ProvisioningSteps::finished);
    // With defaults requested, the MAC command goes out with capture on and its reply is shown.
    // Four more commands then follow with capture off.
    ASSERT_TRUE(steps.macAddress("00-2A-0B", true));
    // A second step is refused while the first is running.
    EXPECT_FALSE(steps.reset()); // one step at a time
    // The steps advance through the event loop, so the wait lets them finish within 20 s.
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(host.calls, QStringList({"key ORVANEMAC=02-7B-C4-00-2A-0B,quoddlex (capture 1)", "show OK\r",
                                       "key SET=DFT (capture 0)", "key SET=LAN (capture 0)", "key WSETS (capture 0)",
                                       "key ?LAN (capture 0)"}));
    EXPECT_EQ(done.first().at(1).value<ProvisioningSteps::Outcome>(), ProvisioningSteps::Outcome::Success);
    EXPECT_FALSE(steps.running());
}

TEST(ProvisioningSteps, AShortMacSendsNothingAndFails)
{
    ReplyCaptureState capture;
    ProgramSettings settings;
    settings.MacCommandSuffix = ",other";
    FakeHost host(capture);
    ProvisioningSteps steps(host, settings, capture);
    QSignalSpy done(&steps, &ProvisioningSteps::finished);
    ASSERT_TRUE(steps.macAddress("00-2A", true));
    ASSERT_TRUE(done.wait(5000));
    // A MAC that fails CheckMac ends in Failure before any host call.
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(done.first().at(1).value<ProvisioningSteps::Outcome>(), ProvisioningSteps::Outcome::Failure);
}

TEST(ProvisioningSteps, TcpClientWithoutAReplyFails)
{
    ReplyCaptureState capture;
    ProgramSettings settings;
    FakeHost host(capture);
    ProvisioningSteps steps(host, settings, capture);
    QSignalSpy done(&steps, &ProvisioningSteps::finished);
    ASSERT_TRUE(steps.tcpClient("127.0.0.1", 27110));
    ASSERT_TRUE(done.wait(10000));
    // No answer is registered for "?", so the shown reply is empty and the step fails. Capture is
    // turned back off either way.
    EXPECT_EQ(host.calls, QStringList({"close", "tcp 127.0.0.1:27110", "key ? (capture 1)", "show "}));
    EXPECT_EQ(done.first().at(1).value<ProvisioningSteps::Outcome>(), ProvisioningSteps::Outcome::Failure);
    EXPECT_EQ(capture.ReplyCapture, 0);
}
