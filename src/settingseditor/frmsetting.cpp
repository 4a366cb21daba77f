/*
 * Builds the reader settings window: five tabs of controls whose values become reader commands.
 * Each Txd button reads its frame's controls into a plain value (operation, communication, camera,
 * symbology, imageSlot or sort) and passes it to the matching command builder. sendAll then hands
 * each resulting command to the host's ClickCommandMenu while the frame is disabled. Radio choices
 * that must be remembered are kept as a "tag" property on their frame and read back through TagOf,
 * and colours set through Paint show state. The model family decides which camera items and frames
 * exist; closing only hides the window, and F1–F12 go to the host.
 */
#include "settingseditor/frmsetting.h"

#include "app/linkkind.h"

#include "app/codepage.h"
#include "app/programsettings.h"
#include "settingseditor/settingrules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using SymbologyCommands::Symbology;

namespace {

// Dynamic property names: kTag holds a frame's last clicked option as decimal text, and kKey holds
// a command-bar button's command key.
const char* const kTag = "tag";
const char* const kKey = "key";

// Character-code boxes take hexadecimal digits; lower-case letters are entered as capitals.
class HexDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the input in place, so the box shows capitals as they are typed. An empty box is
    // Acceptable, and any other character rejects the edit.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        for (QChar c : input)
            if (!c.isDigit() && (c < QLatin1Char('A') || c > QLatin1Char('F')))
                return Invalid;
        return Acceptable;
    }
};

// The object-name infix for a symbology's widgets: Code39 gives "fraC39", "optEnableC390",
// "txtReadC391" and "chkC39CheckDigits". An unlisted value gives an empty infix.
QString Prefix(Symbology s)
{
    switch (s) {
    case Symbology::Code39: return QStringLiteral("C39");
    case Symbology::Code128: return QStringLiteral("C128");
    case Symbology::EAN128: return QStringLiteral("EAN128");
    case Symbology::Codabar: return QStringLiteral("NW7");
    case Symbology::Code93: return QStringLiteral("C93");
    case Symbology::ITF: return QStringLiteral("ITF");
    case Symbology::JanEanUpc: return QStringLiteral("JAN");
    case Symbology::PDF417: return QStringLiteral("PDF");
    case Symbology::MaxiCode: return QStringLiteral("Maxi");
    case Symbology::RSS: return QStringLiteral("RSS");
    case Symbology::DataMatrix: return QStringLiteral("DM");
    case Symbology::Composite: return QStringLiteral("CC");
    case Symbology::QRCode: return QStringLiteral("QR");
    case Symbology::Postal: return QStringLiteral("Postal");
    }
    return {};
}

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// autoFillBackground makes the widget paint its background from the palette. Window is also the
// role colorOf reads back, so colorOf reports the colour set here; Button is set as well for
// widgets that draw from that role.
void Paint(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    // A text box shows its colour in its writing area.
    if (qobject_cast<QLineEdit*>(w))
        p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The leading number of the kTag text, as SettingRules::LeadingNumber reads it.
int TagOf(const QWidget* w) { return int(SettingRules::LeadingNumber(w->property(kTag).toString())); }

// The pictures of the graphical options: a small framed label, told apart by index.
QIcon Glyph(const QString& text)
{
    // 46 by 20, the size every caller passes to setIconSize, so the picture is shown unscaled.
    QPixmap pm(46, 20);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::darkBlue);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return QIcon(pm);
}

// Every number box takes digits only: whatever else reached the reader inside a command
// would be misread or, pasted with a line break, split into a command of its own.
QLineEdit* DigitBox(const QString& name, const QString& text, QWidget* parent)
{
    // The pattern also accepts an empty box. Some callers add editingFinished handlers that clamp
    // or fill the text.
    auto* e = Named(new QLineEdit(text, parent), name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setFixedWidth(48);
    return e;
}

QComboBox* List(const QString& name, const QStringList& entries, int selected, QWidget* parent)
{
    auto* c = Named(new QComboBox(parent), name);
    c->addItems(entries);
    c->setCurrentIndex(selected);
    return c;
}

QPushButton* TxdButton(const QString& name, QWidget* parent)
{
    auto* b = Named(new QPushButton(QStringLiteral("Txd"), parent), name);
    b->setFixedWidth(52);
    return b;
}

QGroupBox* Frame(const QString& name, const QString& caption, QWidget* parent)
{
    auto* g = Named(new QGroupBox(caption, parent), name);
    return g;
}

// The row is added to `into` only when that is a box layout; otherwise the caller must place it.
// Spacing 4 keeps the rows tight.
QHBoxLayout* Row(QLayout* into)
{
    auto* h = new QHBoxLayout;
    h->setSpacing(4);
    if (auto* box = qobject_cast<QBoxLayout*>(into))
        box->addLayout(h);
    return h;
}

} // namespace

// The colours form a code: cyan for enabled or chosen, red for disabled or not chosen, light
// yellow for Separate, SWING and labels in use, yellow for a ticked box, and grey for label fields
// the order does not use.
QColor frmSetting::lightCyan() { return QColor(0xC0, 0xFF, 0xFF); }
QColor frmSetting::lightRed() { return QColor(0xFF, 0xC0, 0xC0); }
QColor frmSetting::lightYellow() { return QColor(0xFF, 0xFF, 0xC0); }
QColor frmSetting::lightGrey() { return QColor(0xC0, 0xC0, 0xC0); }
QColor frmSetting::yellow() { return QColor(Qt::yellow); }
// The application palette's button colour, used to undo a highlight.
QColor frmSetting::normalColor() { return QApplication::palette().color(QPalette::Button); }
// Reads the Window role, the one Paint sets.
QColor frmSetting::colorOf(const QWidget* w) { return w->palette().color(QPalette::Window); }

// The tabs are built before the start calls below because those calls reach across tabs: agcChosen
// paints frames of the Image tab, and labelsChanged writes the Option tab's label box.
frmSetting::frmSetting(const ProgramSettings& settings, SettingFormHost& host, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_host(host)
{
    setObjectName(QStringLiteral("frmSetting"));
    // Shown and hidden by the main window and the command bar; a close box would invite
    // closing a window that must stay loaded.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);

    buildMenus();
    buildCommandBar();
    tabSetting = Named(new QTabWidget(this), QStringLiteral("tabSetting"));
    tabSetting->addTab(buildSystemTab(), QStringLiteral("&System"));
    tabSetting->addTab(buildSymbologyTab(1), QStringLiteral("Symbology (Page&1)"));
    tabSetting->addTab(buildSymbologyTab(2), QStringLiteral("Symbology (Page&2)"));
    tabSetting->addTab(buildImageTab(), QStringLiteral("&Image"));
    tabSetting->addTab(buildOptionTab(), QStringLiteral("&Option"));
    setCentralWidget(tabSetting);

    // The start state's colours, as if each start choice had just been clicked (nothing sent).
    for (int i = 0; i < SymbologyCommands::kSymbologyCount; ++i) {
        const auto s = static_cast<Symbology>(i);
        if (s != Symbology::Postal)
            enableChosen(s, false);
    }
    // Postal starts with neither button checked, because buildSymbologyFrame leaves its Disable
    // unchecked. Only its kind box is disabled here, and its frame keeps the default colour.
    m_symbologies[int(Symbology::Postal)].enable->setChecked(false);
    chkPostalKind->setEnabled(false);
    // Paints both Barcode frames as Separate; index 3 is the first option on page 2.
    barcodeChosen(0);
    barcodeChosen(3);
    // Only a click stores a choice; an empty tag counts as the first option.
    for (QGroupBox* f : fraBarcode)
        f->setProperty(kTag, QString());
    // Flow Enable, length None and AGC Disable are painted without sending anything. lengthChosen
    // sets no tag, so fraLength's tag stays empty.
    flowChosen(1, false);
    lengthChosen(0);
    agcChosen(0, false);
    orderChosen(0);
    labelsChanged(txtLabels);

    // -1 makes the Activate call below rebuild the camera lists, unless the model family is itself
    // -1.
    m_cameraFamily = -1;
    Activate();
    ApplyModelFamily();
    // Large enough for the largest page without scrolling, where the screen allows; set before
    // the first show, so that placing the window starts from a real size.
    ensurePolished();
    // Activating the layout after polishing gives size hints that defaultSize can rely on.
    if (layout())
        layout()->activate();
    resize(defaultSize());

    // F1–F12 belong to the main window wherever the focus sits in here.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Each action's index is a tab index, so these captions must stay in the order in which the
// constructor adds the tabs.
void frmSetting::buildMenus()
{
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    const char* items[] = {"&System", "Symbology (Page&1)", "Symbology (Page&2)", "&Image", "&Option"};
    const char* names[] = {"mnuSystem", "mnuPage1", "mnuPage2", "mnuImage", "mnuOption"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = view->addAction(QString::fromUtf8(items[i]));
        a->setObjectName(QLatin1String(names[i]));
        connect(a, &QAction::triggered, this, [this, i] { tabSetting->setCurrentIndex(i); });
    }
}

// Each button stores its command key as the kKey property; the click handler reads it back and
// passes it to RunKey.
void frmSetting::buildCommandBar()
{
    tlbCmd = Named(new QToolBar(this), QStringLiteral("tlbCmd"));
    tlbCmd->setMovable(false);
    tlbCmd->setFloatable(false);
    tlbCmd->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, tlbCmd);
    const struct {
        const char* name;
        const char* key;
        const char* caption;
        const char* tip;
    } buttons[] = {
        {"cmdSetDefault", "SET=DFT", "SET=DFT", "default settings"},
        {"cmdGetConfig", "$$GetConfig$$", "Get", "Get config"},
        {"cmdSetConfig", "$$SetConfig$$", "Set", "Set config"},
        {"cmdSaveConfig", "$$SaveConfig$$", "Save", "Save Imager Config"},
        {"cmdLoadConfig", "$$LoadConfig$$", "Load", "Load Imager Config"},
        {"cmdWriteSettings", "WSETS", "WSETS", "save settings"},
        {"cmdClose", "##Close##", "Close", "Close"},
    };
    for (const auto& b : buttons) {
        auto* button = Named(new QToolButton(tlbCmd), QLatin1String(b.name));
        button->setText(QString::fromLatin1(b.caption));
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setProperty(kKey, QString::fromLatin1(b.key));
        tlbCmd->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] {
            // The bar stays disabled for the whole RunKey call, so it takes no second click
            // meanwhile; focus then returns to the bar.
            tlbCmd->setEnabled(false);
            RunKey(button->property(kKey).toString());
            tlbCmd->setEnabled(true);
            tlbCmd->setFocus();
        });
    }
}

// Close hides the window and Get and Set do nothing. Every other non-empty key, such as "SET=DFT"
// or "WSETS", goes to the host as a command.
void frmSetting::RunKey(const QString& key)
{
    if (key == QLatin1String("##Close##")) {
        hide();
        return;
    }
    // The reader keeps its own configuration; the window has nothing to fetch or apply.
    if (key == QLatin1String("$$GetConfig$$") || key == QLatin1String("$$SetConfig$$"))
        return;
    if (!key.isEmpty())
        m_host.ClickCommandMenu(key);
}

// Sends the commands in list order, one ClickCommandMenu call each, and an empty list sends
// nothing. `busy` stays disabled and the wait cursor shown until the last command has been handed
// over. Setting and restoring the override cursor must stay paired, or the wait cursor would
// remain. symbologyTxd relies on the disabled frame to ignore a second press.
void frmSetting::sendAll(QWidget* busy, QPushButton* txd, const QStringList& commands)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy->setEnabled(false);
    for (const QString& c : commands)
        m_host.ClickCommandMenu(c);
    busy->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (txd)
        txd->setFocus();
}

// ---- Tab System ----------------------------------------------------------------------------

QWidget* frmSetting::buildSystemTab()
{
    // The operation and camera frames span two rows beside the communication frame. The stretch in
    // column 3 and row 2 takes any spare room, so the frames keep their natural sizes at the top
    // left.
    auto* page = Named(new QWidget, QStringLiteral("picSystem"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(buildOperationFrame(), 0, 0, 2, 1);
    grid->addWidget(buildCommunicationFrame(), 0, 1);
    grid->addWidget(buildCameraFrame(), 0, 2, 2, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* frmSetting::buildOperationFrame()
{
    // Created without a parent; the grid in buildSystemTab reparents the frame when it is added.
    fraOperation = Frame(QStringLiteral("fraOperation"), QStringLiteral("Operation"), nullptr);
    auto* v = new QVBoxLayout(fraOperation);

    auto* r = Row(v);
    r->addWidget(new QLabel(QStringLiteral("Read Error Data"), fraOperation));
    // Starts at the second entry of the list.
    cboReadError = List(QStringLiteral("cboReadError"), SystemCommands::ReadErrorDataEntries(), 1, fraOperation);
    r->addWidget(cboReadError);

    fraSyncMode = Frame(QStringLiteral("fraSyncMode"), QStringLiteral("SYNC mode"), fraOperation);
    auto* sv = new QVBoxLayout(fraSyncMode);
    auto* sr = Row(sv);
    // Sync mode keeps no tag: operation() reads the checked button, and a click sends at once
    // together with the whole operation state.
    auto* syncGroup = new QButtonGroup(this);
    const char* syncGlyphs[] = {"Normal", "Timeout", "Ext.", "Sense"};
    for (int k = 0; k < 4; ++k) {
        optSyncMode[k] = Named(new QRadioButton(fraSyncMode), QStringLiteral("optSyncMode%1").arg(k));
        optSyncMode[k]->setIcon(Glyph(QString::fromLatin1(syncGlyphs[k])));
        optSyncMode[k]->setIconSize(QSize(46, 20));
        syncGroup->addButton(optSyncMode[k], k);
        sr->addWidget(optSyncMode[k]);
        connect(optSyncMode[k], &QRadioButton::clicked, this,
                [this, k] { sendAll(fraSyncMode, nullptr, SystemCommands::SyncModeClicked(k, operation())); });
    }
    optSyncMode[0]->setChecked(true);
    // Builds one labelled digit box, 56 wide instead of DigitBox's 48, with an optional unit label
    // after it.
    auto box = [this](QLayout* into, const char* caption, const char* name, const char* start, const char* unit) {
        auto* row = Row(into);
        row->addWidget(new QLabel(QString::fromLatin1(caption)));
        auto* e = DigitBox(QLatin1String(name), QString::fromLatin1(start), nullptr);
        e->setFixedWidth(56);
        row->addWidget(e);
        if (unit)
            row->addWidget(new QLabel(QString::fromLatin1(unit)));
        row->addStretch();
        return e;
    };
    // This box and the Option tab's txtOptLabels hold the same number; labelsChanged keeps them
    // equal.
    txtLabels = box(sv, "Label number", "txtLabels", "1", nullptr);
    txtDecodeTimeout = box(sv, "Decode Timeout", "txtDecodeTimeout", "100", "ms");
    txtRepetitionTime = box(sv, "Repetition Time", "txtRepetitionTime", "5000", "ms");
    v->addWidget(fraSyncMode);

    fraMirror = Frame(QStringLiteral("fraMirror"), QStringLiteral("Mirror Image"), fraOperation);
    auto* mr = new QHBoxLayout(fraMirror);
    auto* mirrorGroup = new QButtonGroup(this);
    const char* mirrorGlyphs[] = {"Normal", "H-flip", "V-flip", "H+V"};
    for (int k = 0; k < 4; ++k) {
        optMirror[k] = Named(new QRadioButton(fraMirror), QStringLiteral("optMirror%1").arg(k));
        optMirror[k]->setIcon(Glyph(QString::fromLatin1(mirrorGlyphs[k])));
        optMirror[k]->setIconSize(QSize(46, 20));
        mirrorGroup->addButton(optMirror[k], k);
        mr->addWidget(optMirror[k]);
        connect(optMirror[k], &QRadioButton::clicked, this, [this, k] {
            // The tag is what OperationTxd later reads as mirrorTag; this click itself sends only
            // MirrorClicked(k).
            fraMirror->setProperty(kTag, QString::number(k));
            sendAll(fraMirror, nullptr, SystemCommands::MirrorClicked(k));
        });
    }
    optMirror[0]->setChecked(true);
    fraMirror->setProperty(kTag, QString());
    v->addWidget(fraMirror);

    fraTestMode = Frame(QStringLiteral("fraTestMode"), QStringLiteral("Test mode"), fraOperation);
    auto* tr = new QHBoxLayout(fraTestMode);
    auto* testGroup = new QButtonGroup(this);
    const char* testGlyphs[] = {"Normal", "Test"};
    for (int k = 0; k < 2; ++k) {
        optTestMode[k] = Named(new QRadioButton(fraTestMode), QStringLiteral("optTestMode%1").arg(k));
        optTestMode[k]->setIcon(Glyph(QString::fromLatin1(testGlyphs[k])));
        optTestMode[k]->setIconSize(QSize(46, 20));
        testGroup->addButton(optTestMode[k], k);
        tr->addWidget(optTestMode[k]);
        connect(optTestMode[k], &QRadioButton::clicked, this,
                [this, k] { sendAll(fraTestMode, nullptr, SystemCommands::TestModeClicked(k, operation())); });
    }
    optTestMode[0]->setChecked(true);
    tr->addWidget(new QLabel(QStringLiteral("number of reads")));
    txtTestReads = DigitBox(QStringLiteral("txtTestReads"), QStringLiteral("10"), fraTestMode);
    // Four digits at most; RoundReads adjusts the value when the box is left.
    txtTestReads->setMaxLength(4);
    tr->addWidget(txtTestReads);
    v->addWidget(fraTestMode);

    fraContinue = Frame(QStringLiteral("fraContinue"), QStringLiteral("Continue mode"), fraOperation);
    auto* cr = new QHBoxLayout(fraContinue);
    auto* continueGroup = new QButtonGroup(this);
    const char* continueGlyphs[] = {"Stop", "Cont."};
    for (int k = 0; k < 2; ++k) {
        optContinue[k] = Named(new QRadioButton(fraContinue), QStringLiteral("optContinue%1").arg(k));
        optContinue[k]->setIcon(Glyph(QString::fromLatin1(continueGlyphs[k])));
        optContinue[k]->setIconSize(QSize(46, 20));
        continueGroup->addButton(optContinue[k], k);
        cr->addWidget(optContinue[k]);
        connect(optContinue[k], &QRadioButton::clicked, this,
                [this, k] { sendAll(fraContinue, nullptr, SystemCommands::ContinueModeClicked(k, operation())); });
    }
    optContinue[0]->setChecked(true);
    cr->addWidget(new QLabel(QStringLiteral("Read Interval")));
    txtReadInterval = DigitBox(QStringLiteral("txtReadInterval"), QStringLiteral("1"), fraContinue);
    cr->addWidget(txtReadInterval);
    // The unit text follows the interval: each edit picks it again from the clamped value.
    lblIntervalUnit = Named(new QLabel(QStringLiteral("sec"), fraContinue), QStringLiteral("lblIntervalUnit"));
    cr->addWidget(lblIntervalUnit);
    v->addWidget(fraContinue);

    cmdTxdOperation = TxdButton(QStringLiteral("cmdTxdOperation"), fraOperation);
    v->addWidget(cmdTxdOperation, 0, Qt::AlignRight);
    // Sends the whole operation state as OperationTxd builds it, and focus returns to this button
    // afterwards.
    connect(cmdTxdOperation, &QPushButton::clicked, this,
            [this] { sendAll(fraOperation, cmdTxdOperation, SystemCommands::OperationTxd(operation())); });

    // The operation boxes are checked when they lose the focus or on Enter.
    connect(txtReadInterval, &QLineEdit::editingFinished, this, [this] {
        // The value is clamped first and the unit chosen from the clamped text, so the label
        // always describes the number shown.
        txtReadInterval->setText(SettingRules::ClampReadInterval(txtReadInterval->text()));
        lblIntervalUnit->setText(SettingRules::ReadIntervalUnit(txtReadInterval->text()));
    });
    connect(txtTestReads, &QLineEdit::editingFinished, this,
            [this] { txtTestReads->setText(SettingRules::RoundReads(txtTestReads->text())); });
    connect(txtLabels, &QLineEdit::editingFinished, this, [this] { labelsChanged(txtLabels); });
    // Both timeout boxes follow one rule, ClampTimeout; capturing `e` ties each handler to its own
    // box.
    for (QLineEdit* e : {txtDecodeTimeout, txtRepetitionTime})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(SettingRules::ClampTimeout(e->text())); });
    return fraOperation;
}

QWidget* frmSetting::buildCommunicationFrame()
{
    fraCommunication = Frame(QStringLiteral("fraCommunication"), QStringLiteral("Communication"), nullptr);
    auto* v = new QVBoxLayout(fraCommunication);
    // Adds a caption and a list box as one row; `start` is the entry shown first.
    auto list = [&](const char* caption, const char* name, const QStringList& entries, int start) {
        auto* r = Row(v);
        r->addWidget(new QLabel(QString::fromLatin1(caption)));
        auto* c = List(QLatin1String(name), entries, start, fraCommunication);
        r->addWidget(c);
        return c;
    };
    // The start entries are the fourth baud rate and the fifth frame format. Header, separator and
    // terminator below start at their first, third and fourth entries.
    cboBaudRate = list("Baud Rate", "cboBaudRate", SystemCommands::BaudRateEntries(), 3);
    cboFrame = list("Frame", "cboFrame", SystemCommands::FrameEntries(), 4);

    fraFlow = Frame(QStringLiteral("fraFlow"), QStringLiteral("Flow Control"), fraCommunication);
    auto* fr = new QHBoxLayout(fraFlow);
    auto* flowGroup = new QButtonGroup(this);
    const char* flowCaptions[] = {"Disable", "Enable"};
    for (int k = 0; k < 2; ++k) {
        optFlow[k] =
            Named(new QRadioButton(QString::fromLatin1(flowCaptions[k]), fraFlow), QStringLiteral("optFlow%1").arg(k));
        flowGroup->addButton(optFlow[k], k);
        fr->addWidget(optFlow[k]);
        // Flow control is sent as soon as it is clicked, and the frame tag also records the choice
        // for CommunicationTxd.
        connect(optFlow[k], &QRadioButton::clicked, this, [this, k] { flowChosen(k, true); });
    }
    optFlow[1]->setChecked(true);
    v->addWidget(fraFlow);

    cboHeader = list("Header", "cboHeader", SystemCommands::HeaderEntries(), 0);
    cboSeparator = list("Separator", "cboSeparator", SystemCommands::SeparatorEntries(), 2);
    cboTerminator = list("Terminator", "cboTerminator", SystemCommands::TerminatorEntries(), 3);

    fraBCC = Frame(QStringLiteral("fraBCC"), QStringLiteral("BCC"), fraCommunication);
    auto* br = new QHBoxLayout(fraBCC);
    auto* bccGroup = new QButtonGroup(this);
    const char* bccGlyphs[] = {"none", "LRC", "SUM", "CRC"};
    for (int k = 0; k < 4; ++k) {
        optBCC[k] = Named(new QRadioButton(fraBCC), QStringLiteral("optBCC%1").arg(k));
        optBCC[k]->setIcon(Glyph(QString::fromLatin1(bccGlyphs[k])));
        optBCC[k]->setIconSize(QSize(46, 20));
        bccGroup->addButton(optBCC[k], k);
        br->addWidget(optBCC[k]);
        // A BCC click only records the tag; nothing goes out until the frame's Txd is pressed.
        connect(optBCC[k], &QRadioButton::clicked, this, [this, k] { fraBCC->setProperty(kTag, QString::number(k)); });
    }
    // The first option starts checked and the tag empty, as for the other tagged frames.
    optBCC[0]->setChecked(true);
    fraBCC->setProperty(kTag, QString());
    v->addWidget(fraBCC);

    fraLength = Frame(QStringLiteral("fraLength"), QStringLiteral("Transmit Length"), fraCommunication);
    auto* lr = new QHBoxLayout(fraLength);
    auto* lengthGroup = new QButtonGroup(this);
    const char* lengthCaptions[] = {"None", "4 digit", "5 digit"};
    for (int k = 0; k < 3; ++k) {
        optLength[k] = Named(new QRadioButton(QString::fromLatin1(lengthCaptions[k]), fraLength),
                             QStringLiteral("optLength%1").arg(k));
        lengthGroup->addButton(optLength[k], k);
        lr->addWidget(optLength[k]);
        connect(optLength[k], &QRadioButton::clicked, this, [this, k] {
            fraLength->setProperty(kTag, QString::number(k));
            lengthChosen(k);
        });
    }
    optLength[0]->setChecked(true);
    fraLength->setProperty(kTag, QString());
    v->addWidget(fraLength);

    cmdTxdCommunication = TxdButton(QStringLiteral("cmdTxdCommunication"), fraCommunication);
    v->addWidget(cmdTxdCommunication, 0, Qt::AlignRight);
    // communication() reads the flow, BCC and length choices from their frame tags, not from the
    // buttons.
    connect(cmdTxdCommunication, &QPushButton::clicked, this, [this] {
        sendAll(fraCommunication, cmdTxdCommunication, SystemCommands::CommunicationTxd(communication()));
    });
    return fraCommunication;
}

QWidget* frmSetting::buildCameraFrame()
{
    fraCamera = Frame(QStringLiteral("fraCamera"), QStringLiteral("Camera / Light / Capture"), nullptr);
    auto* v = new QVBoxLayout(fraCamera);

    fraSync = Frame(QStringLiteral("fraSync"), QStringLiteral("Sync"), fraCamera);
    auto* sr = new QHBoxLayout(fraSync);
    auto* syncGroup = new QButtonGroup(this);
    // Only the first option gets its picture here. ApplyModelFamily gives the other two theirs,
    // which depend on the link kind.
    for (int k = 0; k < 3; ++k) {
        optSync[k] = Named(new QRadioButton(fraSync), QStringLiteral("optSync%1").arg(k));
        optSync[k]->setIconSize(QSize(46, 20));
        syncGroup->addButton(optSync[k], k);
        sr->addWidget(optSync[k]);
        // The sync choice is kept only in the tag; camera() reads it through TagOf(fraSync).
        connect(optSync[k], &QRadioButton::clicked, this,
                [this, k] { fraSync->setProperty(kTag, QString::number(k)); });
    }
    optSync[0]->setIcon(Glyph(QStringLiteral("232C")));
    optSync[0]->setChecked(true);
    fraSync->setProperty(kTag, QString());
    cmdSyncOn = Named(new QPushButton(fraSync), QStringLiteral("cmdSyncOn"));
    cmdSyncOn->setIcon(Glyph(QStringLiteral("Sync on")));
    cmdSyncOn->setIconSize(QSize(46, 20));
    cmdSyncOn->setToolTip(QStringLiteral("Sync on"));
    sr->addWidget(cmdSyncOn);
    // A single command sent directly rather than through sendAll, so nothing is disabled while it
    // goes out.
    connect(cmdSyncOn, &QPushButton::clicked, this, [this] { m_host.ClickCommandMenu(QStringLiteral("g")); });
    v->addWidget(fraSync);

    auto* ir = Row(v);
    ir->addWidget(new QLabel(QStringLiteral("Illumination")));
    // Empty until rebuildCameraItems fills it for the model family.
    cboIllumination = Named(new QComboBox(fraCamera), QStringLiteral("cboIllumination"));
    ir->addWidget(cboIllumination);
    auto* mr = Row(v);
    lblMaxImages =
        Named(new QLabel(QStringLiteral("The maximum number of images"), fraCamera), QStringLiteral("lblMaxImages"));
    mr->addWidget(lblMaxImages);
    txtMaxImages = DigitBox(QStringLiteral("txtMaxImages"), QString(), fraCamera);
    mr->addWidget(txtMaxImages);

    fraAGC = Frame(QStringLiteral("fraAGC"), QStringLiteral("AGC"), fraCamera);
    auto* ar = new QHBoxLayout(fraAGC);
    auto* agcGroup = new QButtonGroup(this);
    const char* agcCaptions[] = {"Disable", "Enable", "SWING"};
    for (int k = 0; k < 3; ++k) {
        optAGC[k] =
            Named(new QRadioButton(QString::fromLatin1(agcCaptions[k]), fraAGC), QStringLiteral("optAGC%1").arg(k));
        agcGroup->addButton(optAGC[k], k);
        ar->addWidget(optAGC[k]);
        connect(optAGC[k], &QRadioButton::clicked, this, [this, k] { agcChosen(k, true); });
    }
    optAGC[0]->setChecked(true);
    v->addWidget(fraAGC);

    // Gain boxes take three digits at most, and ClampGain fixes the value when the box is left.
    auto gainBox = [this](const QString& name, QWidget* parent) {
        auto* e = DigitBox(name, QString(), parent);
        e->setMaxLength(3);
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(SettingRules::ClampGain(e->text())); });
        return e;
    };
    fraSingleStep = Frame(QStringLiteral("fraSingleStep"), QStringLiteral("Single Step Capture"), fraCamera);
    auto* ss = new QGridLayout(fraSingleStep);
    ss->addWidget(new QLabel(QStringLiteral("Camera Gain")), 0, 0);
    ss->addWidget(new QLabel(QStringLiteral("Shutter")), 0, 1);
    txtGain = gainBox(QStringLiteral("txtGain"), fraSingleStep);
    cboShutter = Named(new QComboBox(fraSingleStep), QStringLiteral("cboShutter"));
    ss->addWidget(txtGain, 1, 0);
    ss->addWidget(cboShutter, 1, 1);
    v->addWidget(fraSingleStep);

    fraSwing = Frame(QStringLiteral("fraSwing"), QStringLiteral("Multi Step Capture (SWING)"), fraCamera);
    auto* sw = new QGridLayout(fraSwing);
    sw->addWidget(new QLabel(QStringLiteral("Camera Gain")), 0, 1);
    sw->addWidget(new QLabel(QStringLiteral("Shutter")), 0, 2);
    // Eight numbered SWING rows, #1 to #8, each with a gain box and a shutter list.
    for (int i = 0; i < 8; ++i) {
        sw->addWidget(new QLabel(QStringLiteral("#%1").arg(i + 1)), i + 1, 0);
        txtSwingGain[i] = gainBox(QStringLiteral("txtSwingGain%1").arg(i + 1), fraSwing);
        cboSwingShutter[i] = Named(new QComboBox(fraSwing), QStringLiteral("cboSwingShutter%1").arg(i + 1));
        sw->addWidget(txtSwingGain[i], i + 1, 1);
        sw->addWidget(cboSwingShutter[i], i + 1, 2);
    }
    v->addWidget(fraSwing);
    // Hidden at start to match AGC Disable; agcChosen switches between this frame and the
    // single-step frame.
    fraSwing->hide();

    cmdTxdCamera = TxdButton(QStringLiteral("cmdTxdCamera"), fraCamera);
    v->addWidget(cmdTxdCamera, 0, Qt::AlignRight);
    v->addStretch();
    connect(cmdTxdCamera, &QPushButton::clicked, this,
            [this] { sendAll(fraCamera, cmdTxdCamera, SystemCommands::CameraTxd(camera())); });
    return fraCamera;
}

// `option` must be 0 or 1, because the other button is found as 1 - option. Enable paints cyan and
// Disable red, and only a click (send true) sends FlowControlClicked.
void frmSetting::flowChosen(int option, bool send)
{
    fraFlow->setProperty(kTag, QString::number(option));
    const QColor c = option == 1 ? lightCyan() : lightRed();
    Paint(fraFlow, c);
    Paint(optFlow[option], c);
    Paint(optFlow[1 - option], normalColor());
    if (send)
        sendAll(fraFlow, nullptr, SystemCommands::FlowControlClicked(option));
}

// Unlike in flowChosen, the buttons not chosen turn red rather than the normal colour.
void frmSetting::lengthChosen(int option)
{
    for (int k = 0; k < 3; ++k)
        Paint(optLength[k], k == option ? lightCyan() : lightRed());
}

// The tag holds the AGC letter's character code as decimal text, and camera() turns it back into a
// QChar; a code of 65 is stored as "65". SWING shows the eight-row frame in place of the
// single-step one and paints yellow; Enable paints cyan and Disable red.
void frmSetting::agcChosen(int option, bool send)
{
    const QChar letter = SystemCommands::AgcLetter(option);
    fraAGC->setProperty(kTag, QString::number(letter.unicode()));
    const bool swing = option == 2;
    fraSwing->setVisible(swing);
    fraSingleStep->setVisible(!swing);
    const QColor c = swing ? lightYellow() : option == 1 ? lightCyan() : lightRed();
    for (int k = 0; k < 3; ++k)
        Paint(optAGC[k], k == option ? c : normalColor());
    Paint(fraAGC, c);
    // The image-processing frames show which set of rows the reader uses.
    Paint(fraIPSingle, swing ? lightRed() : lightCyan());
    Paint(fraSlot[0], swing ? lightRed() : lightCyan());
    Paint(fraIPSwing, swing ? lightCyan() : lightRed());
    // Slots from 1 onwards are the SWING rows; slot 0 belongs to the single frame painted above.
    for (int i = 1; i < ImageCommands::kSlots; ++i)
        Paint(fraSlot[i], swing ? lightCyan() : lightRed());
    if (send)
        sendAll(fraAGC, nullptr, SystemCommands::AgcClicked(option));
}

// -1 in syncMode, testMode or continueMode means no button of that group is checked.
SystemCommands::Operation frmSetting::operation() const
{
    SystemCommands::Operation v;
    v.readErrorData = cboReadError->currentText();
    v.labels = txtLabels->text();
    v.decodeTimeout = txtDecodeTimeout->text();
    v.repetitionTime = txtRepetitionTime->text();
    v.syncMode = -1;
    for (int k = 0; k < 4; ++k)
        if (optSyncMode[k]->isChecked())
            v.syncMode = k;
    v.mirrorTag = TagOf(fraMirror);
    v.testReads = txtTestReads->text();
    // A checked Test wins over Normal, and -1 means neither is checked.
    v.testMode = optTestMode[1]->isChecked() ? 1 : optTestMode[0]->isChecked() ? 0 : -1;
    v.continueMode = optContinue[1]->isChecked() ? 1 : optContinue[0]->isChecked() ? 0 : -1;
    v.readInterval = txtReadInterval->text();
    return v;
}

SystemCommands::Communication frmSetting::communication() const
{
    SystemCommands::Communication v;
    v.modelFamily = m_settings.ModelFamily;
    v.baudRate = cboBaudRate->currentText();
    v.frame = cboFrame->currentText();
    v.flowTag = TagOf(fraFlow);
    v.header = cboHeader->currentText();
    v.separator = cboSeparator->currentText();
    v.terminator = cboTerminator->currentText();
    v.bccTag = TagOf(fraBCC);
    v.lengthTag = TagOf(fraLength);
    return v;
}

SystemCommands::Camera frmSetting::camera() const
{
    SystemCommands::Camera v;
    // isHidden reflects explicit hiding by ApplyModelFamily or agcChosen, not whether the window
    // itself is on screen, so these flags stay correct while the window is hidden.
    v.syncShown = !optSync[0]->isHidden();
    v.syncTag = TagOf(fraSync);
    // The illumination text is taken only while its box is shown; otherwise the field keeps its
    // default.
    if (!cboIllumination->isHidden())
        v.illumination = cboIllumination->currentText();
    v.maxImagesShown = !txtMaxImages->isHidden();
    v.maxImages = txtMaxImages->text();
    // The tag holds a character code (see agcChosen), which is turned back into the AGC letter
    // here.
    v.agc = QChar(char16_t(TagOf(fraAGC)));
    v.singleStepShown = !fraSingleStep->isHidden();
    v.gain = txtGain->text();
    v.shutter = cboShutter->currentText();
    // Whether SWING can be chosen at all, as ApplyModelFamily set it for the model family.
    v.swingEnabled = optAGC[2]->isEnabled();
    for (int i = 0; i < 8; ++i) {
        v.swingGain[i] = txtSwingGain[i]->text();
        v.swingShutter[i] = cboSwingShutter[i]->currentText();
    }
    return v;
}

// ---- Tabs Symbology ------------------------------------------------------------------------

QWidget* frmSetting::buildSymbologyTab(int page)
{
    // Fills four columns from PageOrder(page): two frames in each of the first three columns and
    // one in the last, seven per page, so PageOrder must list at least seven symbologies. The
    // Barcode frame follows in the last column.
    auto* w = Named(new QWidget, QStringLiteral("picSymbology%1").arg(page));
    auto* columns = new QHBoxLayout(w);
    const auto order = SymbologyCommands::PageOrder(page);
    // Four columns of frames in page order; the tall JAN frame gets a column of its own, the
    // Barcode frame closes the page.
    const int perColumn[2][4] = {{2, 2, 2, 1}, {2, 2, 2, 1}};
    int next = 0;
    for (int col = 0; col < 4; ++col) {
        auto* v = new QVBoxLayout;
        for (int i = 0; i < perColumn[page - 1][col]; ++i)
            v->addWidget(buildSymbologyFrame(order[next++]));
        if (col == 3)
            v->addWidget(buildBarcodeFrame(page));
        v->addStretch();
        columns->addLayout(v);
    }
    // The page goes into a scroll area; defaultSize finds the scrolled pages by this type when it
    // sizes the window.
    auto* scroll = new QScrollArea;
    scroll->setWidget(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QGroupBox* frmSetting::buildSymbologyFrame(Symbology s)
{
    // `c` refers into m_symbologies; the click handlers find the same entry again by `s`.
    SymbologyControls& c = m_symbologies[int(s)];
    const QString p = Prefix(s);
    // The digit boxes and tick boxes take their start values from StartFrame, and symbology()
    // starts from the same frame.
    const SymbologyCommands::Frame start = SymbologyCommands::StartFrame(s);
    c.frame = Frame(QStringLiteral("fra") + p, SymbologyCommands::Caption(s), nullptr);
    auto* v = new QVBoxLayout(c.frame);
    v->setSpacing(2);

    auto* er = Row(v);
    // Enable and Disable form their own exclusive pair, separate from any option group in the
    // frame.
    auto* pair = new QButtonGroup(this);
    c.enable =
        Named(new QRadioButton(QStringLiteral("Enable"), c.frame), QStringLiteral("optEnable") + p + QLatin1Char('0'));
    c.disable =
        Named(new QRadioButton(QStringLiteral("Disable"), c.frame), QStringLiteral("optEnable") + p + QLatin1Char('1'));
    pair->addButton(c.enable, 0);
    pair->addButton(c.disable, 1);
    er->addWidget(c.enable);
    er->addWidget(c.disable);
    er->addStretch();
    connect(c.enable, &QRadioButton::clicked, this, [this, s] { enableChosen(s, true); });
    connect(c.disable, &QRadioButton::clicked, this, [this, s] { enableChosen(s, false); });
    // Postal starts with neither button checked; every other symbology starts on Disable.
    if (s != Symbology::Postal)
        c.disable->setChecked(true);

    // Adds two digit boxes, minimum and maximum, named from the kind and the infix with a trailing
    // 0 or 1. ClampDigits fixes each one when it is left.
    auto digits = [&](const char* caption, const char* kind, std::array<QLineEdit*, 2>& boxes, const QString& lo,
                      const QString& hi) {
        auto* r = Row(v);
        r->addWidget(new QLabel(QString::fromLatin1(caption)));
        boxes[0] = DigitBox(QStringLiteral("txt%1%2%3").arg(QLatin1String(kind), p).arg(0), lo, c.frame);
        boxes[1] = DigitBox(QStringLiteral("txt%1%2%3").arg(QLatin1String(kind), p).arg(1), hi, c.frame);
        for (QLineEdit* e : boxes)
            connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(SettingRules::ClampDigits(e->text())); });
        r->addWidget(boxes[0]);
        r->addWidget(new QLabel(QStringLiteral("-")));
        r->addWidget(boxes[1]);
        r->addStretch();
    };
    digits("Reading Digits", "Read", c.read, start.readMin, start.readMax);
    digits("Edit Digits", "Edit", c.edit, start.editMin, start.editMax);

    // The role is both part of the object name and the key in c.boxes that symbology() looks up,
    // so renaming a role here means renaming it there too. A ticked box shows YES on yellow, a
    // clear one NO on the normal colour.
    auto yesNo = [&](const char* role, const char* caption, bool ticked) {
        auto* r = Row(v);
        r->addWidget(new QLabel(QString::fromLatin1(caption)));
        auto* box = Named(new QCheckBox(c.frame), QStringLiteral("chk%1%2").arg(p, QLatin1String(role)));
        box->setChecked(ticked);
        r->addStretch();
        r->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, box] { paintYesNo(box); });
        paintYesNo(box);
        c.boxes[QLatin1String(role)] = box;
    };
    // A check box that carries its own caption; with yellowWhenTicked it turns yellow while
    // ticked.
    auto named = [&](const char* role, const QString& caption, bool ticked, bool yellowWhenTicked) {
        auto* box = Named(new QCheckBox(caption, c.frame), QStringLiteral("chk%1%2").arg(p, QLatin1String(role)));
        box->setChecked(ticked);
        if (yellowWhenTicked) {
            auto paint = [box] { Paint(box, box->isChecked() ? yellow() : normalColor()); };
            connect(box, &QCheckBox::toggled, this, paint);
            paint();
        }
        v->addWidget(box);
        c.boxes[QLatin1String(role)] = box;
        return box;
    };
    // At most three options, the size of c.options. Each click repaints the group, and the first
    // option starts checked.
    auto options = [&](const char* role, const QStringList& captions, bool graphical) {
        auto* r = Row(v);
        auto* group = new QButtonGroup(this);
        const int n = int(captions.size());
        for (int k = 0; k < n; ++k) {
            auto* o = Named(new QRadioButton(c.frame), QStringLiteral("opt%1%2%3").arg(p, QLatin1String(role)).arg(k));
            if (graphical) {
                o->setIcon(Glyph(captions[k]));
                o->setIconSize(QSize(46, 20));
            } else {
                o->setText(captions[k]);
            }
            group->addButton(o, k);
            r->addWidget(o);
            c.options[k] = o;
            // The handler looks the group up again through `s` and repaints the `n` buttons this
            // row created.
            connect(o, &QRadioButton::clicked, this, [this, s, n] { paintChoice(m_symbologies[int(s)].options, n); });
        }
        c.options[0]->setChecked(true);
        paintChoice(c.options, n);
    };

    switch (s) {
    case Symbology::Code39:
        yesNo("CheckDigits", "Check Digits", start.checkDigits);
        yesNo("TransmitCD", "Transmit CD", start.transmitCD);
        yesNo("FullAscii", "FULL ASCII", start.fullAscii);
        yesNo("TransmitStSp", "Transmit StSp", start.transmitStSp);
        break;
    case Symbology::Codabar:
        yesNo("CheckDigits", "Check Digits", start.checkDigits);
        yesNo("TransmitCD", "Transmit CD", start.transmitCD);
        yesNo("StSpCase", "StSp Char Case", start.stspCharCase);
        yesNo("TransmitStSp", "Transmit StSp", start.transmitStSp);
        break;
    case Symbology::ITF:
        yesNo("CheckDigits", "Check Digits", start.checkDigits);
        yesNo("TransmitCD", "Transmit CD", start.transmitCD);
        break;
    case Symbology::EAN128: yesNo("TransmitGS", "Transmit GS", start.transmitGS); break;
    case Symbology::JanEanUpc: {
        // All JAN transmit boxes start ticked and show "Trans." on yellow; cleared, they show "NO
        // Trans." on the normal colour.
        auto trans = [&](const char* role, const char* caption) {
            auto* r = Row(v);
            r->addWidget(new QLabel(QString::fromLatin1(caption)));
            auto* box = Named(new QCheckBox(c.frame), QStringLiteral("chk%1%2").arg(p, QLatin1String(role)));
            box->setChecked(true);
            auto paint = [box] {
                box->setText(box->isChecked() ? QStringLiteral("Trans.") : QStringLiteral("NO Trans."));
                Paint(box, box->isChecked() ? yellow() : normalColor());
            };
            connect(box, &QCheckBox::toggled, this, paint);
            paint();
            r->addStretch();
            r->addWidget(box);
            c.boxes[QLatin1String(role)] = box;
        };
        trans("StandardCD", "JAN/EAN Standard CD");
        trans("ShortenedCD", "JAN/EAN Shortened CD");
        trans("UpcACD", "UPC-A CD");
        trans("UpcECD", "UPC-E CD");
        trans("UpcANS", "Transmit Number System, UPC-A");
        trans("UpcENS", "Transmit Number System, UPC-E");
        v->addWidget(new QLabel(QStringLiteral("UPC Output Digits")));
        options("UpcDigits", {QStringLiteral("12 digits"), QStringLiteral("13 digits")}, false);
        auto* r = Row(v);
        r->addWidget(new QLabel(QStringLiteral("UPC-E format conversion")));
        auto* conv = Named(new QCheckBox(c.frame), QStringLiteral("chk%1UpcEConversion").arg(p));
        conv->setChecked(true);
        // The caption names the result: ticked shows "UPC-A", clear shows "UPC-E".
        auto paint = [conv] { conv->setText(conv->isChecked() ? QStringLiteral("UPC-A") : QStringLiteral("UPC-E")); };
        connect(conv, &QCheckBox::toggled, this, paint);
        paint();
        r->addStretch();
        r->addWidget(conv);
        c.boxes[QStringLiteral("UpcEConversion")] = conv;
        break;
    }
    case Symbology::MaxiCode: {
        auto* grid = new QGridLayout;
        v->addLayout(grid);
        // Six mode boxes in two rows of three; Mode4, for example, lands at row 1, column 0.
        for (int m = 1; m <= 6; ++m) {
            auto* box = named(QStringLiteral("Mode%1").arg(m).toLatin1().constData(), QStringLiteral("Mode%1").arg(m),
                              true, true);
            grid->addWidget(box, (m - 1) / 3, (m - 1) % 3);
        }
        break;
    }
    case Symbology::RSS: {
        const char* kinds[] = {"RSS Expanded", "RSS Expanded Stacked", "RSS Limited",
                               "RSS14 (Standard), RSS14 Truncated", "RSS14 Stacked, RSS14 Stacked Omnidirectional"};
        // Roles Kind0 to Kind4, the names symbology() reads back into rssKinds.
        for (int k = 0; k < 5; ++k)
            named(QStringLiteral("Kind%1").arg(k).toLatin1().constData(), QString::fromLatin1(kinds[k]), true, true);
        break;
    }
    case Symbology::Composite:
        named("Upc", QStringLiteral("UPC Composite"), true, true);
        named("Rss", QStringLiteral("RSS Composite"), true, true);
        named("Code128", QStringLiteral("Code128 Composite"), true, true);
        v->addWidget(new QLabel(QStringLiteral("Output")));
        // symbology() casts the chosen index straight to CompositeOutput, so option 0 becomes
        // value 0, option 1 value 1, and so on.
        options("Output", {QStringLiteral("Normal"), QStringLiteral("Linear"), QStringLiteral("EAN128")}, false);
        break;
    case Symbology::QRCode:
        v->addWidget(new QLabel(QStringLiteral("Dark / Light")));
        options("DarkLight", {QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("Both")}, true);
        break;
    case Symbology::DataMatrix:
        v->addWidget(new QLabel(QStringLiteral("Dark / Light")));
        options("DarkLight", {QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("Both")}, true);
        yesNo("Rectangle", "Rectangle Symbol", start.rectangle);
        break;
    case Symbology::Postal:
        // The caption comes from m_postalKind, and symbology() copies m_postalKind into every
        // frame it builds.
        chkPostalKind = Named(new QCheckBox(SymbologyCommands::PostalCaption(m_postalKind), c.frame),
                              QStringLiteral("chkPostalKind"));
        v->addWidget(chkPostalKind);
        // A push button in the shape of a check box: each click steps the kind and leaves it clear.
        connect(chkPostalKind, &QCheckBox::clicked, this, [this] {
            chkPostalKind->setChecked(false);
            m_postalKind = SymbologyCommands::NextPostalKind(m_postalKind);
            chkPostalKind->setText(SymbologyCommands::PostalCaption(m_postalKind));
        });
        break;
    default: break;
    }

    // The frame's Txd button stays enabled even while the symbology is disabled, so the disabled
    // state can still be sent.
    c.txd = TxdButton(QStringLiteral("cmdTxd%1").arg(p), c.frame);
    v->addWidget(c.txd, 0, Qt::AlignRight);
    connect(c.txd, &QPushButton::clicked, this, [this, s] { symbologyTxd(s); });
    return c.frame;
}

void frmSetting::paintYesNo(QCheckBox* box)
{
    // Text and colour both follow the tick: YES on yellow, NO on the normal colour.
    box->setText(box->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    Paint(box, box->isChecked() ? yellow() : normalColor());
}

// `count` is the number of options actually created; entries of the array beyond it may be null.
void frmSetting::paintChoice(const std::array<QRadioButton*, 3>& options, int count)
{
    for (int k = 0; k < count; ++k)
        Paint(options[k], options[k]->isChecked() ? yellow() : normalColor());
}

// Only the inputs follow `enabled`. The Enable and Disable buttons and the Txd button stay usable,
// so the choice can always be changed and sent.
void frmSetting::enableChosen(Symbology s, bool enabled)
{
    SymbologyControls& c = m_symbologies[int(s)];
    const QColor color = enabled ? lightCyan() : lightRed();
    for (QWidget* w :
         {static_cast<QWidget*>(c.frame), static_cast<QWidget*>(c.enable), static_cast<QWidget*>(c.disable)})
        Paint(w, color);
    for (QLineEdit* e : c.read)
        e->setEnabled(enabled);
    for (QLineEdit* e : c.edit)
        e->setEnabled(enabled);
    for (auto& [role, box] : c.boxes)
        box->setEnabled(enabled);
    for (QRadioButton* o : c.options)
        if (o)
            o->setEnabled(enabled);
    if (s == Symbology::Postal)
        chkPostalKind->setEnabled(enabled);
}

// Starts from StartFrame, so any field this symbology has no control for keeps its start value. A
// role lookup falls back to that value when the frame lacks the box, except for the JAN fields,
// which fall back to true.
SymbologyCommands::Frame frmSetting::symbology(Symbology s) const
{
    const SymbologyControls& c = m_symbologies[int(s)];
    SymbologyCommands::Frame f = SymbologyCommands::StartFrame(s);
    f.enabled = c.enable->isChecked();
    f.readMin = c.read[0]->text();
    f.readMax = c.read[1]->text();
    f.editMin = c.edit[0]->text();
    f.editMax = c.edit[1]->text();
    auto ticked = [&c](const char* role, bool fallback) {
        const auto it = c.boxes.find(QLatin1String(role));
        return it == c.boxes.end() ? fallback : it->second->isChecked();
    };
    // The first checked option among up to three, or 0 when none is checked.
    auto chosen = [&c] {
        for (int k = 0; k < 3; ++k)
            if (c.options[k] && c.options[k]->isChecked())
                return k;
        return 0;
    };
    f.checkDigits = ticked("CheckDigits", f.checkDigits);
    f.transmitCD = ticked("TransmitCD", f.transmitCD);
    f.fullAscii = ticked("FullAscii", f.fullAscii);
    f.transmitStSp = ticked("TransmitStSp", f.transmitStSp);
    f.stspCharCase = ticked("StSpCase", f.stspCharCase);
    f.transmitGS = ticked("TransmitGS", f.transmitGS);
    f.rectangle = ticked("Rectangle", f.rectangle);
    f.upcComposite = ticked("Upc", f.upcComposite);
    f.rssComposite = ticked("Rss", f.rssComposite);
    f.code128Composite = ticked("Code128", f.code128Composite);
    for (int k = 0; k < 5; ++k)
        f.rssKinds[k] = ticked(QStringLiteral("Kind%1").arg(k).toLatin1().constData(), f.rssKinds[k]);
    f.jan.standardCD = ticked("StandardCD", true);
    f.jan.shortenedCD = ticked("ShortenedCD", true);
    f.jan.upcACD = ticked("UpcACD", true);
    f.jan.upcECD = ticked("UpcECD", true);
    f.jan.upcANumberSystem = ticked("UpcANS", true);
    f.jan.upcENumberSystem = ticked("UpcENS", true);
    f.jan.upcEConversion = ticked("UpcEConversion", true);
    if (s == Symbology::JanEanUpc)
        f.jan.upcOutputDigits = chosen();
    if (s == Symbology::QRCode || s == Symbology::DataMatrix)
        f.darkLight = chosen();
    if (s == Symbology::Composite)
        f.output = static_cast<SymbologyCommands::CompositeOutput>(chosen());
    f.postalKind = m_postalKind;
    return f;
}

void frmSetting::symbologyTxd(Symbology s)
{
    SymbologyControls& c = m_symbologies[int(s)];
    // A frame that is already sending ignores a second press.
    if (!c.frame->isEnabled())
        return;
    sendAll(c.frame, c.txd, SymbologyCommands::Txd(symbology(s)));
}

// Page 1 owns optBarcode 0–2 and chkSymHeadFoot 0–1, and page 2 owns optBarcode 3–5 and
// chkSymHeadFoot 2–3. The global index is what barcodeChosen stores in the tag.
QGroupBox* frmSetting::buildBarcodeFrame(int page)
{
    // base is 0 or 3, which offsets page 2's buttons within the shared optBarcode array.
    const int base = page == 1 ? 0 : 3;
    QGroupBox*& frame = fraBarcode[page - 1];
    frame = Frame(QStringLiteral("fraBarcode%1").arg(page),
                  page == 1 ? QStringLiteral("&Barcode (Page1)") : QStringLiteral("Barcode (Page2)"), nullptr);
    auto* v = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(this);
    const char* captions[] = {"Separate", "ALL Enable", "ALL Disable"};
    for (int k = 0; k < 3; ++k) {
        const int index = base + k;
        optBarcode[index] =
            Named(new QRadioButton(QString::fromLatin1(captions[k]), frame), QStringLiteral("optBarcode%1").arg(index));
        group->addButton(optBarcode[index], index);
        v->addWidget(optBarcode[index]);
        connect(optBarcode[index], &QRadioButton::clicked, this, [this, index] { barcodeChosen(index); });
    }
    optBarcode[base]->setChecked(true);
    frame->setProperty(kTag, QString());
    const char* boxCaptions[] = {"SYMHEAD", "SYMFOOT"};
    for (int k = 0; k < 2; ++k) {
        const int index = (page - 1) * 2 + k;
        auto* r = Row(v);
        r->addWidget(new QLabel(QString::fromLatin1(boxCaptions[k])));
        chkSymHeadFoot[index] = Named(new QCheckBox(frame), QStringLiteral("chkSymHeadFoot%1").arg(index));
        r->addStretch();
        r->addWidget(chkSymHeadFoot[index]);
    }
    cmdTxdBarcode[page - 1] = TxdButton(QStringLiteral("cmdTxdBarcode%1").arg(page), frame);
    v->addWidget(cmdTxdBarcode[page - 1], 0, Qt::AlignRight);
    connect(cmdTxdBarcode[page - 1], &QPushButton::clicked, this, [this, page] { barcodeTxd(page); });

    // The boxes are linked only while page 2 is built, because all four exist only then: box 0
    // pairs with box 2 and box 1 with box 3. Each handler sets its twin only when the two differ,
    // so the second toggle finds them equal and the chain stops.
    if (page == 2) {
        // SYMHEAD and SYMFOOT are one setting shown on both pages.
        for (int k = 0; k < 4; ++k) {
            QCheckBox* box = chkSymHeadFoot[k];
            QCheckBox* twin = chkSymHeadFoot[(k + 2) % 4];
            connect(box, &QCheckBox::toggled, this, [this, box, twin](bool on) {
                paintYesNo(box);
                if (twin->isChecked() != on)
                    twin->setChecked(on);
            });
            // Paints the start state; page 1's boxes get their YES/NO text here as well.
            paintYesNo(box);
        }
    }
    return frame;
}

// Example: index 4 is page 2's ALL Enable. With base 3 the colour index is 1, so the frame turns
// cyan while its three buttons stay yellow, cyan and red.
void frmSetting::barcodeChosen(int index)
{
    const int base = index < 3 ? 0 : 3;
    QGroupBox* frame = fraBarcode[index < 3 ? 0 : 1];
    frame->setProperty(kTag, QString::number(index));
    const QColor colors[] = {lightYellow(), lightCyan(), lightRed()};
    Paint(frame, colors[index - base]);
    for (int k = 0; k < 3; ++k)
        Paint(optBarcode[base + k], colors[k]);
}

// For ALL Enable and ALL Disable, one list from BarcodeTxd is sent. For Separate, the Txd of each
// symbology on the page is clicked in page order, and each sends through symbologyTxd with its own
// frame disabled.
void frmSetting::barcodeTxd(int page)
{
    QGroupBox* frame = fraBarcode[page - 1];
    const auto choice = SymbologyCommands::ChoiceFromTag(TagOf(frame));
    if (choice != SymbologyCommands::BarcodeChoice::Separate) {
        sendAll(frame, cmdTxdBarcode[page - 1], SymbologyCommands::BarcodeTxd(choice));
        return;
    }
    // The Barcode frame stays disabled for the duration, so its own Txd cannot start a second
    // pass.
    frame->setEnabled(false);
    for (Symbology s : SymbologyCommands::PageOrder(page))
        m_symbologies[int(s)].txd->click();
    frame->setEnabled(true);
    cmdTxdBarcode[page - 1]->setFocus();
}

// ---- Tab Image -----------------------------------------------------------------------------

QWidget* frmSetting::buildImageTab()
{
    auto* page = Named(new QWidget, QStringLiteral("picImage"));
    auto* v = new QVBoxLayout(page);
    // Shown when the model family has none of the frames below, rather than an empty page.
    lblNoImageSettings = Named(new QLabel(QStringLiteral("This model has no image settings."), page),
                               QStringLiteral("lblNoImageSettings"));
    // ApplyModelFamily shows this label only when both image-processing frames are hidden.
    lblNoImageSettings->hide();
    v->addWidget(lblNoImageSettings);
    // Whether the settings describe a Japanese system decides the filter step names and the list
    // font.
    const bool japanese = CodePage::isJapaneseSystem(m_settings.JapaneseSystem);
    const QStringList steps = ImageCommands::FilterSteps(japanese);
    // Each slot frame holds kSteps lists of filter steps, all starting at the first step. The open
    // list is at least 300 wide while the closed box stays at 110.
    auto slot = [&](int i, QWidget* parent) {
        fraSlot[i] = Frame(QStringLiteral("fraSlot%1").arg(i), QStringLiteral("#%1").arg(i), parent);
        auto* r = new QHBoxLayout(fraSlot[i]);
        r->setContentsMargins(4, 2, 4, 2);
        for (int n = 0; n < ImageCommands::kSteps; ++n) {
            auto* c = List(QStringLiteral("cboFilter%1_%2").arg(i).arg(n + 1), steps, 0, fraSlot[i]);
            // On a Japanese system the step names are shown in a Japanese font at 10 points.
            if (japanese)
                c->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
            c->view()->setMinimumWidth(300);
            c->setMinimumWidth(110);
            cboFilter[i][n] = c;
            r->addWidget(c);
        }
        return fraSlot[i];
    };
    fraIPSingle = Frame(QStringLiteral("fraIPSingle"), QStringLiteral("Image Processing (Single)"), page);
    auto* sv = new QVBoxLayout(fraIPSingle);
    sv->addWidget(slot(0, fraIPSingle));
    cmdTxdIPSingle = TxdButton(QStringLiteral("cmdTxdIPSingle"), fraIPSingle);
    sv->addWidget(cmdTxdIPSingle, 0, Qt::AlignRight);
    v->addWidget(fraIPSingle);
    connect(cmdTxdIPSingle, &QPushButton::clicked, this,
            [this] { sendAll(fraIPSingle, cmdTxdIPSingle, ImageCommands::SingleTxd(imageSlot(0))); });

    fraIPSwing = Frame(QStringLiteral("fraIPSwing"), QStringLiteral("Image Processing (SWING)"), page);
    auto* wv = new QVBoxLayout(fraIPSwing);
    // Slots 1 to kSlots−1 go into the SWING frame.
    for (int i = 1; i < ImageCommands::kSlots; ++i)
        wv->addWidget(slot(i, fraIPSwing));
    cmdTxdIPSwing = TxdButton(QStringLiteral("cmdTxdIPSwing"), fraIPSwing);
    wv->addWidget(cmdTxdIPSwing, 0, Qt::AlignRight);
    v->addWidget(fraIPSwing);
    v->addStretch();
    connect(cmdTxdIPSwing, &QPushButton::clicked, this, [this] {
        // Rows 1 to 8 are the SWING slots; slot 0 is the single slot and is sent by its own Txd
        // button.
        std::array<ImageCommands::Slot, 8> rows;
        for (int i = 0; i < 8; ++i)
            rows[i] = imageSlot(i + 1);
        sendAll(fraIPSwing, cmdTxdIPSwing, ImageCommands::SwingTxd(rows));
    });
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// The current text of each step list in `slot`, in step order.
ImageCommands::Slot frmSetting::imageSlot(int slot) const
{
    ImageCommands::Slot s;
    for (int n = 0; n < ImageCommands::kSteps; ++n)
        s[n] = cboFilter[slot][n]->currentText();
    return s;
}

// ---- Tab Option ----------------------------------------------------------------------------

QWidget* frmSetting::buildOptionTab()
{
    auto* page = Named(new QWidget, QStringLiteral("picOption"));
    auto* h = new QHBoxLayout(page);
    fraSort = Frame(QStringLiteral("fraSort"), QStringLiteral("Sort (output order)"), page);
    auto* v = new QVBoxLayout(fraSort);
    auto* orderRow = Row(v);
    auto* group = new QButtonGroup(this);
    // Orders 0 to 3. Their captions come from OptionCommands, and orderChosen shows which label
    // fields the chosen order uses.
    const QStringList captions = OptionCommands::OrderCaptions();
    for (int k = 0; k < 4; ++k) {
        optOrder[k] = Named(new QRadioButton(captions[k], fraSort), QStringLiteral("optOrder%1").arg(k));
        group->addButton(optOrder[k], k);
        orderRow->addWidget(optOrder[k]);
        connect(optOrder[k], &QRadioButton::clicked, this, [this, k] { orderChosen(k); });
    }
    optOrder[0]->setChecked(true);
    auto* lr = Row(v);
    lr->addWidget(new QLabel(QStringLiteral("Label number")));
    // Mirrors the System tab's Label number; leaving either box updates both.
    txtOptLabels = DigitBox(QStringLiteral("txtOptLabels"), QStringLiteral("1"), fraSort);
    lr->addWidget(txtOptLabels);
    lr->addStretch();
    connect(txtOptLabels, &QLineEdit::editingFinished, this, [this] { labelsChanged(txtOptLabels); });

    auto* grid = new QGridLayout;
    v->addLayout(grid);
    for (int j = 0; j < 4; ++j) {
        fraLabel[j] = Frame(QStringLiteral("fraLabel%1").arg(j + 1), QStringLiteral("label #%1").arg(j + 1), fraSort);
        auto* g = new QGridLayout(fraLabel[j]);
        g->addWidget(new QLabel(QStringLiteral("digit")), 0, 0);
        txtLabelDigit[j] = DigitBox(QStringLiteral("txtLabelDigit%1").arg(j + 1), QStringLiteral("0"), fraLabel[j]);
        // An empty box would send a rule without its digit count.
        connect(txtLabelDigit[j], &QLineEdit::editingFinished, this, [e = txtLabelDigit[j]] {
            if (e->text().isEmpty())
                e->setText(QStringLiteral("0"));
        });
        g->addWidget(txtLabelDigit[j], 0, 1);
        g->addWidget(new QLabel(QStringLiteral("char.")), 1, 0);
        for (int k = 0; k < 2; ++k) {
            // Two hexadecimal character codes per label, both starting at 3F. Leaving either box
            // normalises both and refreshes the preview.
            auto* e = Named(new QLineEdit(QStringLiteral("3F"), fraLabel[j]),
                            QStringLiteral("txtLabelCode%1_%2").arg(j + 1).arg(k));
            e->setValidator(new HexDigitsValidator(e));
            e->setFixedWidth(36);
            txtLabelCode[j][k] = e;
            g->addWidget(e, 1, 1 + k);
            // Capturing the label index lets one handler serve both code boxes of a label.
            connect(e, &QLineEdit::editingFinished, this, [this, j] { codeBoxLeft(j); });
        }
        txtLabelPreview[j] =
            Named(new QLineEdit(QStringLiteral("??"), fraLabel[j]), QStringLiteral("txtLabelPreview%1").arg(j + 1));
        // Read-only; codeBoxLeft writes the characters of the two codes here.
        txtLabelPreview[j]->setReadOnly(true);
        txtLabelPreview[j]->setFixedWidth(36);
        g->addWidget(txtLabelPreview[j], 1, 3);
        g->addWidget(new QLabel(QStringLiteral("symbol")), 2, 0);
        cboLabelSymbol[j] =
            List(QStringLiteral("cboLabelSymbol%1").arg(j + 1), OptionCommands::SymbologyEntries(), 0, fraLabel[j]);
        g->addWidget(cboLabelSymbol[j], 2, 1, 1, 3);
        // Two by two: label #3 (j = 2) lands at row 1, column 0.
        grid->addWidget(fraLabel[j], j / 2, j % 2);
    }
    auto* br = Row(v);
    cmdReset = Named(new QPushButton(QStringLiteral("Reset"), fraSort), QStringLiteral("cmdReset"));
    cmdTxdSort = TxdButton(QStringLiteral("cmdTxdSort"), fraSort);
    br->addWidget(cmdReset);
    br->addStretch();
    br->addWidget(cmdTxdSort);
    connect(cmdReset, &QPushButton::clicked, this, &frmSetting::resetLabels);
    connect(cmdTxdSort, &QPushButton::clicked, this,
            [this] { sendAll(fraSort, cmdTxdSort, OptionCommands::Txd(sort())); });
    h->addWidget(fraSort, 0, Qt::AlignTop);

    fraReserve = Frame(QStringLiteral("fraReserve"), QStringLiteral("Reserve"), page);
    // An empty frame kept at 160 by 200.
    fraReserve->setMinimumSize(160, 200);
    h->addWidget(fraReserve, 0, Qt::AlignTop);
    h->addStretch();
    return page;
}

// Order 1 uses the digit boxes, order 2 the character codes and preview, and order 3 the symbol
// lists. Order 0 uses none of them, so every label field turns grey.
void frmSetting::orderChosen(int option)
{
    for (QRadioButton* o : optOrder)
        Paint(o, lightGrey());
    for (int j = 0; j < 4; ++j) {
        const bool digit = option == 1, chars = option == 2, symbol = option == 3;
        Paint(txtLabelDigit[j], digit ? lightCyan() : lightGrey());
        Paint(txtLabelCode[j][0], chars ? lightCyan() : lightGrey());
        Paint(txtLabelCode[j][1], chars ? lightCyan() : lightGrey());
        Paint(txtLabelPreview[j], chars ? lightCyan() : lightGrey());
        Paint(cboLabelSymbol[j], symbol ? lightCyan() : lightGrey());
    }
    Paint(optOrder[option], lightCyan());
}

// Both label boxes get the clamped value, then the first `count` label frames turn yellow: "3"
// highlights labels 1 to 3. A value toInt cannot read gives 0 and highlights none.
void frmSetting::labelsChanged(QLineEdit* from)
{
    const QString n = SettingRules::ClampLabels(from->text());
    txtLabels->setText(n);
    txtOptLabels->setText(n);
    const int count = n.toInt();
    for (int j = 0; j < 4; ++j)
        Paint(fraLabel[j], j < count ? lightYellow() : normalColor());
}

// Both codes are normalised with TwoHexDigits before the preview is built, so the preview matches
// the codes sort() will read.
void frmSetting::codeBoxLeft(int label)
{
    for (QLineEdit* e : txtLabelCode[label])
        e->setText(SettingRules::TwoHexDigits(e->text()));
    txtLabelPreview[label]->setText(QString(SettingRules::CodeCharacter(txtLabelCode[label][0]->text())) +
                                    SettingRules::CodeCharacter(txtLabelCode[label][1]->text()));
}

// Resets the digit, codes and symbol of all four labels and refreshes each preview; the order
// choice and the label count stay as they are.
void frmSetting::resetLabels()
{
    for (int j = 0; j < 4; ++j) {
        txtLabelDigit[j]->setText(QStringLiteral("0"));
        for (QLineEdit* e : txtLabelCode[j])
            e->setText(QStringLiteral("3F"));
        cboLabelSymbol[j]->setCurrentIndex(0);
        codeBoxLeft(j);
    }
    cmdReset->setFocus();
}

// The last checked order button, or 0 when none is checked. Label fields are taken as raw text for
// OptionCommands::Txd.
OptionCommands::Sort frmSetting::sort() const
{
    OptionCommands::Sort s;
    s.order = 0;
    for (int k = 0; k < 4; ++k)
        if (optOrder[k]->isChecked())
            s.order = k;
    for (int j = 0; j < 4; ++j) {
        s.labels[j].digits = txtLabelDigit[j]->text();
        s.labels[j].code1 = txtLabelCode[j][0]->text();
        s.labels[j].code2 = txtLabelCode[j][1]->text();
        s.labels[j].symbology = cboLabelSymbol[j]->currentText();
    }
    return s;
}

// ---- Model family and window life ----------------------------------------------------------

void frmSetting::rebuildCameraItems(int family)
{
    // When the items say not to rebuild, the current lists stay. Refilling discards the user's
    // selections: the shutters go to their third entry and illumination to its second when that
    // many exist, otherwise to the first.
    const SystemCommands::CameraItems items = SystemCommands::CameraItemsFor(family);
    if (!items.rebuild)
        return;
    for (QComboBox* c : [this] {
             QList<QComboBox*> all{cboShutter};
             for (QComboBox* s : cboSwingShutter)
                 all << s;
             return all;
         }()) {
        // The single-step shutter list and every SWING shutter list are refilled alike.
        c->clear();
        c->addItems(items.shutters);
        if (c->count() > 2)
            c->setCurrentIndex(2);
    }
    // Every gain box, single and SWING, takes the family's start gain.
    txtGain->setText(items.gain);
    for (QLineEdit* e : txtSwingGain)
        e->setText(items.gain);
    cboIllumination->clear();
    cboIllumination->addItems(items.illumination);
    if (cboIllumination->count() > 1)
        cboIllumination->setCurrentIndex(1);
    cboIllumination->setEnabled(items.illuminationEnabled);
    lblMaxImages->setVisible(items.maxImagesLabelShown);
}

// Runs from the constructor, on each show and on each activation. The camera lists are rebuilt
// only when the family differs from the one last built, so reopening the window keeps the user's
// camera choices.
void frmSetting::Activate()
{
    setWindowTitle(QStringLiteral("Settings - ") + m_host.applicationTitle());
    const int family = m_settings.ModelFamily;
    if (m_cameraFamily != family) {
        rebuildCameraItems(family);
        m_cameraFamily = family;
    }
}

void frmSetting::ApplyModelFamily()
{
    const SystemCommands::FamilyParts parts = SystemCommands::FamilyPartsFor(m_settings.ModelFamily);
    // SWING AGC and sync mode 3 are disabled on families without them; a button that is already
    // checked stays checked.
    optAGC[2]->setEnabled(parts.swingEnabled);
    optSyncMode[3]->setEnabled(parts.syncMode3Enabled);
    // With keepSingleImageProcessing, the single frame keeps whatever visibility it already has.
    if (!parts.keepSingleImageProcessing)
        fraIPSingle->setVisible(parts.singleImageProcessingShown);
    fraIPSwing->setVisible(parts.swingImageProcessingShown);
    // isHidden tracks explicit hiding, so this test is right even before the window is first
    // shown, when isVisible would be false for every frame.
    lblNoImageSettings->setVisible(fraIPSingle->isHidden() && fraIPSwing->isHidden());
    txtMaxImages->setVisible(parts.maxImagesShown);
    lblMaxImages->setVisible(parts.maxImagesShown);
    // All three sync options share one visibility.
    for (QRadioButton* o : optSync)
        o->setVisible(parts.syncOptionsShown);
    // The middle sync option names the link: NET for a network link kind, USB otherwise.
    const bool net = IsNetworkKind(KindOf(m_settings));
    optSync[1]->setIcon(Glyph(net ? QStringLiteral("NET") : QStringLiteral("USB")));
    optSync[2]->setIcon(Glyph(QStringLiteral("Both")));
}

// Example: a window hint of 500×400, a largest scroll-area hint of 300×200 and a largest page
// content of 700×450 grow the window by 400×250 to 900×650, which is then cut to the screen's
// available size. The page maximum and the content maximum may come from different pages.
QSize frmSetting::defaultSize() const
{
    // The pages scroll, so the window's own size hint knows nothing of their contents: grow
    // it by what the largest page needs beyond its scroll area, within the screen.
    QSize page;
    QSize content;
    for (int i = 0; i < tabSetting->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(tabSetting->widget(i));
        if (!scroll || !scroll->widget())
            continue;
        page = page.expandedTo(scroll->sizeHint());
        content = content.expandedTo(scroll->widget()->sizeHint());
    }
    QSize size = sizeHint();
    size.rwidth() += std::max(0, content.width() - page.width());
    size.rheight() += std::max(0, content.height() - page.height());
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    return size;
}

// Hides the window when it is visible; otherwise places it beside the main frame and shows it.
void frmSetting::Toggle(const QRect& mainFrame, int linkIconWidth)
{
    if (isVisible()) {
        hide();
        return;
    }
    auto place = [this, &mainFrame, linkIconWidth] {
        const QSize frame = frameGeometry().size();
        // Example: a main frame at left 100 and 1000 wide, this window 600 wide and an icon 20
        // wide give left = 100 + 1000 − 600 − 20 = 480, ending 20 short of the main frame's right
        // edge. A main frame no wider than this window aligns the left edges instead.
        int left = mainFrame.width() > frame.width()
                       ? mainFrame.left() + mainFrame.width() - frame.width() - linkIconWidth
                       : mainFrame.left();
        int top = mainFrame.top();
        // The screen under the main window's centre, or this window's own screen when none lies
        // there.
        const QScreen* s = QGuiApplication::screenAt(mainFrame.center());
        if (!s)
            s = screen();
        if (s) {
            const QRect avail = s->availableGeometry();
            // The max keeps the upper bound at or above the lower one, as std::clamp requires; a
            // window wider or taller than the screen is pinned to its left or top edge.
            left = std::clamp(left, avail.left(), std::max(avail.left(), avail.right() + 1 - frame.width()));
            top = std::clamp(top, avail.top(), std::max(avail.top(), avail.bottom() + 1 - frame.height()));
        }
        move(left, top);
    };
    // The first placement uses the size from before showing, which already puts the window near
    // its spot.
    place();
    show();
    // The first show can still widen the controls (they take their final sizes only on the
    // screen): place the window again for the width it really has.
    if (layout())
        layout()->activate();
    place();
}

// Filters every child that existed at construction. An F1–F12 press in any of them goes to the
// host and is consumed, so the child never handles it, and activateWindow then asks for this
// window to be active.
bool frmSetting::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12) {
            m_host.FunctionKey(k->key(), k->modifiers());
            activateWindow();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Does the same for a key that reaches the window itself rather than a filtered child.
void frmSetting::keyPressEvent(QKeyEvent* e)
{
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) {
        m_host.FunctionKey(e->key(), e->modifiers());
        activateWindow();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void frmSetting::closeEvent(QCloseEvent* e)
{
    // The window stays loaded; closing it only hides it.
    e->ignore();
    hide();
}

// Activate runs before the base handler, so the title and camera lists are current when the window
// appears.
void frmSetting::showEvent(QShowEvent* e)
{
    Activate();
    QMainWindow::showEvent(e);
}

void frmSetting::changeEvent(QEvent* e)
{
    // Only gaining activation counts; losing it does nothing here.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
    QMainWindow::changeEvent(e);
}
