/*
 * Drives the settings window of a running frmTerm against a ReaderSimulator on loopback TCP and
 * checks the exact command texts the reader receives. open() points the AppState at the simulator,
 * builds the main window, waits for its connection and opens the settings form through the
 * "$$SetupImager$$" command key. Tests then change controls through c(), click() and type() and
 * compare the simulator's command log. settle() and txd() share that log: settle waits until it
 * stops growing and then clears it, so each button press is judged only by what it sent. runTable
 * applies its rows in order on the same form, so each row starts from the state the rows before it
 * left.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/commandbuttons.h"
#include "commands/commandtoolbars.h"
#include "mainwindow/filesendhost.h"
#include "mainwindow/frmterm.h"
#include "transfer/transferservice.h"
#include "readersimulator.h"
#include "settingseditor/frmsetting.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

// The settings window inside the running program, its commands going through the real
// dispatcher and transmit path to the reader simulator over loopback TCP.

namespace {

// Fixture for every test below; form is only set once open() has succeeded.
struct SettingsAgainstSimulator : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    // Declared after sim and state, so the window is destroyed before both of them, since members
    // are destroyed in reverse order.
    std::unique_ptr<frmTerm> w;
    // Found among the window's children, so the fixture never deletes it.
    frmSetting* form = nullptr;

    // Fatal assertions inside this helper only return from open(), so each caller wraps it in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    void open(int family)
    {
        // The port actually bound is read back through tcpPort() below, so no fixed port is
        // needed.
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = sim.tcpPort();
        state.settings.ModelFamily = family;
        // Every connection setting must be in state before this constructor runs, because the wait
        // below expects the window to connect on its own.
        w = std::make_unique<frmTerm>(state);
        // Exactly one client must connect within 2000 ms; a second connection would also fail this
        // check.
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));
        // The same key hides the window again (see CommandBarAndToggle), so open() must run only
        // once per test.
        w->ClickCommandMenu("$$SetupImager$$");
        form = w->findChild<frmSetting*>("frmSetting");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isVisible());
    }

    // Lets whatever is on its way arrive, then forgets it.
    void settle()
    {
        // Starting at -1 makes the loop wait at least once. It waits in 120 ms steps until a step
        // brings no new command. Example: three commands arrive during the first wait, so n goes
        // -1, then 0, then 3, and the loop stops after the third wait, when the count is still 3.
        int n = -1;
        while (n != sim.commandTexts().size()) {
            n = int(sim.commandTexts().size());
            QTest::qWait(120);
        }
        // Clearing here means commands sent while a row's change was applied never count toward
        // that row's button.
        sim.clearLog();
    }

    template <class T>
    T* c(const QString& name)
    {
        // The name is converted to Latin-1 for the Child lookup from children.h.
        return Child<T>(*form, name.toLatin1().constData());
    }
    void click(const QString& name)
    {
        // A radio button is tried before a check box, so if both shared a name the radio button
        // would be clicked. click() fires the same signals a user's click does. A missing name is
        // a non-fatal failure, so the table goes on.
        if (auto* r = form->findChild<QRadioButton*>(name))
            r->click();
        else if (auto* b = form->findChild<QCheckBox*>(name))
            b->click();
        else
            ADD_FAILURE() << "no option or box " << name.toStdString();
    }
    void type(const QString& box, const QString& text)
    {
        auto* e = c<QLineEdit>(box);
        e->setText(text);
        // setText alone does not emit editingFinished, which Qt only emits on Return or loss of
        // focus, so it is emitted here to make the form react as if the user had left the box.
        emit e->editingFinished();
    }

    // Presses `txd` and returns exactly what reached the reader.
    QList<QByteArray> txd(const QString& button, int expected)
    {
        // Anything the change itself transmitted is drained and dropped before the press.
        settle();
        c<QPushButton>(button)->click();
        // The result of the wait is ignored: if too few commands arrive, the comparison in
        // runTable shows the shortfall.
        EventPump::waitUntil([&] { return sim.commandTexts().size() >= expected; }, 3000);
        // The extra wait lets any surplus commands arrive, so they make the comparison fail.
        QTest::qWait(150); // nothing more may follow
        return sim.commandTexts();
    }

    // change is applied to the fixture before the button is pressed; expected lists every command
    // text in order.
    struct Case {
        const char* name;
        std::function<void(SettingsAgainstSimulator&)> change;
        QStringList expected;
    };
    // Each row converts its expected strings to UTF-8 bytes and compares them with the whole log
    // after the press. The failure message names the button and the row.
    void runTable(const char* button, const std::vector<Case>& cases)
    {
        for (const Case& k : cases) {
            k.change(*this);
            QList<QByteArray> want;
            for (const QString& s : k.expected)
                want << s.toUtf8();
            EXPECT_EQ(txd(QString::fromLatin1(button), int(want.size())), want) << button << ": " << k.name;
        }
    }
};

// Both ends are inclusive and %1 takes i, so Range("IPFUNC%1=0,0,0,0,0", 2, 7) gives the six texts
// IPFUNC2 to IPFUNC7. If from is greater than to, the list is empty.
QStringList Range(const QString& pattern, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << pattern.arg(i);
    return out;
}

// Change for rows that press a button on the form as it stands.
void Nothing(SettingsAgainstSimulator&) {}

} // namespace

TEST_F(SettingsAgainstSimulator, OperationTxd)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    runTable("cmdTxdOperation",
             {
                 {"start",
                  Nothing,
                  {"BR=1", "LABELS=1", "DECODELIM=100", "SYNCMODE=0", "MIRROR=0", "TMN=10", "TEST=0", "stop"}},
                 {"changed",
                  [](SettingsAgainstSimulator& t) {
                      t.c<QComboBox>("cboReadError")->setCurrentIndex(2);
                      t.type("txtLabels", "3");
                      t.type("txtDecodeTimeout", "250");
                      t.type("txtRepetitionTime", "12000");
                      t.click("optSyncMode1");
                      t.click("optMirror3");
                      t.type("txtTestReads", "25");
                      t.click("optTestMode1");
                      t.type("txtReadInterval", "12");
                      t.click("optContinue1");
                  },
                  {"BR=2", "LABELS=3", "DECODELIM=250", "TOTALLIM=10000", "SYNCMODE=1", "MIRROR=3", "TMN=20", "TEST=1",
                   "contintvl=12", "continue"}},
             });
}

// No transmit button is pressed here: these clicks send their commands immediately. After settle()
// the log must hold exactly these nine texts in this order. optContinue is clicked twice, and both
// clicks show up, as "continue" and then "stop".
TEST_F(SettingsAgainstSimulator, OperationOptionsSendAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(open(2));
    settle();
    click("optSyncMode3");
    click("optTestMode1");
    click("optContinue1");
    click("optMirror1");
    click("optContinue0");
    const QList<QByteArray> want{"LABELS=1",    "DECODELIM=100", "SYNCMODE=3", "TMN=10", "TEST=1",
                                 "contintvl=1", "continue",      "MIRROR=1",   "stop"};
    // The count is asserted first, so the equality check does not run against a log that is still
    // being filled.
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= want.size(); }, 3000));
    EXPECT_EQ(sim.commandTexts(), want);
}

TEST_F(SettingsAgainstSimulator, CommunicationTxdFamily0)
{
    // Family 0 is the case where the row name says no BAUD and no FRAME are sent.
    ASSERT_NO_FATAL_FAILURE(open(0));
    runTable("cmdTxdCommunication",
             {
                 {"start: no BAUD, no FRAME", Nothing, {"RSCS=1", "HEAD=0", "SEPA=2", "TERM=3", "BCCTX=0", "LENTX=0"}},
             });
}

TEST_F(SettingsAgainstSimulator, CommunicationTxd)
{
    // Under family 1 the same button sends BAUD and FRAME ahead of the other six texts.
    ASSERT_NO_FATAL_FAILURE(open(1));
    runTable(
        "cmdTxdCommunication",
        {
            {"start", Nothing, {"BAUD=9600", "FRAME=4", "RSCS=1", "HEAD=0", "SEPA=2", "TERM=3", "BCCTX=0", "LENTX=0"}},
            {"changed",
             [](SettingsAgainstSimulator& t) {
                 t.c<QComboBox>("cboBaudRate")->setCurrentIndex(7);
                 t.c<QComboBox>("cboFrame")->setCurrentIndex(9);
                 t.click("optFlow0");
                 t.c<QComboBox>("cboHeader")->setCurrentIndex(2);
                 t.c<QComboBox>("cboSeparator")->setCurrentIndex(3);
                 t.c<QComboBox>("cboTerminator")->setCurrentIndex(4);
                 t.click("optBCC2");
                 t.click("optLength1");
             },
             {"BAUD=115200", "FRAME=9", "RSCS=0", "HEAD=2", "SEPA=3", "TERM=4", "BCCTX=2", "LENTX=1"}},
        });
}

TEST_F(SettingsAgainstSimulator, CameraTxdFamily1)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    QStringList swingStart;
    // Sixteen texts, an SWA/SWS pair for each index from 1 to 8.
    for (int i = 1; i <= 8; ++i)
        swingStart << QStringLiteral("SWA%1=200").arg(i) << QStringLiteral("SWS%1=2").arg(i);
    // Only the first pair is changed; pairs 2 to 8 keep their start values.
    QStringList swingChanged{"SWA1=10", "SWS1=7"};
    for (int i = 2; i <= 8; ++i)
        swingChanged << QStringLiteral("SWA%1=200").arg(i) << QStringLiteral("SWS%1=2").arg(i);
    runTable("cmdTxdCamera",
             {
                 {"start", Nothing, QStringList{"COMFROM=0", "LIGHT=1", "AGC=D", "AGC=200", "SHUTT=2"} + swingStart},
                 {"changed: SWING",
                  [](SettingsAgainstSimulator& t) {
                      t.click("optSync2");
                      t.c<QComboBox>("cboIllumination")->setCurrentIndex(5);
                      t.type("txtMaxImages", "16");
                      t.click("optAGC2");
                      t.type("txtSwingGain1", "10");
                      t.c<QComboBox>("cboSwingShutter1")->setCurrentIndex(7);
                  },
                  QStringList{"COMFROM=2", "LIGHT=5", "MAXIMG=16", "AGC=S"} + swingChanged},
             });
}

TEST_F(SettingsAgainstSimulator, CameraTxdFamilies0And2)
{
    ASSERT_NO_FATAL_FAILURE(open(0));
    runTable("cmdTxdCamera", {{"family 0 start", Nothing, {"AGC=D", "AGC=200"}}});
    // Under family 0, optAGC2 is disabled and fraIPSingle is hidden.
    EXPECT_FALSE(c<QRadioButton>("optAGC2")->isEnabled());
    EXPECT_TRUE(c<QGroupBox>("fraIPSingle")->isHidden());
    // The main window's activation carries the family over.
    state.settings.ModelFamily = 3;
    w->Activate();
    EXPECT_TRUE(c<QRadioButton>("optAGC2")->isEnabled());
    EXPECT_TRUE(c<QRadioButton>("optSyncMode3")->isEnabled());
    EXPECT_TRUE(c<QLineEdit>("txtMaxImages")->isHidden());
    EXPECT_FALSE(c<QGroupBox>("fraIPSingle")->isHidden());
    // Family 2 starts from gain 190 (AGC=190, SWA=190) instead of the 200 seen under family 1.
    state.settings.ModelFamily = 2;
    w->Activate();
    QStringList swing;
    for (int i = 1; i <= 8; ++i)
        swing << QStringLiteral("SWA%1=190").arg(i) << QStringLiteral("SWS%1=2").arg(i);
    runTable("cmdTxdCamera",
             {
                 {"family 2 start", Nothing, QStringList{"LIGHT=1", "AGC=D", "AGC=190", "SHUTT=2"} + swing},
                 {"family 2 enable, gain changed",
                  [](SettingsAgainstSimulator& t) {
                      t.click("optAGC1");
                      // The row expects the 999 typed here to go out as AGC=255.
                      t.type("txtGain", "999");
                      t.c<QComboBox>("cboShutter")->setCurrentIndex(9);
                      t.c<QComboBox>("cboIllumination")->setCurrentIndex(3);
                  },
                  QStringList{"LIGHT=3", "AGC=E", "AGC=255", "SHUTT=9"} + swing},
             });
}

TEST_F(SettingsAgainstSimulator, ImageProcessingTxd)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    // The single and swing buttons are checked one after the other on the same form, so the swing
    // start row also confirms that the single change did not leak into IPFUNC1 to IPFUNC8.
    runTable("cmdTxdIPSingle", {
                                   {"start", Nothing, {"IPFUNC0=0,0,0,0,0"}},
                                   {"changed",
                                    [](SettingsAgainstSimulator& t) {
                                        t.c<QComboBox>("cboFilter0_1")->setCurrentIndex(11);
                                        t.c<QComboBox>("cboFilter0_3")->setCurrentIndex(24);
                                        t.c<QComboBox>("cboFilter0_5")->setCurrentIndex(10);
                                    },
                                    {"IPFUNC0=20,0,71,0,10"}},
                               });
    runTable("cmdTxdIPSwing",
             {
                 {"start", Nothing, Range(QStringLiteral("IPFUNC%1=0,0,0,0,0"), 1, 8)},
                 {"changed",
                  [](SettingsAgainstSimulator& t) {
                      t.c<QComboBox>("cboFilter1_1")->setCurrentIndex(1);
                      // Only IPFUNC1 and IPFUNC8 are expected to change; Range fills in IPFUNC2 to
                      // IPFUNC7 unchanged.
                      t.c<QComboBox>("cboFilter8_5")->setCurrentIndex(20);
                  },
                  QStringList{"IPFUNC1=1,0,0,0,0"} + Range(QStringLiteral("IPFUNC%1=0,0,0,0,0"), 2, 7) +
                      QStringList{"IPFUNC8=0,0,0,0,41"}},
             });
}

TEST_F(SettingsAgainstSimulator, SymbologyPage1Txd)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    const QStringList start{"SET=AM0",       "DIGIT=A1,2047", "EDIT=A1,2047",  "C39SS=0",       "SET=CM0",
                            "DIGIT=C1,2047", "EDIT=C1,2047",  "SET=eM0",       "DIGIT=e1,2047", "EDIT=e1,2047",
                            "EAN128GSS=1",   "SET=FM0",       "DIGIT=F1,2047", "EDIT=F1,2047",  "CODACS=0",
                            "CODASS=0",      "SET=GM0",       "DIGIT=G1,2047", "EDIT=G1,2047",  "SET=IM0",
                            "DIGIT=I6,2047", "EDIT=I1,2047",  "SET=EM0",       "DIGIT=E1,2047", "EDIT=E1,2047",
                            "JE13SUM=0",     "JE8SUM=0",      "UASUM=0",       "UESUM=0",       "UPCANS=0",
                            "UPCENS=0",      "UPCTX=0",       "UPCE=0"};
    const QStringList changed{"SET=AM6",       "DIGIT=A4,40",  "EDIT=A1,2047",  "C39SS=1",       "SET=CM1",
                              "DIGIT=C1,2047", "EDIT=C1,2047", "SET=eM1",       "DIGIT=e1,2047", "EDIT=e1,2047",
                              "EAN128GSS=0",   "SET=FM2",      "DIGIT=F1,2047", "EDIT=F1,2047",  "CODACS=1",
                              "CODASS=0",      "SET=GM0",      "DIGIT=G1,2047", "EDIT=G1,2047",  "SET=IM3",
                              "DIGIT=I6,2047", "EDIT=I1,2047", "SET=EM1",       "DIGIT=E1,2047", "EDIT=E1,2047",
                              "JE13SUM=1",     "JE8SUM=0",     "UASUM=0",       "UESUM=0",       "UPCANS=0",
                              "UPCENS=1",      "UPCTX=1",      "UPCE=1"};
    runTable("cmdTxdBarcode1",
             {
                 {"start: Separate presses every frame", Nothing, start},
                 {"changed frames",
                  [](SettingsAgainstSimulator& t) {
                      // Clicks optEnable<name>0 for each of the six symbologies, building the
                      // names one by one.
                      for (const char* p : {"C39", "C128", "EAN128", "NW7", "ITF", "JAN"})
                          t.click(QStringLiteral("optEnable") + QLatin1String(p) + "0");
                      t.click("chkC39FullAscii");
                      t.click("chkC39CheckDigits");
                      t.click("chkC39TransmitCD");
                      t.click("chkC39TransmitStSp");
                      t.type("txtReadC390", "4");
                      t.type("txtReadC391", "40");
                      t.click("chkEAN128TransmitGS");
                      t.click("chkNW7CheckDigits");
                      t.click("chkNW7StSpCase");
                      t.click("chkITFCheckDigits");
                      t.click("chkITFTransmitCD");
                      t.click("chkJANStandardCD");
                      t.click("chkJANUpcENS");
                      t.click("optJANUpcDigits1");
                      t.click("chkJANUpcEConversion");
                  },
                  changed},
                 {"ALL Enable", [](SettingsAgainstSimulator& t) { t.click("optBarcode1"); }, {"SET=#M1"}},
                 {"ALL Disable", [](SettingsAgainstSimulator& t) { t.click("optBarcode2"); }, {"SET=#M0"}},
             });
}

TEST_F(SettingsAgainstSimulator, SymbologyPage2Txd)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    const QStringList start{
        "SET=LM0",      "DIGIT=L1,2047",     "EDIT=L1,2047",     "SET=UM0", "DIGIT=U1,2047", "EDIT=U1,2047",
        "SET=eM00-RSS", "DIGIT=e1,2047-RSS", "EDIT=e1,2047-RSS", "SET=dM0", "DIGIT=d1,2047", "EDIT=d1,2047",
        "SET=eM00-CC",  "DIGIT=e1,2047-CC",  "EDIT=e1,2047-CC",  "SET=QM0", "DIGIT=Q1,2047", "EDIT=Q1,2047",
        "SET=pM0",      "DIGIT=p1,2047",     "EDIT=p1,2047"};
    const QStringList changed{
        "SET=LM1",      "DIGIT=L1,2047",     "EDIT=L10,99",      "SET=UM1", "DIGIT=U1,2047", "EDIT=U1,2047",
        "SET=eM1D-RSS", "DIGIT=e1,2047-RSS", "EDIT=e1,2047-RSS", "SET=dM7", "DIGIT=d1,2047", "EDIT=d1,2047",
        "SET=eM13-CC",  "DIGIT=e1,2047-CC",  "EDIT=e1,2047-CC",  "SET=QM3", "DIGIT=Q1,2047", "EDIT=Q1,2047",
        "SET=pM1",      "DIGIT=p1,2047",     "EDIT=p1,2047"};
    runTable("cmdTxdBarcode2",
             {
                 {"start", Nothing, start},
                 {"changed",
                  [](SettingsAgainstSimulator& t) {
                      for (const char* p : {"PDF", "Maxi", "RSS", "DM", "CC", "QR", "Postal"})
                          t.click(QStringLiteral("optEnable") + QLatin1String(p) + "0");
                      t.type("txtEditPDF0", "10");
                      t.type("txtEditPDF1", "99");
                      t.click("chkMaxiMode3"); // turns white, sends nothing
                      t.click("chkRSSKind1");
                      t.click("optDMDarkLight2");
                      t.click("chkDMRectangle");
                      t.click("chkCCCode128");
                      t.click("optCCOutput1");
                      t.click("optQRDarkLight2");
                      // Four clicks on the same check box; the expected list for page 2 holds no
                      // postal-specific text beyond SET=pM1.
                      for (int i = 0; i < 4; ++i)
                          t.click("chkPostalKind");
                  },
                  changed},
                 {"ALL Enable", [](SettingsAgainstSimulator& t) { t.click("optBarcode4"); }, {"SET=#M1"}},
                 {"ALL Disable", [](SettingsAgainstSimulator& t) { t.click("optBarcode5"); }, {"SET=#M0"}},
             });
}

TEST_F(SettingsAgainstSimulator, OptionTxd)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    // Thirteen texts: OUTFORM=0, then N, C and S entries for each index from 1 to 4.
    QStringList start{"OUTFORM=0"};
    for (int j = 1; j <= 4; ++j)
        start << QStringLiteral("SET=$N%1-0").arg(j) << QStringLiteral("SET=$C%1-3F3F").arg(j)
              << QStringLiteral("SET=$S%1-?").arg(j);
    QStringList changed{"OUTFORM=2", "SET=$N1-10", "SET=$C1-3F3F", "SET=$S1-A"};
    changed << "SET=$N2-0"
            << "SET=$C2-0A41"
            << "SET=$S2-?";
    changed << "SET=$N3-0"
            << "SET=$C3-3F3F"
            << "SET=$S3-e";
    changed << "SET=$N4-0"
            << "SET=$C4-3F3F"
            << "SET=$S4-?";
    runTable("cmdTxdSort", {
                               {"start", Nothing, start},
                               {"changed",
                                [](SettingsAgainstSimulator& t) {
                                    t.click("optOrder2");
                                    // Set without emitting editingFinished, yet the row expects
                                    // SET=$N1-10, so this box is read when the button is pressed.
                                    t.c<QLineEdit>("txtLabelDigit1")->setText("10");
                                    t.c<QComboBox>("cboLabelSymbol1")->setCurrentIndex(1);
                                    t.type("txtLabelCode2_0", "a");
                                    t.type("txtLabelCode2_1", "41");
                                    t.c<QComboBox>("cboLabelSymbol3")->setCurrentIndex(10);
                                },
                                changed},
                               {"Reset",
                                [](SettingsAgainstSimulator& t) {
                                    // After the reset and with order 0 chosen again, the form must
                                    // send exactly the start list.
                                    t.c<QPushButton>("cmdReset")->click();
                                    t.click("optOrder0");
                                },
                                start},
                           });
}

TEST_F(SettingsAgainstSimulator, CommandBarAndToggle)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    // The form's title is built from the main window's title.
    EXPECT_EQ(form->windowTitle(), "Settings - " + w->windowTitle());
    settle();
    c<QToolButton>("cmdSetDefault")->click();
    c<QToolButton>("cmdGetConfig")->click();
    c<QToolButton>("cmdSetConfig")->click();
    // Four buttons are clicked, but the log must hold only SET=DFT and WSETS.
    c<QToolButton>("cmdWriteSettings")->click();
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= 2; }, 3000));
    QTest::qWait(150);
    EXPECT_EQ(sim.commandTexts(), (QList<QByteArray>{"SET=DFT", "WSETS"}));

    // Load goes through the dispatcher to the configuration file load: the file's lines reach
    // the reader, the key itself never does.
    QTemporaryDir dir;
    const QString config = dir.filePath("reader.s");
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One line ends in CR and the other in CR LF, and each arrives at the reader as its own
    // command.
    f.write("SET=AM1\rLOADED=2\r\n");
    f.close();
    QString title;
    int filter = -1;
    // Replaces the file dialog: it records the title and filter index it was asked with and
    // returns the prepared file.
    w->fileSendHost().askFile = [&](const QString& t, const QStringList&, int index) {
        title = t;
        filter = index;
        return config;
    };
    // Cleared right before the load, so the log holds only the file's lines.
    sim.clearLog();
    c<QToolButton>("cmdLoadConfig")->click();
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= 2; }, 3000));
    QTest::qWait(150);
    EXPECT_EQ(sim.commandTexts(), (QList<QByteArray>{"SET=AM1", "LOADED=2"}));
    EXPECT_EQ(title, "Send Imager Config");
    EXPECT_EQ(filter, 3);
    EXPECT_TRUE(c<QToolBar>("tlbCmd")->isEnabled());
    // The toggle checks below run only after the load's transfer has finished.
    ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running(); }, 3000));

    // "$$SetupImager$$" toggles the window, from the dispatcher and from the toolbar button.
    w->ClickCommandMenu("$$SetupImager$$");
    EXPECT_FALSE(form->isVisible());
    // Searches toolbar 1 for the button bound to the setup key; if several match, the last one
    // wins.
    const auto& buttons = w->commandToolbars().model().buttons(1);
    int setup = -1;
    for (int b = 0; b < int(buttons.size()); ++b)
        if (buttons[b].clickKey() == "$$SetupImager$$")
            setup = b;
    ASSERT_GE(setup, 0);
    // A second toggle, this time from the toolbar, shows the hidden form again.
    w->commandToolbars().clickButton(1, setup);
    EXPECT_TRUE(form->isVisible());
    c<QToolButton>("cmdClose")->click();
    EXPECT_FALSE(form->isVisible());
}
