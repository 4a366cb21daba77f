/*
 * Checks that the settings editor's command builders turn form state into the exact list of reader
 * command strings. Each table test builds a fresh value, applies one lambda of edits and compares
 * the whole returned QStringList, so command order matters as much as content. The click helpers
 * are checked on their own because they return the short lists tied to a single control. Symbology
 * frames always start from StartFrame for the chosen symbology, because start values differ
 * between symbologies; ITF, for example, reads from 6 digits.
 */
#include "settingseditor/imagecommands.h"
#include "settingseditor/optioncommands.h"
#include "settingseditor/symbologycommands.h"
#include "settingseditor/systemcommands.h"

#include <functional>
#include <gtest/gtest.h>

using SymbologyCommands::Frame;
using SymbologyCommands::Symbology;

namespace {

// Builds a QStringList from UTF-8 literals so that expected command lists can be written inline in
// the tables; an empty initializer gives an empty list.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

// ---- Operation -----------------------------------------------------------------------------

TEST(OperationCommands, TxdTable)
{
    using SystemCommands::Operation;
    // Each case carries its name for the failure message, a lambda that edits a fresh Operation,
    // and every command in the order OperationTxd must emit it.
    struct Case {
        const char* name;
        std::function<void(Operation&)> change;
        QStringList expected;
    } cases[] = {
        {"start", [](Operation&) {},
         L({"BR=1", "LABELS=1", "DECODELIM=100", "SYNCMODE=0", "MIRROR=0", "TMN=10", "TEST=0", "stop"})},
        {"timeout mode adds the repetition time",
         [](Operation& v) {
             // Only the number before the colon is sent, so "2:ERROR" becomes BR=2.
             v.readErrorData = "2:ERROR";
             // Sync mode 1 is the only case that adds TOTALLIM, taken from repetitionTime and
             // placed between DECODELIM and SYNCMODE.
             v.syncMode = 1;
             v.labels = "3";
             v.decodeTimeout = "250";
             v.repetitionTime = "8000";
         },
         L({"BR=2", "LABELS=3", "DECODELIM=250", "TOTALLIM=8000", "SYNCMODE=1", "MIRROR=0", "TMN=10", "TEST=0",
            "stop"})},
        {"test and continue on",
         [](Operation& v) {
             v.syncMode = 3;
             v.mirrorTag = 2;
             v.testReads = "50";
             v.testMode = 1;
             // A selected continue mode replaces the trailing "stop" with contintvl (from
             // readInterval) followed by "continue".
             v.continueMode = 1;
             v.readInterval = "12";
         },
         L({"BR=1", "LABELS=1", "DECODELIM=100", "SYNCMODE=3", "MIRROR=2", "TMN=50", "TEST=1", "contintvl=12",
            "continue"})},
        {"no sync option selected sends 0; no continue option sends neither",
         [](Operation& v) {
             // A tag of -1 means no radio button is chosen: sync falls back to SYNCMODE=0, and no
             // continue choice sends neither "stop" nor "continue".
             v.syncMode = -1;
             v.continueMode = -1;
             v.readErrorData = "3:?";
         },
         L({"BR=3", "LABELS=1", "DECODELIM=100", "SYNCMODE=0", "MIRROR=0", "TMN=10", "TEST=0"})},
    };
    // A new Operation per case keeps one case's edits from leaking into the next.
    for (const Case& c : cases) {
        Operation v;
        c.change(v);
        EXPECT_EQ(SystemCommands::OperationTxd(v), c.expected) << c.name;
    }
}

TEST(OperationCommands, ImmediateSends)
{
    SystemCommands::Operation v;
    v.testReads = "30";
    v.readInterval = "5";
    // Every sync click resends LABELS and DECODELIM first. Mode 1 adds TOTALLIM=5000 from the
    // untouched repetition time, and the unknown tag 4 falls back to SYNCMODE=0.
    EXPECT_EQ(SystemCommands::SyncModeClicked(0, v), L({"LABELS=1", "DECODELIM=100", "SYNCMODE=0"}));
    EXPECT_EQ(SystemCommands::SyncModeClicked(1, v), L({"LABELS=1", "DECODELIM=100", "TOTALLIM=5000", "SYNCMODE=1"}));
    EXPECT_EQ(SystemCommands::SyncModeClicked(2, v), L({"LABELS=1", "DECODELIM=100", "SYNCMODE=2"}));
    EXPECT_EQ(SystemCommands::SyncModeClicked(4, v), L({"LABELS=1", "DECODELIM=100", "SYNCMODE=0"}));
    // Turning test mode on sends the read count (TMN=30 from testReads) before TEST=1; turning it
    // off sends only TEST=0.
    EXPECT_EQ(SystemCommands::TestModeClicked(1, v), L({"TMN=30", "TEST=1"}));
    EXPECT_EQ(SystemCommands::TestModeClicked(0, v), L({"TEST=0"}));
    // Continue on sends the interval from readInterval before "continue"; off sends only "stop".
    EXPECT_EQ(SystemCommands::ContinueModeClicked(1, v), L({"contintvl=5", "continue"}));
    EXPECT_EQ(SystemCommands::ContinueModeClicked(0, v), L({"stop"}));
    EXPECT_EQ(SystemCommands::MirrorClicked(3), L({"MIRROR=3"}));
}

// ---- Communication -------------------------------------------------------------------------

TEST(CommunicationCommands, TxdTable)
{
    using SystemCommands::Communication;
    // Same table shape as the Operation test, run against CommunicationTxd.
    struct Case {
        const char* name;
        std::function<void(Communication&)> change;
        QStringList expected;
    } cases[] = {
        {"start, family 0: no BAUD and no FRAME", [](Communication&) {},
         L({"RSCS=1", "HEAD=0", "SEPA=2", "TERM=3", "BCCTX=0", "LENTX=0"})},
        {"start, family 1", [](Communication& v) { v.modelFamily = 1; },
         L({"BAUD=9600", "FRAME=4", "RSCS=1", "HEAD=0", "SEPA=2", "TERM=3", "BCCTX=0", "LENTX=0"})},
        {"changed, family 3",
         [](Communication& v) {
             // Family 0 leaves out BAUD and FRAME, while families 1 and 3 put them first.
             v.modelFamily = 3;
             v.baudRate = "115200";
             // Only the leading number of each combo text is sent: "8:8E1" gives FRAME=8 and
             // "5:[SP])" gives SEPA=5.
             v.frame = "8:8E1";
             // Flow tag 0 sends RSCS=0, while the start state sends RSCS=1.
             v.flowTag = 0;
             v.header = "1:[STX]";
             v.separator = "5:[SP])";
             v.terminator = "6:[TAB][CR]";
             v.bccTag = 3;
             v.lengthTag = 2;
         },
         L({"BAUD=115200", "FRAME=8", "RSCS=0", "HEAD=1", "SEPA=5", "TERM=6", "BCCTX=3", "LENTX=2"})},
    };
    for (const Case& c : cases) {
        Communication v;
        c.change(v);
        EXPECT_EQ(SystemCommands::CommunicationTxd(v), c.expected) << c.name;
    }
    // The flow-control click sends only RSCS, without the rest of the communication block.
    EXPECT_EQ(SystemCommands::FlowControlClicked(0), L({"RSCS=0"}));
}

// ---- Camera --------------------------------------------------------------------------------

TEST(CameraCommands, TxdTable)
{
    using SystemCommands::Camera;
    // Fills a Camera the way the form would after family f is chosen: visibility flags from
    // FamilyPartsFor, values from CameraItemsFor, the second illumination item, the third shutter
    // item, and all eight swing rows seeded with the same gain and shutter.
    auto family = [](int f) {
        const auto items = SystemCommands::CameraItemsFor(f);
        const auto parts = SystemCommands::FamilyPartsFor(f);
        Camera v;
        v.syncShown = parts.syncOptionsShown;
        v.illumination = items.illumination.value(1);
        v.maxImagesShown = parts.maxImagesShown;
        v.gain = items.gain;
        // QList::value returns an empty string past the end, so family 0, whose shutter list is
        // empty, gets no shutter and no SHUTT command.
        v.shutter = items.shutters.value(2);
        v.swingEnabled = parts.swingEnabled;
        for (int i = 0; i < 8; ++i) {
            v.swingGain[i] = items.gain;
            v.swingShutter[i] = items.shutters.value(2);
        }
        return v;
    };
    // The expected swing block is interleaved per row: SWA1=200, SWS1=2, SWA2=200, and so on up to
    // row 8.
    QStringList swing1, swingChanged;
    for (int i = 1; i <= 8; ++i)
        swing1 << QStringLiteral("SWA%1=200").arg(i) << QStringLiteral("SWS%1=2").arg(i);
    // Camera values are built up front rather than edited by a lambda, because the family helper
    // already sets the fields.
    struct Case {
        const char* name;
        Camera v;
        QStringList expected;
    } cases[] = {
        {"family 0 start", family(0), L({"AGC=D", "AGC=200"})},
        {"family 1 start: the SWING rows go out because SWING is enabled, even unselected", family(1),
         L({"COMFROM=0", "LIGHT=1", "AGC=D", "AGC=200", "SHUTT=2"}) + swing1},
        {"family 4 start: nothing was ever filled", Camera{}, L({"AGC=D"})},
    };
    // A default Camera{} models a family whose fields were never filled, and it sends only AGC=D.
    for (const Case& c : cases)
        EXPECT_EQ(SystemCommands::CameraTxd(c.v), c.expected) << c.name;

    // Family 1 with SWING chosen, a sync source, a picture count and some rows left empty.
    Camera v = family(1);
    // Sync tag 2 gives COMFROM=2, and "4:ON" gives LIGHT=4. MAXIMG appears because family 1 shows
    // the picture count.
    v.syncTag = 2;
    v.illumination = "4:ON";
    v.maxImages = "16";
    // With AGC=S and the single-step rows hidden, neither the AGC gain line nor SHUTT is expected.
    v.agc = 'S';
    v.singleStepShown = false;
    // Rows 3 to 8 are cleared and then skipped entirely. Rows 1 and 2 each keep one seeded value,
    // so a partly edited row still sends both: SWS1=2 from "2:1/250" and SWA2=200 from the family
    // gain.
    for (int i = 2; i < 8; ++i)
        v.swingGain[i].clear(), v.swingShutter[i].clear();
    v.swingGain[0] = "100";
    v.swingShutter[1] = "7:1/10000";
    EXPECT_EQ(SystemCommands::CameraTxd(v),
              L({"COMFROM=2", "LIGHT=4", "MAXIMG=16", "AGC=S", "SWA1=100", "SWS1=2", "SWA2=200", "SWS2=7"}));

    // AGC radio tags 0, 1 and 2 map to D, E and S.
    EXPECT_EQ(SystemCommands::AgcClicked(0), L({"AGC=D"}));
    EXPECT_EQ(SystemCommands::AgcClicked(1), L({"AGC=E"}));
    EXPECT_EQ(SystemCommands::AgcClicked(2), L({"AGC=S"}));
}

TEST(CameraCommands, FamilyItemsAndParts)
{
    // Family 0 has no shutter choices and its illumination combo is disabled.
    EXPECT_TRUE(SystemCommands::CameraItemsFor(0).shutters.isEmpty());
    EXPECT_FALSE(SystemCommands::CameraItemsFor(0).illuminationEnabled);
    // Shutter and illumination items carry the number sent before the colon, and the shutter lists
    // differ by family.
    EXPECT_EQ(SystemCommands::CameraItemsFor(1).shutters.value(2), "2:1/250");
    EXPECT_EQ(SystemCommands::CameraItemsFor(1).illumination.size(), 7);
    EXPECT_EQ(SystemCommands::CameraItemsFor(2).gain, "190");
    EXPECT_EQ(SystemCommands::CameraItemsFor(3).shutters.value(2), "2:1/125");
    EXPECT_EQ(SystemCommands::CameraItemsFor(3).illumination.value(1), "1:ON (AUTO)");
    // Family 4 is the one case checked for not rebuilding its items.
    EXPECT_FALSE(SystemCommands::CameraItemsFor(4).rebuild);

    // Each row lists, in order, the FamilyPartsFor flags expected for one family, from 0 to 4.
    struct Row {
        int family;
        bool swing, sync3, single, swingIp, maxImages, syncOptions;
    } rows[] = {
        {0, false, false, false, false, false, false}, {1, true, false, true, true, true, true},
        {2, true, true, false, false, false, false},   {3, true, true, true, true, false, false},
        {4, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        const auto p = SystemCommands::FamilyPartsFor(r.family);
        EXPECT_EQ(p.swingEnabled, r.swing) << r.family;
        EXPECT_EQ(p.syncMode3Enabled, r.sync3) << r.family;
        EXPECT_EQ(p.singleImageProcessingShown, r.single) << r.family;
        EXPECT_EQ(p.swingImageProcessingShown, r.swingIp) << r.family;
        EXPECT_EQ(p.maxImagesShown, r.maxImages) << r.family;
        EXPECT_EQ(p.syncOptionsShown, r.syncOptions) << r.family;
        // Among families 0 to 4, keepSingleImageProcessing holds only for family 4.
        EXPECT_EQ(p.keepSingleImageProcessing, r.family == 4) << r.family;
    }
}

// ---- Symbologies ---------------------------------------------------------------------------

TEST(SymbologyCommandsTest, SetValueTable)
{
    // Only the first command (SET=) is compared; value(0) yields an empty string if Txd returns
    // nothing. In the Code39 cases, disabled gives 0 even with full ASCII on. Plain gives 1, check
    // with transmit gives 2 and check without transmit gives 3, and full ASCII gives 4 to 6 in the
    // same order. Setting checkDigits alone gives 2, so transmitCD starts true.
    struct Case {
        const char* name;
        Symbology s;
        std::function<void(Frame&)> change;
        const char* set;
    } cases[] = {
        {"Code39 no check digit", Symbology::Code39, [](Frame& f) { f.enabled = true; }, "SET=AM1"},
        {"Code39 check + transmit", Symbology::Code39, [](Frame& f) { f.enabled = true, f.checkDigits = true; },
         "SET=AM2"},
        {"Code39 check, no transmit", Symbology::Code39,
         [](Frame& f) { f.enabled = true, f.checkDigits = true, f.transmitCD = false; }, "SET=AM3"},
        {"Code39 full ascii", Symbology::Code39, [](Frame& f) { f.enabled = true, f.fullAscii = true; }, "SET=AM4"},
        {"Code39 full ascii check transmit", Symbology::Code39,
         [](Frame& f) { f.enabled = true, f.fullAscii = true, f.checkDigits = true; }, "SET=AM5"},
        {"Code39 full ascii check no transmit", Symbology::Code39,
         [](Frame& f) { f.enabled = true, f.fullAscii = true, f.checkDigits = true, f.transmitCD = false; }, "SET=AM6"},
        {"Code39 disabled", Symbology::Code39, [](Frame& f) { f.fullAscii = true; }, "SET=AM0"},
        {"Codabar check no transmit", Symbology::Codabar,
         [](Frame& f) { f.enabled = true, f.checkDigits = true, f.transmitCD = false; }, "SET=FM3"},
        {"ITF check transmit", Symbology::ITF, [](Frame& f) { f.enabled = true, f.checkDigits = true; }, "SET=IM2"},
        {"QR light", Symbology::QRCode, [](Frame& f) { f.enabled = true, f.darkLight = 1; }, "SET=QM2"},
        {"DataMatrix option 2 rectangle", Symbology::DataMatrix,
         [](Frame& f) { f.enabled = true, f.darkLight = 2, f.rectangle = true; }, "SET=dM7"},
        {"DataMatrix option 0", Symbology::DataMatrix, [](Frame& f) { f.enabled = true; }, "SET=dM1"},
        {"RSS all kinds", Symbology::RSS, [](Frame& f) { f.enabled = true; }, "SET=eM1F-RSS"},
        {"RSS disabled", Symbology::RSS, [](Frame&) {}, "SET=eM00-RSS"},
        {"RSS limited only", Symbology::RSS,
         [](Frame& f) {
             // The five RSS kinds go out as two hex digits: the start frame has all kinds on,
             // giving 1F, only the third gives 04, and a disabled frame sends 00 whatever the
             // kinds.
             f.enabled = true, f.rssKinds = {false, false, true, false, false};
         },
         "SET=eM04-RSS"},
        {"Composite UPC+RSS linear", Symbology::Composite,
         [](Frame& f) {
             // With code128Composite cleared and linear output the code is 13, the start frame
             // with EAN128 output gives 27, and disabled gives 00; each composite command carries
             // the -CC suffix.
             f.enabled = true, f.code128Composite = false, f.output = SymbologyCommands::CompositeOutput::Linear;
         },
         "SET=eM13-CC"},
        {"Composite all, EAN128 output", Symbology::Composite,
         [](Frame& f) { f.enabled = true, f.output = SymbologyCommands::CompositeOutput::EAN128; }, "SET=eM27-CC"},
        {"Composite disabled", Symbology::Composite, [](Frame&) {}, "SET=eM00-CC"},
        {"Postal neither selected", Symbology::Postal, [](Frame&) {}, "SET=pM0"},
        {"Postal POSTNET", Symbology::Postal, [](Frame& f) { f.enabled = true, f.postalKind = 1; }, "SET=pM1"},
        {"Postal start kind", Symbology::Postal, [](Frame& f) { f.enabled = true; }, "SET=pM2"},
        {"Code128", Symbology::Code128, [](Frame& f) { f.enabled = true; }, "SET=CM1"},
        {"Code93", Symbology::Code93, [](Frame& f) { f.enabled = true; }, "SET=GM1"},
        {"PDF417", Symbology::PDF417, [](Frame& f) { f.enabled = true; }, "SET=LM1"},
        {"MaxiCode", Symbology::MaxiCode, [](Frame& f) { f.enabled = true; }, "SET=UM1"},
        {"JAN", Symbology::JanEanUpc, [](Frame& f) { f.enabled = true; }, "SET=EM1"},
        {"EAN128", Symbology::EAN128, [](Frame& f) { f.enabled = true; }, "SET=eM1"},
    };
    // Starting from StartFrame keeps each unedited field at its symbology's start value, which the
    // expected codes depend on.
    for (const Case& c : cases) {
        Frame f = SymbologyCommands::StartFrame(c.s);
        c.change(f);
        EXPECT_EQ(SymbologyCommands::Txd(f).value(0), QString::fromLatin1(c.set)) << c.name;
    }
}

TEST(SymbologyCommandsTest, WholeTxdTable)
{
    // DIGIT and EDIT bounds go out as their leading number without clamping: "0012" is sent as 12
    // and an empty editMin as 0. RSS and Composite append their suffix to every command, not only
    // to SET.
    struct Case {
        const char* name;
        Symbology s;
        std::function<void(Frame&)> change;
        QStringList expected;
    } cases[] = {
        {"Code39 example", Symbology::Code39, [](Frame& f) { f.enabled = true; },
         L({"SET=AM1", "DIGIT=A1,2047", "EDIT=A1,2047", "C39SS=0"})},
        {"ITF start reads from 6", Symbology::ITF, [](Frame&) {}, L({"SET=IM0", "DIGIT=I6,2047", "EDIT=I1,2047"})},
        {"digits sent as the number they start with", Symbology::Code128,
         [](Frame& f) { f.enabled = true, f.readMin = "0012", f.readMax = "30", f.editMin = "", f.editMax = "99"; },
         L({"SET=CM1", "DIGIT=C12,30", "EDIT=C0,99"})},
        {"EAN128 start", Symbology::EAN128, [](Frame&) {},
         L({"SET=eM0", "DIGIT=e1,2047", "EDIT=e1,2047", "EAN128GSS=1"})},
        {"Codabar flags", Symbology::Codabar,
         [](Frame& f) { f.enabled = true, f.stspCharCase = true, f.transmitStSp = true; },
         L({"SET=FM1", "DIGIT=F1,2047", "EDIT=F1,2047", "CODACS=1", "CODASS=1"})},
        {"RSS suffix on every command", Symbology::RSS, [](Frame&) {},
         L({"SET=eM00-RSS", "DIGIT=e1,2047-RSS", "EDIT=e1,2047-RSS"})},
        {"Composite suffix", Symbology::Composite, [](Frame& f) { f.enabled = true, f.readMin = "4"; },
         L({"SET=eM07-CC", "DIGIT=e4,2047-CC", "EDIT=e1,2047-CC"})},
        {"JAN start: ticked boxes send 0", Symbology::JanEanUpc, [](Frame&) {},
         L({"SET=EM0", "DIGIT=E1,2047", "EDIT=E1,2047", "JE13SUM=0", "JE8SUM=0", "UASUM=0", "UESUM=0", "UPCANS=0",
            "UPCENS=0", "UPCTX=0", "UPCE=0"})},
        {"JAN changed", Symbology::JanEanUpc,
         [](Frame& f) {
             // The JAN boxes start ticked and send 0. Clearing these four and choosing output
             // digits 1 turns five of the eight JAN commands to 1, while the three untouched ones
             // stay 0.
             f.enabled = true;
             f.jan.standardCD = false;
             f.jan.upcECD = false;
             f.jan.upcENumberSystem = false;
             f.jan.upcOutputDigits = 1;
             f.jan.upcEConversion = false;
         },
         L({"SET=EM1", "DIGIT=E1,2047", "EDIT=E1,2047", "JE13SUM=1", "JE8SUM=0", "UASUM=0", "UESUM=1", "UPCANS=0",
            "UPCENS=1", "UPCTX=1", "UPCE=1"})},
    };
    // Unlike the SET table, this compares the full ordered command list, including the
    // symbology-specific extras after DIGIT and EDIT.
    for (const Case& c : cases) {
        Frame f = SymbologyCommands::StartFrame(c.s);
        c.change(f);
        EXPECT_EQ(SymbologyCommands::Txd(f), c.expected) << c.name;
    }
}

TEST(SymbologyCommandsTest, BarcodeFramesAndPostalKinds)
{
    using SymbologyCommands::BarcodeChoice;
    // Tags 1 and 4 give #M1, tags 2 and 5 give #M0, and tags 0 and 3 give Separate, which sends no
    // command.
    EXPECT_EQ(SymbologyCommands::BarcodeTxd(SymbologyCommands::ChoiceFromTag(1)), L({"SET=#M1"}));
    EXPECT_EQ(SymbologyCommands::BarcodeTxd(SymbologyCommands::ChoiceFromTag(4)), L({"SET=#M1"}));
    EXPECT_EQ(SymbologyCommands::BarcodeTxd(SymbologyCommands::ChoiceFromTag(2)), L({"SET=#M0"}));
    EXPECT_EQ(SymbologyCommands::BarcodeTxd(SymbologyCommands::ChoiceFromTag(5)), L({"SET=#M0"}));
    EXPECT_EQ(SymbologyCommands::ChoiceFromTag(0), BarcodeChoice::Separate);
    EXPECT_EQ(SymbologyCommands::ChoiceFromTag(3), BarcodeChoice::Separate);
    EXPECT_TRUE(SymbologyCommands::BarcodeTxd(BarcodeChoice::Separate).isEmpty());

    // Starting from kind 2, five NextPostalKind steps visit five different captions in the order
    // below. The doubled ampersand is how a Qt caption shows a literal &.
    int kind = 2;
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        kind = SymbologyCommands::NextPostalKind(kind);
        seen << SymbologyCommands::PostalCaption(kind);
    }
    EXPECT_EQ(seen, L({"Australia Post", "PLANET", "POSTNET && PLANET", "POSTNET", "Japan Post"}));
}

// ---- Image and Option ----------------------------------------------------------------------

TEST(ImageCommandsTest, FilterStepsAndIpFunc)
{
    // Both language lists hold 25 entries aligned by index, each beginning with the number sent,
    // so either list gives the same IPFUNC values.
    const QStringList en = ImageCommands::FilterSteps(false);
    const QStringList ja = ImageCommands::FilterSteps(true);
    ASSERT_EQ(en.size(), 25);
    ASSERT_EQ(ja.size(), 25);
    EXPECT_EQ(en.first(), "0 :");
    EXPECT_EQ(en.last(), "71:Small");
    EXPECT_EQ(ja[11], QString::fromUtf8("20:白黒反転"));
    EXPECT_EQ(ja[24], QString::fromUtf8("71:画像縮小(画質優先)"));

    // A slot holds five filter steps, and SingleTxd always sends them as IPFUNC0.
    ImageCommands::Slot start;
    start.fill(en[0]);
    EXPECT_EQ(ImageCommands::SingleTxd(start), L({"IPFUNC0=0,0,0,0,0"}));
    // The slot mixes English and Japanese entries on purpose: ja[19] still yields 40, because only
    // the number before the colon is sent.
    ImageCommands::Slot changed{en[1], en[11], ja[19], en[24], en[0]};
    EXPECT_EQ(ImageCommands::SingleTxd(changed), L({"IPFUNC0=1,20,40,71,0"}));

    // SwingTxd numbers its eight rows IPFUNC1 to IPFUNC8, one command per row.
    std::array<ImageCommands::Slot, 8> rows;
    for (auto& s : rows)
        s = start;
    // Changing only the fifth step of the last row changes only the final value of IPFUNC8.
    rows[7][4] = en[10];
    const QStringList swing = ImageCommands::SwingTxd(rows);
    ASSERT_EQ(swing.size(), 8);
    EXPECT_EQ(swing[0], "IPFUNC1=0,0,0,0,0");
    EXPECT_EQ(swing[7], "IPFUNC8=0,0,0,0,10");
}

TEST(OptionCommandsTest, TxdTable)
{
    // A default Sort sends OUTFORM=0 followed by three commands for each of the four labels.
    OptionCommands::Sort start;
    QStringList expected{"OUTFORM=0"};
    // For each label j, the order is $Nj, then $Cj, then $Sj.
    for (int j = 1; j <= 4; ++j)
        expected << QStringLiteral("SET=$N%1-0").arg(j) << QStringLiteral("SET=$C%1-3F3F").arg(j)
                 << QStringLiteral("SET=$S%1-?").arg(j);
    EXPECT_EQ(OptionCommands::Txd(start), expected);

    OptionCommands::Sort s;
    s.order = 3;
    // Label fields are the number, two hex codes joined into $C, and a symbology caption whose
    // part before the colon goes into $S.
    s.labels[0] = {"10", "3F", "3F", "A:Code39"};
    s.labels[3] = {"7", "0A", "41", "d:DataMatrix(ECC200)"};
    const QStringList out = OptionCommands::Txd(s);
    // 13 commands are one OUTFORM plus four labels of three commands each, so label 4 starts at
    // index 10.
    ASSERT_EQ(out.size(), 13);
    EXPECT_EQ(out[0], "OUTFORM=3");
    EXPECT_EQ(out.mid(1, 3), L({"SET=$N1-10", "SET=$C1-3F3F", "SET=$S1-A"}));
    EXPECT_EQ(out.mid(10, 3), L({"SET=$N4-7", "SET=$C4-0A41", "SET=$S4-d"}));
}
