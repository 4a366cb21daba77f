/*
 * Builds frmSetting on a ProgramSettings and a recording host, finds its controls by name, and
 * checks what users see and what gets sent. The checks cover captions, tags and colours, box
 * limits on leaving, and the command strings that options and send buttons pass to the host. They
 * also cover the items each model family gets, window placement and page sizes. The form reads the
 * settings when built and again on Activate. It reports commands through the host's
 * ClickCommandMenu and function keys through FunctionKey, which the host here only records. Each
 * test builds its own form, through make or directly.
 */
#include "children.h"

#include "app/programsettings.h"
#include "settingseditor/frmsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// Records every command key and function key the form passes on instead of acting on them; the
// title returned here ends up in the window caption.
struct RecordingHost : SettingFormHost {
    QStringList sent;
    QList<int> keys;
    void ClickCommandMenu(const QString& key) override { sent << key; }
    void FunctionKey(int key, Qt::KeyboardModifiers) override { keys << key; }
    QString applicationTitle() const override { return QStringLiteral("Veltrim"); }
};

struct SettingsWindow : ::testing::Test {
    ProgramSettings settings;
    RecordingHost host;
    std::unique_ptr<frmSetting> form;

    // Sets the family and interface kind and resets JapaneseSystem to 0 before building, replacing
    // any earlier form; tests that need another JapaneseSystem build the form themselves.
    void make(int family = 0, int kind = 0)
    {
        settings.ModelFamily = family;
        settings.InterfaceKind = kind;
        settings.JapaneseSystem = 0;
        form = std::make_unique<frmSetting>(settings, host);
    }
    // Finds the form's child of type T with the given name.
    template <class T>
    T* c(const char* name)
    {
        return Child<T>(*form, name);
    }
    // Returns only what this one click sent.
    QStringList press(const char* button)
    {
        host.sent.clear();
        c<QPushButton>(button)->click();
        return host.sent;
    }
    // setText does not emit editingFinished, so it is emitted by hand to run the check the form
    // does when a box is left.
    void leave(const char* box, const QString& text)
    {
        auto* e = c<QLineEdit>(box);
        e->setText(text);
        emit e->editingFinished();
    }
};

} // namespace

TEST_F(SettingsWindow, CaptionTabsAndCommandBar)
{
    make();
    // The host's title follows "Settings - " in the caption.
    EXPECT_EQ(form->windowTitle(), "Settings - Veltrim");
    auto* tabs = c<QTabWidget>("tabSetting");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(0), "&System");
    EXPECT_EQ(tabs->tabText(4), "&Option");
    // The View menu picks the tab.
    Child<QAction>(*form, "mnuImage")->trigger();
    EXPECT_EQ(tabs->currentIndex(), 3);

    // Command bar: reader keys and the configuration keys go to the dispatcher; Get/Set do nothing.
    const struct {
        const char* button;
        QStringList sent;
    } bar[] = {
        {"cmdSetDefault", {"SET=DFT"}},
        {"cmdGetConfig", {}},
        {"cmdSetConfig", {}},
        {"cmdSaveConfig", {"$$SaveConfig$$"}},
        {"cmdLoadConfig", {"$$LoadConfig$$"}},
        {"cmdWriteSettings", {"WSETS"}},
    };
    for (const auto& b : bar) {
        host.sent.clear();
        c<QToolButton>(b.button)->click();
        EXPECT_EQ(host.sent, b.sent) << b.button;
        // No press leaves the command tool bar disabled.
        EXPECT_TRUE(c<QToolBar>("tlbCmd")->isEnabled());
    }
    EXPECT_EQ(c<QToolButton>("cmdSetDefault")->toolTip(), "default settings");
    EXPECT_EQ(c<QToolButton>("cmdWriteSettings")->toolTip(), "save settings");
    form->show();
    // cmdClose hides the shown form.
    c<QToolButton>("cmdClose")->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SettingsWindow, StartStateTagsAndColours)
{
    make(1);
    // The tag property holds a frame's current value: 1 for flow and 68 for AGC, which is later
    // compared with QString::number('S') after optAGC2. Frames with no such value keep an empty
    // tag.
    EXPECT_EQ(c<QGroupBox>("fraFlow")->property("tag").toString(), "1");
    EXPECT_EQ(c<QGroupBox>("fraAGC")->property("tag").toString(), "68");
    for (const char* f : {"fraLength", "fraBCC", "fraMirror", "fraSync", "fraBarcode1", "fraBarcode2"})
        EXPECT_TRUE(c<QGroupBox>(f)->property("tag").toString().isEmpty()) << f;
    // Every symbology frame but Postal starts disabled and light red, its boxes greyed out.
    EXPECT_TRUE(c<QRadioButton>("optEnableC391")->isChecked());
    // A disabled frame is painted lightRed and its boxes are greyed out.
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraC39")), frmSetting::lightRed());
    EXPECT_FALSE(c<QLineEdit>("txtReadC390")->isEnabled());
    EXPECT_FALSE(c<QRadioButton>("optEnablePostal0")->isChecked());
    EXPECT_FALSE(c<QRadioButton>("optEnablePostal1")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("chkPostalKind")->isEnabled());
    EXPECT_EQ(c<QCheckBox>("chkPostalKind")->text(), "Japan Post");
    // txtReadITF0 starts at 6.
    EXPECT_EQ(c<QLineEdit>("txtReadITF0")->text(), "6");
    // YES/NO boxes.
    EXPECT_EQ(c<QCheckBox>("chkC39TransmitCD")->text(), "YES");
    EXPECT_EQ(frmSetting::colorOf(c<QCheckBox>("chkC39TransmitCD")), frmSetting::yellow());
    EXPECT_EQ(c<QCheckBox>("chkC39CheckDigits")->text(), "NO");
    // Some YES/NO boxes carry their own words instead, such as Trans. and UPC-A.
    EXPECT_EQ(c<QCheckBox>("chkJANStandardCD")->text(), "Trans.");
    EXPECT_EQ(c<QCheckBox>("chkJANUpcEConversion")->text(), "UPC-A");
    // Enabling a frame paints it light cyan and frees its controls.
    c<QRadioButton>("optEnableC390")->click();
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraC39")), frmSetting::lightCyan());
    // The frame's option buttons take its colour as well.
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optEnableC391")), frmSetting::lightCyan());
    EXPECT_TRUE(c<QLineEdit>("txtReadC390")->isEnabled());
    EXPECT_TRUE(c<QCheckBox>("chkC39FullAscii")->isEnabled());
}

TEST_F(SettingsWindow, BoxChecksOnLeaving)
{
    make();
    // Values beyond a box's limits are pulled back on leaving: 5000 to 2047, 0 to 1, 1200 to 999,
    // 20000 to 10000, 10001 to 10000 and 300 to 255. Test reads go to multiples of ten with halves
    // to the even ten: 25 gives 20, 35 gives 40, 7 gives 10 and 9999 gives 9990.
    const struct {
        const char* box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"txtReadC390", "5000", "2047"},
        {"txtEditPDF1", "0", "1"},
        {"txtTestReads", "25", "20"},
        {"txtTestReads", "35", "40"},
        {"txtTestReads", "7", "10"},
        {"txtTestReads", "9999", "9990"},
        {"txtReadInterval", "1200", "999"},
        {"txtDecodeTimeout", "20000", "10000"},
        {"txtRepetitionTime", "10001", "10000"},
        {"txtGain", "300", "255"},
    };
    for (const auto& k : cases) {
        leave(k.box, k.typed);
        EXPECT_EQ(c<QLineEdit>(k.box)->text(), k.shown) << k.box << " " << k.typed;
    }
    // The interval unit follows the value: 12 shows m sec, 9 shows sec.
    leave("txtReadInterval", "12");
    EXPECT_EQ(c<QLabel>("lblIntervalUnit")->text(), "m sec");
    leave("txtReadInterval", "9");
    EXPECT_EQ(c<QLabel>("lblIntervalUnit")->text(), "sec");

    // Letters cannot be typed into a digit box; the number of reads holds four digits at most.
    auto* read = c<QLineEdit>("txtReadC391");
    read->setEnabled(true);
    read->clear();
    QTest::keyClicks(read, "1a2b");
    EXPECT_EQ(read->text(), "12");
    // Only digits reach the reader from any number box, whatever is pasted.
    for (const char* name : {"txtReadInterval", "txtDecodeTimeout", "txtRepetitionTime", "txtLabels", "txtOptLabels",
                             "txtMaxImages", "txtGain", "txtSwingGain1", "txtLabelDigit1"}) {
        auto* e = c<QLineEdit>(name);
        e->clear();
        // The \r is filtered out like the letter, so typing goes on in the same box and ends as
        // 12.
        QTest::keyClicks(e, "1x\r2");
        EXPECT_EQ(e->text(), "12") << name;
    }
    // An empty digit box becomes 0 on leaving.
    leave("txtLabelDigit3", "");
    EXPECT_EQ(c<QLineEdit>("txtLabelDigit3")->text(), "0");

    auto* reads = c<QLineEdit>("txtTestReads");
    reads->clear();
    // txtTestReads stops at four characters however many are typed.
    QTest::keyClicks(reads, "123456789012345678901234567890");
    EXPECT_EQ(reads->text(), "1234");

    // The two Label number boxes follow each other and light the first n label frames.
    leave("txtLabels", "7");
    // 7 is capped at 4 and copied into the other box.
    EXPECT_EQ(c<QLineEdit>("txtLabels")->text(), "4");
    EXPECT_EQ(c<QLineEdit>("txtOptLabels")->text(), "4");
    // With two labels fraLabel2 is lit light yellow, and fraLabel3 goes back to the normal colour.
    leave("txtOptLabels", "2");
    EXPECT_EQ(c<QLineEdit>("txtLabels")->text(), "2");
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraLabel2")), frmSetting::lightYellow());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraLabel3")), frmSetting::normalColor());
}

TEST_F(SettingsWindow, CharacterCodeBoxesAndReset)
{
    make();
    auto* code = c<QLineEdit>("txtLabelCode1_0");
    code->clear();
    // A character-code box takes hexadecimal digits only, upper-cased: f is kept as F and g is
    // refused.
    QTest::keyClicks(code, "fg");
    EXPECT_EQ(code->text(), "F");
    code->setText("A");
    emit code->editingFinished();
    // Leaving the box pads a single digit to two.
    EXPECT_EQ(code->text(), "0A");
    c<QLineEdit>("txtLabelCode1_1")->setText("41");
    emit c<QLineEdit>("txtLabelCode1_1")->editingFinished();
    // The preview shows the characters of the two codes: 0A and 41 give the character 0x0A, then
    // A.
    EXPECT_EQ(c<QLineEdit>("txtLabelPreview1")->text(), QString(QChar(0x0A)) + "A");

    c<QLineEdit>("txtLabelDigit2")->setText("12");
    c<QComboBox>("cboLabelSymbol3")->setCurrentIndex(4);
    c<QPushButton>("cmdReset")->click();
    EXPECT_EQ(code->text(), "3F");
    EXPECT_EQ(c<QLineEdit>("txtLabelPreview1")->text(), "??");
    EXPECT_EQ(c<QLineEdit>("txtLabelDigit2")->text(), "0");
    EXPECT_EQ(c<QComboBox>("cboLabelSymbol3")->currentIndex(), 0);

    // The order option paints what it uses.
    c<QRadioButton>("optOrder1")->click();
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optOrder1")), frmSetting::lightCyan());
    // optOrder1 uses the digit boxes, which turn light cyan, and leaves the symbol lists light
    // grey.
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optOrder0")), frmSetting::lightGrey());
    EXPECT_EQ(frmSetting::colorOf(c<QLineEdit>("txtLabelDigit1")), frmSetting::lightCyan());
    EXPECT_EQ(frmSetting::colorOf(c<QComboBox>("cboLabelSymbol1")), frmSetting::lightGrey());
}

TEST_F(SettingsWindow, ImmediateSendOptions)
{
    make(2);
    // Each option sends at once. Sync mode 1 first sends LABELS, DECODELIM and TOTALLIM, while
    // mode 3 leaves out TOTALLIM. Test mode 1 sends TMN=10 before TEST=1, and the BCC and length
    // options send nothing, only repainting.
    const struct {
        const char* option;
        QStringList sent;
    } cases[] = {
        {"optSyncMode1", {"LABELS=1", "DECODELIM=100", "TOTALLIM=5000", "SYNCMODE=1"}},
        {"optSyncMode3", {"LABELS=1", "DECODELIM=100", "SYNCMODE=3"}},
        {"optTestMode1", {"TMN=10", "TEST=1"}},
        {"optTestMode0", {"TEST=0"}},
        {"optContinue1", {"contintvl=1", "continue"}},
        {"optContinue0", {"stop"}},
        {"optMirror2", {"MIRROR=2"}},
        {"optFlow0", {"RSCS=0"}},
        {"optAGC1", {"AGC=E"}},
        {"optAGC2", {"AGC=S"}},
        {"optBCC3", {}},
        {"optLength2", {}},
    };
    for (const auto& k : cases) {
        host.sent.clear();
        c<QRadioButton>(k.option)->click();
        EXPECT_EQ(host.sent, k.sent) << k.option;
    }
    // The clicks also update the frames' tags and colours: fraFlow is light red after optFlow0.
    EXPECT_EQ(c<QGroupBox>("fraMirror")->property("tag").toString(), "2");
    EXPECT_EQ(c<QGroupBox>("fraAGC")->property("tag").toString(), QString::number('S'));
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraFlow")), frmSetting::lightRed());
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optLength2")), frmSetting::lightCyan());
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optLength0")), frmSetting::lightRed());
    // SWING: the multi-step rows replace the single step, and tab Image shows the SWING slots in use.
    EXPECT_FALSE(c<QGroupBox>("fraSwing")->isHidden());
    EXPECT_TRUE(c<QGroupBox>("fraSingleStep")->isHidden());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraAGC")), frmSetting::lightYellow());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraIPSwing")), frmSetting::lightCyan());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraSlot0")), frmSetting::lightRed());
    // optAGC0 hides the SWING rows again.
    c<QRadioButton>("optAGC0")->click();
    EXPECT_TRUE(c<QGroupBox>("fraSwing")->isHidden());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraSlot3")), frmSetting::lightRed());
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraIPSingle")), frmSetting::lightCyan());

    host.sent.clear();
    // cmdSyncOn sends the single command g.
    c<QPushButton>("cmdSyncOn")->click();
    EXPECT_EQ(host.sent, QStringList{"g"});
}

TEST_F(SettingsWindow, SymbologyFramesFromTheSpecEdgeCases)
{
    make();
    // ALL Enable on page 1 sends only SET=#M1.
    c<QRadioButton>("optBarcode1")->click();
    EXPECT_EQ(press("cmdTxdBarcode1"), QStringList{"SET=#M1"});
    // optBarcode5 sends SET=#M0 and paints the page's barcode frame light red.
    c<QRadioButton>("optBarcode5")->click();
    EXPECT_EQ(press("cmdTxdBarcode2"), QStringList{"SET=#M0"});
    EXPECT_EQ(frmSetting::colorOf(c<QGroupBox>("fraBarcode2")), frmSetting::lightRed());

    // Postal: enabled, four clicks from "Japan Post" give POSTNET; the box stays clear.
    c<QRadioButton>("optEnablePostal0")->click();
    auto* kind = c<QCheckBox>("chkPostalKind");
    for (int i = 0; i < 4; ++i)
        kind->click();
    EXPECT_EQ(kind->text(), "POSTNET");
    // Clicking cycles the text but leaves the box unchecked.
    EXPECT_FALSE(kind->isChecked());
    EXPECT_EQ(press("cmdTxdPostal").value(0), "SET=pM1");

    // DataMatrix option 2 + Rectangle.
    c<QRadioButton>("optEnableDM0")->click();
    c<QRadioButton>("optDMDarkLight2")->click();
    c<QCheckBox>("chkDMRectangle")->click();
    EXPECT_EQ(press("cmdTxdDM").value(0), "SET=dM7");
    // The chosen DataMatrix option is painted yellow.
    EXPECT_EQ(frmSetting::colorOf(c<QRadioButton>("optDMDarkLight2")), frmSetting::yellow());

    // Code39 FULL ASCII + Check Digits + Transmit CD.
    c<QRadioButton>("optEnableC390")->click();
    c<QCheckBox>("chkC39FullAscii")->click();
    c<QCheckBox>("chkC39CheckDigits")->click();
    // Code39 enabled with both boxes ticked gives SET=AM5, followed by the DIGIT, EDIT and C39SS
    // commands shown.
    EXPECT_EQ(press("cmdTxdC39"), (QStringList{"SET=AM5", "DIGIT=A1,2047", "EDIT=A1,2047", "C39SS=0"}));

    // RSS all kinds; disabled.
    EXPECT_EQ(press("cmdTxdRSS").value(0), "SET=eM00-RSS");
    c<QRadioButton>("optEnableRSS0")->click();
    EXPECT_EQ(press("cmdTxdRSS").value(0), "SET=eM1F-RSS");

    // "Separate" presses the page's frames in order: three commands each, plus their extras.
    c<QRadioButton>("optBarcode0")->click();
    const QStringList all = press("cmdTxdBarcode1");
    QStringList sets;
    for (const QString& s : all)
        if (s.startsWith("SET="))
            sets << s;
    EXPECT_EQ(sets, (QStringList{"SET=AM5", "SET=CM0", "SET=eM0", "SET=FM0", "SET=GM0", "SET=IM0", "SET=EM0"}));
    // Seven frames send three commands each, plus 1 + 1 + 2 + 8 extra commands: 33 in all.
    EXPECT_EQ(all.size(), 7 * 3 + 1 + 1 + 2 + 8);
}

TEST_F(SettingsWindow, SymheadAndSymfootAreMirroredAcrossPages)
{
    make();
    // Boxes 0 and 2 mirror each other, as do 1 and 3, their text included.
    c<QCheckBox>("chkSymHeadFoot0")->click();
    EXPECT_TRUE(c<QCheckBox>("chkSymHeadFoot2")->isChecked());
    EXPECT_EQ(c<QCheckBox>("chkSymHeadFoot2")->text(), "YES");
    c<QCheckBox>("chkSymHeadFoot3")->click();
    EXPECT_TRUE(c<QCheckBox>("chkSymHeadFoot1")->isChecked());
    c<QCheckBox>("chkSymHeadFoot2")->click();
    EXPECT_FALSE(c<QCheckBox>("chkSymHeadFoot0")->isChecked());
    EXPECT_EQ(c<QCheckBox>("chkSymHeadFoot0")->text(), "NO");
    host.sent.clear();
    // Clicking a mirrored box sends nothing.
    c<QCheckBox>("chkSymHeadFoot1")->click();
    EXPECT_TRUE(host.sent.isEmpty());
}

TEST_F(SettingsWindow, ModelFamilyTable)
{
    // For each family the row gives: which SWING and sync options are enabled; which image frames
    // and max-images items show; the shutter and illumination list sizes; the starting gain; and
    // whether lighting can be chosen.
    const struct Row {
        int family;
        bool swing, sync3, single, swingIp, maxImages, syncOptions;
        int shutters;
        const char* gain;
        int lights;
        bool lightsEnabled;
    } rows[] = {
        {0, false, false, false, false, false, false, 0, "200", 0, false},
        {1, true, false, true, true, true, true, 8, "200", 7, true},
        {2, true, true, false, false, false, false, 10, "190", 4, true},
        {3, true, true, true, true, false, false, 10, "190", 4, true},
    };
    for (const Row& r : rows) {
        make(r.family);
        EXPECT_EQ(c<QRadioButton>("optAGC2")->isEnabled(), r.swing) << r.family;
        EXPECT_EQ(c<QRadioButton>("optSyncMode3")->isEnabled(), r.sync3) << r.family;
        EXPECT_EQ(!c<QGroupBox>("fraIPSingle")->isHidden(), r.single) << r.family;
        EXPECT_EQ(!c<QGroupBox>("fraIPSwing")->isHidden(), r.swingIp) << r.family;
        EXPECT_EQ(!c<QLineEdit>("txtMaxImages")->isHidden(), r.maxImages) << r.family;
        EXPECT_EQ(!c<QLabel>("lblMaxImages")->isHidden(), r.maxImages) << r.family;
        EXPECT_EQ(!c<QRadioButton>("optSync0")->isHidden(), r.syncOptions) << r.family;
        EXPECT_EQ(c<QComboBox>("cboShutter")->count(), r.shutters) << r.family;
        EXPECT_EQ(c<QComboBox>("cboSwingShutter8")->count(), r.shutters) << r.family;
        EXPECT_EQ(c<QLineEdit>("txtGain")->text(), r.gain) << r.family;
        EXPECT_EQ(c<QLineEdit>("txtSwingGain3")->text(), r.gain) << r.family;
        EXPECT_EQ(c<QComboBox>("cboIllumination")->count(), r.lights) << r.family;
        EXPECT_EQ(c<QComboBox>("cboIllumination")->isEnabled(), r.lightsEnabled) << r.family;
        // Non-empty lists start at shutter index 2 and illumination index 1.
        if (r.shutters) {
            EXPECT_EQ(c<QComboBox>("cboShutter")->currentIndex(), 2);
        }
        if (r.lights) {
            EXPECT_EQ(c<QComboBox>("cboIllumination")->currentIndex(), 1);
        }
    }

    // Family 4 leaves the camera items as the last family built them, and the single
    // image-processing frame as it was.
    make(3);
    // A hand-typed gain shows whether family 4 rebuilds the items: it stays.
    c<QLineEdit>("txtGain")->setText("77");
    settings.ModelFamily = 4;
    // After Activate and ApplyModelFamily with family 4, the shutter list keeps family 3's ten
    // items, the SWING image frame is hidden and optAGC2 is disabled.
    form->Activate();
    form->ApplyModelFamily();
    EXPECT_EQ(c<QLineEdit>("txtGain")->text(), "77");
    EXPECT_EQ(c<QComboBox>("cboShutter")->count(), 10);
    EXPECT_FALSE(c<QGroupBox>("fraIPSingle")->isHidden());
    EXPECT_TRUE(c<QGroupBox>("fraIPSwing")->isHidden());
    EXPECT_FALSE(c<QRadioButton>("optAGC2")->isEnabled());
    // A change of family rebuilds the items on the next activation.
    settings.ModelFamily = 1;
    form->Activate();
    EXPECT_EQ(c<QComboBox>("cboShutter")->count(), 8);
    // Back on family 1 there are 8 shutters and the gain is 200 again.
    EXPECT_EQ(c<QLineEdit>("txtGain")->text(), "200");
}

TEST_F(SettingsWindow, TxdWhileTheWindowIsHiddenSendsTheSameAndFreesItsFrame)
{
    // "Visible" is the control's own state: a hidden window still sends the Sync source and
    // the lists of its family.
    make(1);
    ASSERT_FALSE(form->isVisible());
    // cmdTxdCamera sends five camera commands first and then 16 more, 21 in all, and fraCamera is
    // enabled again after sending.
    const QStringList sent = press("cmdTxdCamera");
    EXPECT_EQ(sent.mid(0, 5), (QStringList{"COMFROM=0", "LIGHT=1", "AGC=D", "AGC=200", "SHUTT=2"}));
    EXPECT_EQ(sent.size(), 5 + 16);
    EXPECT_TRUE(c<QGroupBox>("fraCamera")->isEnabled());
    // The operation frame sends eight commands.
    EXPECT_EQ(press("cmdTxdOperation").size(), 8);
    EXPECT_TRUE(c<QGroupBox>("fraOperation")->isEnabled());
    // Postal at start: neither option, digit boxes usable, kind button not.
    EXPECT_TRUE(c<QLineEdit>("txtReadPostal0")->isEnabled());
    // With no Postal option chosen, SET=pM0 is sent.
    EXPECT_EQ(press("cmdTxdPostal").value(0), "SET=pM0");
}

TEST_F(SettingsWindow, FunctionKeysGoToTheMainWindow)
{
    make();
    // F9 in a line edit and F2 on a button both reach the host's FunctionKey, in that order.
    QTest::keyClick(c<QLineEdit>("txtLabels"), Qt::Key_F9);
    QTest::keyClick(c<QPushButton>("cmdTxdOperation"), Qt::Key_F2);
    EXPECT_EQ(host.keys, (QList<int>{Qt::Key_F9, Qt::Key_F2}));
}

TEST_F(SettingsWindow, JapaneseFilterSteps)
{
    // Built directly because make would reset JapaneseSystem to 0; this system gives the filter
    // list 25 items, with the first one selected.
    settings.JapaneseSystem = 1;
    form = std::make_unique<frmSetting>(settings, host);
    auto* list = c<QComboBox>("cboFilter0_1");
    ASSERT_EQ(list->count(), 25);
    EXPECT_EQ(list->itemText(11), QString::fromUtf8("20:白黒反転"));
    EXPECT_EQ(list->currentIndex(), 0);
}

// Pictures of the five tabs for the documentation. Runs only when asked for, with a folder:
//   VELTRIM_SCREENSHOT_DIR=docs/images build/tests/test_settingseditor --gtest_filter=*Screenshots*
TEST_F(SettingsWindow, Screenshots)
{
    // Skipped unless a folder is given; the pictures show family 1 with interface kind 3.
    const QString folder = qEnvironmentVariable("VELTRIM_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VELTRIM_SCREENSHOT_DIR not set";
    make(1, 3);
    form->resize(1180, 760);
    form->show();
    auto* tabs = c<QTabWidget>("tabSetting");
    const char* files[] = {"settings-system.png", "settings-symbology1.png", "settings-symbology2.png",
                           "settings-image.png", "settings-option.png"};
    // Two frames are enabled so the pictures show the enabled colours as well.
    c<QRadioButton>("optEnableC390")->click();
    c<QRadioButton>("optEnableQR0")->click();
    for (int i = 0; i < 5; ++i) {
        tabs->setCurrentIndex(i);
        // processEvents lets the new tab lay out and paint before grab takes the picture.
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(QDir(folder).filePath(QLatin1String(files[i])))) << files[i];
    }
}

TEST_F(SettingsWindow, OpensOnTheScreenByTheSameRuleEveryTime)
{
    make(1);
    const QRect screen = form->screen()->availableGeometry();
    // The form's frame must start inside the screen's available area and end inside it, unless the
    // frame is larger and sits at that edge.
    auto onScreen = [&](const QRect& r) {
        // A window larger than the screen at least starts at its top-left corner.
        return r.left() >= screen.left() && r.top() >= screen.top() &&
               (r.right() <= screen.right() || r.left() == screen.left()) &&
               (r.bottom() <= screen.bottom() || r.top() == screen.top());
    };
    // The main window across the whole screen, then hanging off its right and its left edge.
    const QRect mains[] = {
        QRect(screen.left(), screen.top(), screen.width(), screen.height() / 2),
        QRect(screen.right() - 100, screen.top() + 20, screen.width(), 300),
        QRect(screen.left() - screen.width() + 100, screen.top() + 20, screen.width(), 300),
    };
    for (const QRect& main : mains) {
        SCOPED_TRACE(testing::Message() << "main window at " << main.x() << "," << main.y());
        // A fresh form each time, so its first opening can be compared with a later one.
        form = std::make_unique<frmSetting>(settings, host);
        // The first call shows the form placed for the given main-window rectangle, the next hides
        // it, and the third shows it again.
        form->Toggle(main, 32);
        ASSERT_TRUE(form->isVisible());
        const QRect first = form->frameGeometry();
        EXPECT_TRUE(onScreen(first)) << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();
        form->Toggle(main, 32);
        EXPECT_FALSE(form->isVisible());
        form->Toggle(main, 32);
        EXPECT_EQ(form->frameGeometry(), first) << "the first opening is placed as every later one";
    }
}

TEST_F(SettingsWindow, TheSymbologyPageShowsItsBarcodeFrameAtTheDefaultSize)
{
    make(1);
    form->show();
    auto* tabs = c<QTabWidget>("tabSetting");
    // Pages 1 and 2 are the two symbology pages, each inside a scroll area.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(page));
        ASSERT_NE(scroll, nullptr);
        const QSize content = scroll->widget()->sizeHint();
        const QSize room = form->screen()->availableGeometry().size();
        // The window is never narrower than its widest page; only a screen too low for the
        // page leaves it scrolling.
        if (content.height() + 100 > room.height() || content.width() + 20 > std::max(room.width(), form->width()))
            GTEST_SKIP() << "this screen is too small for the page: it scrolls";
        auto* frame = c<QGroupBox>(page == 1 ? "fraBarcode1" : "fraBarcode2");
        // The frame's rectangle in viewport coordinates must lie wholly inside the viewport, so
        // the frame shows without scrolling.
        const QRect shown(frame->mapTo(scroll->viewport(), QPoint(0, 0)), frame->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in "
            << scroll->viewport()->width() << "x" << scroll->viewport()->height();
    }
}

TEST_F(SettingsWindow, AFamilyWithoutImageSettingsSaysSoOnTheImagePage)
{
    // Families 0 and 2 have neither image-processing frame and show the label; the others hide it,
    // and its text is the same for all.
    for (int family : {0, 1, 2, 3}) {
        SCOPED_TRACE(family);
        make(family);
        auto* line = c<QLabel>("lblNoImageSettings");
        const bool none = c<QGroupBox>("fraIPSingle")->isHidden() && c<QGroupBox>("fraIPSwing")->isHidden();
        EXPECT_EQ(family == 0 || family == 2, none) << "the families that have neither frame";
        EXPECT_EQ(!line->isHidden(), none);
        EXPECT_EQ(line->text(), "This model has no image settings.");
    }
}
