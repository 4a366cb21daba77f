#include "mainwindow/frmterm.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "app/eventpump.h"
#include "app/frmabout.h"
#include "app/programpaths.h"
#include "commands/commandtoolbars.h"
#include "image/bitmapfile.h"
#include "image/imagearea.h"
#include "link/framing.h"
#include "link/portscoutclient.h"
#include "link/qtserialport.h"
#include "link/receivepath.h"
#include "link/transmitpath.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "mainwindow/linkpictures.h"
#include "mainwindow/logfile.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/progresspanel.h"
#include "mainwindow/readerlist.h"
#include "mainwindow/rxviews.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kHelpLine1 =
    "[F1]version   [F3]        [F5]sync    [F8]exec macro [F9]capture  [F11]save image [F12]save log";
const char* const kHelpLine2 =
    "[F1]property  [F3]cheese  [F5]nocam   [F8]send file  [F9]capture  [F11]save image [F12]clear log";

const int kSpeeds[] = {9600, 19200, 38400, 57600, 115200};

// Shift+Ctrl+0..4: the digit keys, as plain or shifted (US layout) characters; -1 for others.
int SpeedDigitKey(int key)
{
    switch (key) {
    case Qt::Key_0: case Qt::Key_ParenRight: return 0;
    case Qt::Key_1: case Qt::Key_Exclam: return 1;
    case Qt::Key_2: case Qt::Key_At: return 2;
    case Qt::Key_3: case Qt::Key_NumberSign: return 3;
    case Qt::Key_4: case Qt::Key_Dollar: return 4;
    default: return -1;
    }
}

// Shift+Ctrl with the backslash key (one speed up) or the quote key (one speed down).
int SpeedStepKey(int key)
{
    switch (key) {
    case Qt::Key_Backslash: case Qt::Key_Bar: return +1;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return -1;
    default: return 0;
    }
}

// Receives the power-resume notice of logind and hands it to the window.
class ResumeListener : public QObject {
    Q_OBJECT
public:
    explicit ResumeListener(std::function<void()> onResume, QObject* parent)
        : QObject(parent), m_onResume(std::move(onResume)) {}
public slots:
    void prepareForSleep(bool goingToSleep)
    {
        if (!goingToSleep && m_onResume)
            m_onResume();
    }
private:
    std::function<void()> m_onResume;
};

QLineEdit* HexBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(2);
    box->setFixedWidth(28);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

} // namespace

frmTerm::frmTerm(AppState& state, std::unique_ptr<SerialPort> rs232c, std::unique_ptr<SerialPort> usb,
                 QWidget* parent)
    : QMainWindow(parent), m_state(state), m_history(std::make_unique<CommandHistory>())
{
    setObjectName(QStringLiteral("frmTerm"));
    m_appTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (m_appTitle.isEmpty())
        m_appTitle = QStringLiteral("Veltrim");
    setWindowTitle(m_appTitle);
    resize(1240, 780);

    if (!rs232c)
        rs232c = std::make_unique<QtSerialPort>();
    if (!usb)
        usb = std::make_unique<QtSerialPort>();
    rs232c->setObjectName(QStringLiteral("comRS232C"));
    usb->setObjectName(QStringLiteral("comUSB"));

    m_state.HexCaptureStream.clear();
    ResetPictureStores(m_state);
    m_state.HeaderText = "\r";
    m_state.TerminatorText = "\r";
    m_state.ReplyCapture = 0;
    m_state.TcpConnected = false;
    m_state.TcpSendDone = true;

    buildMenus();
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setCentralWidget(central);
    buildToolbarStrip();
    outer->addWidget(picCmd);
    buildTerminal();
    outer->addWidget(picTerm, 1);
    picHelp = new QLabel(QString::fromLatin1(kHelpLine1) + u'\n' + QString::fromLatin1(kHelpLine2), central);
    picHelp->setObjectName(QStringLiteral("picHelp"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    picHelp->setFont(mono);
    picHelp->setStyleSheet(QStringLiteral("background: #ffffe0; border: 1px solid gray;"));
    picHelp->hide();
    outer->addWidget(picHelp);

    m_link = std::make_unique<LinkControl>(m_state, *this, std::move(rs232c), std::move(usb));
    auto finder = std::make_shared<PortscoutClient>();
    m_link->setPortFinder([finder](int after, QString* error) {
        const auto r = finder->Portscout(after);
        if (!r) {
            if (error)
                *error = finder->errorString();
            return -1;
        }
        return *r;
    });
    m_tx = std::make_unique<TransmitPath>(m_state, *m_link, [this](const QString& t) { m_views->showBoth(t); });

    logFile = new LogFile(CodePage::forSystem(m_state.settings.JapaneseSystem), LogFile::standardUi(this), this);
    m_views->logWriter = [this](const QString& shown) { logFile->write(shown); };
    connect(logFile, &LogFile::captionSuffixChanged, this, [this](const QString& suffix) {
        m_logSuffix = suffix;
        setWindowTitle(m_appTitle + m_logSuffix);
    });
    connect(logFile, &LogFile::openChanged, mnuLog, &QAction::setChecked);
    connect(logFile, &LogFile::openChanged, toolbars, &CommandToolbars::setLogButtons);
    m_dispatcher = std::make_unique<CommandDispatcher>(m_state, *this, &toolbars->model());
    m_dispatcher->registerKey(QStringLiteral("$$LogSave$$"), [this] { logFile->toggle(); });
    m_dispatcher->registerKey(QStringLiteral("$$LogClear$$"), [this] { ClearText(); });
    toolbars->setConfigToolActions(configToolActions.value(1), configToolActions.value(2), configToolActions.value(3));
    toolbars->setFocusTarget(picCmd);
    connect(mnuLog, &QAction::triggered, logFile, [this] {
        mnuLog->setChecked(logFile->isOpen());
        logFile->toggle();
    });

    // Tool windows stay loaded, hidden, for the life of the main window.
    hexTool = new frmHEX(m_state, *this, this);
    hexTool->setWindowFlag(Qt::Window);
    hexTool->hide();
    wireLink();
    watchPowerResume();

    // Pacing defaults: a Japanese system on USB or TCP packs and delays.
    const bool japanese = CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem);
    chkDelay->setChecked(true);
    chkPacked->setChecked(japanese && (m_state.settings.InterfaceKind == 1 || m_state.settings.InterfaceKind == 3));
    if (japanese)
        txtTxData->setFont(QFont(QString::fromUtf8("ＭＳ ゴシック")));
    chkACK->setChecked(m_state.settings.AckEnabled);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen->availableGeometry().height() * 15 <= 9000)
            setWindowState(windowState() | Qt::WindowMaximized);
    }

    ShowConfigTools(m_state.settings.FenwrightMode != 0);
    if (m_state.settings.QuoddlexMode == 1) {
        m_toolsOn = true;
        picTool0->setPixmap(LinkPictures::lamp(true).scaled(20, 20));
        picProduct->show();
    }
    fraFILE->move(0, 0);

    qApp->installEventFilter(this);
    m_link->fncComm_Open();
    ConnectTimeConfigSave();
    Activate();
}

frmTerm::~frmTerm()
{
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------- building

void frmTerm::buildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuLog = mnuFile->addAction(QStringLiteral("&Log..."));
    mnuLog->setObjectName(QStringLiteral("mnuLog"));
    mnuLog->setCheckable(true);
    mnuTransfer = mnuFile->addAction(QStringLiteral("&Transfer"));
    mnuTransfer->setObjectName(QStringLiteral("mnuTransfer"));
    mnuTransfer->setEnabled(false);
    mnuFile->addSeparator();
    mnuQuit = mnuFile->addAction(QStringLiteral("Quit(&X)"));
    mnuQuit->setObjectName(QStringLiteral("mnuQuit"));
    connect(mnuQuit, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("$$Close$$")); });

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    QAction* font = mnuView->addAction(QStringLiteral("&Font"));
    font->setObjectName(QStringLiteral("mnuFont"));
    connect(font, &QAction::triggered, this, &frmTerm::SubSelectFont);
    mnuShowControlCode = mnuView->addAction(QStringLiteral("Show &Control Code"));
    mnuShowControlCode->setObjectName(QStringLiteral("mnuShowControlCode"));
    mnuShowControlCode->setCheckable(true);
    connect(mnuShowControlCode, &QAction::triggered, this, [this] {
        m_views->SubShowControlCode();
        mnuShowControlCode->setChecked(m_views->controlCodeShown());
        picHeader->raise();
        picTerminater->raise();
        txtTxData->raise();
        cboTxData->raise();
    });
    QAction* clear = mnuView->addAction(QStringLiteral("&Clear Text"));
    clear->setObjectName(QStringLiteral("mnuClearText"));
    connect(clear, &QAction::triggered, this, &frmTerm::ClearText);

    mnuSetup = menuBar()->addMenu(QStringLiteral("&Setup"));
    mnuSetup->setObjectName(QStringLiteral("mnuSetup"));
    const struct { int kind; const char* caption; const char* name; } kinds[] = {
        {0, "&COM Property", "mnuCOM"}, {1, "&USB Property", "mnuUSB"}, {3, "&TCP Client", "mnuTCP"},
        {4, "U&DP Client", "mnuUDP"}, {5, "TCP &Server", "mnuServer"},
    };
    for (const auto& k : kinds) {
        QAction* a = mnuSetup->addAction(QString::fromLatin1(k.caption));
        a->setObjectName(QString::fromLatin1(k.name));
        a->setCheckable(true);
        const int kind = k.kind;
        connect(a, &QAction::triggered, this, [this, kind] {
            setKindChecked(m_state.settings.InterfaceKind);
            m_link->selectKind(kind);
            ClickCommandMenu(QStringLiteral("$$ComSettings$$"));
        });
        mnuKind[kind] = a;
    }
    mnuSetup->addSeparator();
    mnu9600 = mnuSetup->addAction(QStringLiteral("  &9600bps"));
    mnu9600->setObjectName(QStringLiteral("mnu9600"));
    mnu9600->setCheckable(true);
    connect(mnu9600, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("9600bps")); Activate(); });
    mnu115k = mnuSetup->addAction(QStringLiteral("  &115kbps"));
    mnu115k->setObjectName(QStringLiteral("mnu115k"));
    mnu115k->setCheckable(true);
    connect(mnu115k, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("115200bps")); Activate(); });
    mnuSetup->addSeparator();
    QMenu* header = mnuSetup->addMenu(QStringLiteral("&Header"));
    header->setObjectName(QStringLiteral("mnuHeader"));
    for (int i = 0; i < static_cast<int>(Framing::kHeaderPresets.size()); ++i)
        connect(header->addAction(QString::fromLatin1(Framing::kHeaderPresets[i].caption)), &QAction::triggered,
                this, [this, i] { ApplyHeaderPreset(i); });
    QMenu* term = mnuSetup->addMenu(QStringLiteral("&Termnator"));
    term->setObjectName(QStringLiteral("mnuTermnator"));
    for (int i = 0; i < static_cast<int>(Framing::kTerminatorPresets.size()); ++i)
        connect(term->addAction(QString::fromLatin1(Framing::kTerminatorPresets[i].caption)), &QAction::triggered,
                this, [this, i] { ApplyTerminatorPreset(i); });

    mnuBitmap = menuBar()->addMenu(QStringLiteral("&Bitmap"));
    mnuBitmap->setObjectName(QStringLiteral("mnuBitmap"));
    // Items whose capture and viewer work is still to come are present and disabled.
    mnuBitmap->addAction(QStringLiteral("&Get Image"))->setEnabled(false);
    mnuBitmap->addSeparator();
    for (const char* item : {"&Single", "&Multi"})
        mnuBitmap->addAction(QString::fromLatin1(item))->setEnabled(false);
    mnuBitmap->addSeparator();
    for (int k = 0; k < 3; ++k) {
        QAction* a = mnuBitmap->addAction(QStringLiteral("&Image%1").arg(k + 1));
        a->setObjectName(QStringLiteral("mnuImage%1").arg(k + 1));
        connect(a, &QAction::triggered, this, [this, k] { picImage->SetSelectedViewer(k); });
    }
    mnuBitmap->addSeparator();
    for (const char* item : {"1/&1 (Image Size)", "1/&2 (Image Size)", "1/&4 (Image Size)", "1/&8 (Image Size)"})
        mnuBitmap->addAction(QString::fromLatin1(item))->setEnabled(false);
    for (const char* item : {"OK&,NG", "&OK", "&NG", "&USER"}) {
        QAction* a = mnuBitmap->addAction(QString::fromLatin1(item));
        a->setEnabled(false);
        a->setVisible(false);
    }
    mnuBitmap->addSeparator();
    mnuSaveImage = mnuBitmap->addAction(QStringLiteral("Save &Image"));
    mnuSaveImage->setObjectName(QStringLiteral("mnuSaveImage"));
    connect(mnuSaveImage, &QAction::triggered, this, [this] {
        if (picImage->cmdBitmapSave->isEnabled())
            picImage->SaveImageMenu();
    });
    mnuBitmap->addAction(QStringLiteral("&Clear Image"))->setEnabled(false);
    // The area and coordinate menus belong to the viewers' marking; hidden from the start.
    for (const char* title : {"&Area", "&Coodinate"}) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(title));
        m->menuAction()->setVisible(false);
    }

    mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    const struct { const char* caption; const char* tag; bool config; } tools[] = {
        {"&Macro", "$$ExecMacro$$", false},
        {nullptr, "$$", true},
        {"&Load Imager Config", "$$LoadConfig$$", true},
        {"Setup &Imager", "$$SetupImager$$", true},
        {"&Save Imager Config", "$$SaveConfig$$", true},
        {"&Histgram", "$$Histgram$$", false},
    };
    for (const auto& t : tools) {
        QAction* a = t.caption ? mnuTools->addAction(QString::fromLatin1(t.caption)) : mnuTools->addSeparator();
        a->setData(QString::fromLatin1(t.tag));
        if (t.caption) {
            const QString tag = QString::fromLatin1(t.tag);
            connect(a, &QAction::triggered, this, [this, tag] { ClickCommandMenu(tag); });
        }
        if (t.config)
            configToolActions << a;
        else
            a->setEnabled(false);   // the macro interpreter and histogram window come later
    }

    mnuWindow = menuBar()->addMenu(QStringLiteral("&Window"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    mnuAlwaysOnTop = mnuWindow->addAction(QStringLiteral("&Always on Top"));
    mnuAlwaysOnTop->setObjectName(QStringLiteral("mnuAlwaysOnTop"));
    mnuAlwaysOnTop->setCheckable(true);
    connect(mnuAlwaysOnTop, &QAction::toggled, this, &frmTerm::setTopMost);
    QAction* reset = mnuWindow->addAction(QStringLiteral("&Reset Bitmap Locations"));
    reset->setObjectName(QStringLiteral("mnuResetBitmap"));
    reset->setEnabled(false);
    mnuWindow->addSeparator();
    mnuHexDump = mnuWindow->addAction(QStringLiteral("&Hex Dump"));
    mnuHexDump->setObjectName(QStringLiteral("mnuHexDump"));
    connect(mnuHexDump, &QAction::triggered, this, &frmTerm::ShowHexTool);
    mnuWindow->addSeparator();
    auto* tiling = new QActionGroup(this);
    mnuTileHorizontally = mnuWindow->addAction(QStringLiteral("Tile Windows &Horizontally"));
    mnuTileHorizontally->setObjectName(QStringLiteral("mnuTileHorizontally"));
    mnuTileVertically = mnuWindow->addAction(QStringLiteral("Tile Windows &Vertically"));
    mnuTileVertically->setObjectName(QStringLiteral("mnuTileVertically"));
    for (QAction* a : {mnuTileHorizontally, mnuTileVertically}) {
        a->setCheckable(true);
        tiling->addAction(a);
    }
    mnuTileVertically->setChecked(true);
    connect(mnuTileHorizontally, &QAction::triggered, this, [this] { tileVertically(false); });
    connect(mnuTileVertically, &QAction::triggered, this, [this] { tileVertically(true); });

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About..."));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("$$Version$$")); });
}

void frmTerm::buildToolbarStrip()
{
    picCmd = new QWidget(this);
    picCmd->setObjectName(QStringLiteral("picCmd"));
    auto* row = new QHBoxLayout(picCmd);
    row->setContentsMargins(4, 2, 4, 2);
    toolbars = new CommandToolbars(m_state, picCmd);
    for (int i = 0; i < 5; ++i)
        row->addWidget(toolbars->toolbar(i));
    row->addStretch(1);
    connect(toolbars, &CommandToolbars::commandKey, this, &frmTerm::ClickCommandMenu);
    connect(toolbars, &CommandToolbars::toggleHexTool, this, [this] {
        if (m_state.settings.InterfaceKind == 5)
            return;
        if (hexTool->isVisible()) {
            hexTool->hide();
            return;
        }
        // Beside the link icon, along the main window's top edge.
        const QRect g = frameGeometry();
        hexTool->move(g.left() + g.width() - hexTool->frameGeometry().width() - picComm->width(), g.top());
        ShowHexTool();
    });

    picComm = new QLabel(picCmd);
    picComm->setObjectName(QStringLiteral("picComm"));
    picComm->setPixmap(LinkPictures::link(LinkPictures::Link::Down));
    picComm->setCursor(Qt::PointingHandCursor);
    picComm->setMouseTracking(true);
    picComm->installEventFilter(this);
    row->addWidget(picComm);

    picTool0 = new QLabel(picCmd);
    picTool0->setObjectName(QStringLiteral("picTool0"));
    picTool0->setPixmap(LinkPictures::lamp(false).scaled(20, 20));
    picTool0->setToolTip(QStringLiteral("Tools"));
    picTool0->installEventFilter(this);
    row->addWidget(picTool0);

    cboModel = new QComboBox(picCmd);
    cboModel->setObjectName(QStringLiteral("cboModel"));
    cboModel->addItems({QStringLiteral("0: default"), QStringLiteral("1: 7720/7721/7722"), QStringLiteral("2: 77"),
                        QStringLiteral("3: 774/7741/7742"), QStringLiteral("4: 9400")});
    connect(cboModel, &QComboBox::activated, this, [this](int family) {
        m_state.settings.ModelFamily = family;
        Activate();
    });
    row->addWidget(cboModel);

    picCopylight = new QLabel(QStringLiteral("Veltrim"), picCmd);
    picCopylight->setObjectName(QStringLiteral("picCopylight"));
    picCopylight->setFrameShape(QFrame::Panel);
    picCopylight->setFrameShadow(QFrame::Sunken);
    picCopylight->setMargin(4);
    picCopylight->installEventFilter(this);
    row->addWidget(picCopylight);

    picLine0 = new QWidget(picCmd);
    picLine0->setObjectName(QStringLiteral("picLine0"));
    auto* lampRow = new QHBoxLayout(picLine0);
    lampRow->setContentsMargins(0, 0, 0, 0);
    const char* lampNames[4] = {"DSR", "DTR", "CTS", "RTS"};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(lampNames[i]), picLine0);
        lamps[i] = new QLabel(picLine0);
        lamps[i]->setObjectName(QStringLiteral("lamp") + QString::fromLatin1(lampNames[i]));
        lamps[i]->setPixmap(LinkPictures::lamp(false));
        lamps[i]->installEventFilter(this);
        lampRow->addWidget(lamps[i]);
        lampRow->addWidget(caption);
    }
    row->insertWidget(1, picLine0);
}

void frmTerm::buildTerminal()
{
    picTerm = new QWidget(this);
    picTerm->setObjectName(QStringLiteral("picTerm"));
    auto* layout = new QVBoxLayout(picTerm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    picSplit = new QSplitter(Qt::Horizontal, picTerm);
    picSplit->setObjectName(QStringLiteral("picSplitbar1"));
    picSplit->setChildrenCollapsible(false);
    picSplit->setHandleWidth(6);
    // The bar turns black while it is dragged; the handle holds the pointer meanwhile.
    picSplit->setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(button); }"
                                           "QSplitter::handle:pressed { background: black; }"));
    layout->addWidget(picSplit, 1);

    picAsciiText = new QWidget(picSplit);
    picAsciiText->setObjectName(QStringLiteral("picAsciiText"));
    auto* text = new QVBoxLayout(picAsciiText);
    text->setContentsMargins(2, 2, 2, 2);
    m_views = new RxViews(picAsciiText);
    text->addWidget(m_views->txtRxData, 1);
    text->addWidget(m_views->rtfRxData, 1);
    m_views->txtRxData->installEventFilter(this);
    m_views->rtfRxData->installEventFilter(this);
    for (QWidget* v : {static_cast<QWidget*>(m_views->txtRxData), static_cast<QWidget*>(m_views->rtfRxData)}) {
        v->setAcceptDrops(true);
        static_cast<QAbstractScrollArea*>(v)->viewport()->installEventFilter(this);
    }
    lvwRxData = new QTreeWidget(picAsciiText);
    lvwRxData->setObjectName(QStringLiteral("lvwRxData"));
    lvwRxData->setHeaderLabels({QStringLiteral("Remote"), QStringLiteral("Data")});
    lvwRxData->setRootIsDecorated(false);
    lvwRxData->hide();
    text->addWidget(lvwRxData, 1);
    txtSubData = new QPlainTextEdit(picAsciiText);
    txtSubData->setObjectName(QStringLiteral("txtSubData"));
    txtSubData->setReadOnly(true);
    txtSubData->hide();
    text->addWidget(txtSubData);
    // A server connection's collected data, shown when its row is clicked.
    connect(lvwRxData, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        txtSubData->setPlainText(item->data(1, Qt::UserRole).toString());
        txtSubData->moveCursor(QTextCursor::End);
        txtSubData->setToolTip(item->text(0));
    });
    buildTransmitRow(picAsciiText);
    buildCharPanel(picAsciiText);

    picImage = new ImageArea(m_state, picSplit);
    // Dropped pictures load only in single-image output, which the servers never use.
    picImage->DropLoadAllowed = [this] { return m_state.settings.InterfaceKind != 5; };
    picImage->setAutoFillBackground(true);
    picImage->installEventFilter(this);
    auto* image = static_cast<QVBoxLayout*>(picImage->layout());
    lblDir = new ImageFolderLabel(picImage);
    lblDir->setHooks({{}, [this] { return m_state.settings.InterfaceKind == 5; },
                      [this] { return m_state.settings.InterfaceKind == 5; }});
    image->insertWidget(0, lblDir, 0, Qt::AlignLeft);
    // Panels that float over the pictures rather than taking layout space.
    picComInfo = new PortInfoPanel(picImage);
    picComInfo->hide();
    picProduct = new QWidget(picImage);
    picProduct->setObjectName(QStringLiteral("picProduct"));
    picProduct->setAutoFillBackground(true);
    auto* product = new QVBoxLayout(picProduct);
    picCommnication0 = new QWidget(picProduct);   // the MAC-address row
    picCommnication0->setObjectName(QStringLiteral("picCommnication0"));
    auto* macRow = new QHBoxLayout(picCommnication0);
    macRow->setContentsMargins(0, 0, 0, 0);
    txtComm1 = new QLineEdit(picCommnication0);
    txtComm1->setObjectName(QStringLiteral("txtComm1"));
    txtComm1->setMaxLength(8);
    txtComm1->setPlaceholderText(QStringLiteral("MAC"));
    macRow->addWidget(txtComm1);
    product->addWidget(picCommnication0);
    auto* tcpRow = new QHBoxLayout;
    txtComm4 = new QLineEdit(picProduct);
    txtComm4->setObjectName(QStringLiteral("txtComm4"));
    txtComm5 = new QLineEdit(picProduct);
    txtComm5->setObjectName(QStringLiteral("txtComm5"));
    cmdComm4 = new QPushButton(QStringLiteral("TCP Client"), picProduct);
    cmdComm4->setObjectName(QStringLiteral("cmdComm4"));
    cmdComm4->setEnabled(false);   // the provisioning steps come later
    tcpRow->addWidget(txtComm4, 2);
    tcpRow->addWidget(txtComm5, 1);
    tcpRow->addWidget(cmdComm4);
    product->addLayout(tcpRow);
    lblProduct1 = new QLabel(picProduct);
    lblProduct1->setObjectName(QStringLiteral("lblProduct1"));
    product->addWidget(lblProduct1);
    lvwZQIM7720NET = new ReaderList(picProduct);
    lvwZQIM7720NET->installEventFilter(this);
    connect(lvwZQIM7720NET, &QTreeWidget::itemClicked, this, &frmTerm::PickReaderListRow);
    product->addWidget(lvwZQIM7720NET);
    picProduct->resize(420, 180);
    picProduct->hide();
    fraFILE = new QGroupBox(QStringLiteral("Firmware"), picImage);
    fraFILE->setObjectName(QStringLiteral("fraFILE"));
    fraFILE->resize(220, 120);
    fraFILE->installEventFilter(this);
    fraFILE->hide();
    auto* servers = new QHBoxLayout;
    lblBarcodeServer = new QLabel(picImage);
    lblBarcodeServer->setObjectName(QStringLiteral("lblBarcodeServer"));
    lblImageServer = new QLabel(picImage);
    lblImageServer->setObjectName(QStringLiteral("lblImageServer"));
    servers->addWidget(lblBarcodeServer);
    servers->addWidget(lblImageServer);
    image->addLayout(servers);
    picSplit->setStretchFactor(0, 3);
    picSplit->setStretchFactor(1, 2);

    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(4, 0, 4, 2);
    lblStartTime = new QLabel(picTerm);
    lblStartTime->setObjectName(QStringLiteral("lblStartTime"));
    lblStartTime->installEventFilter(this);
    lblDebug = new QLabel(picTerm);
    lblDebug->setObjectName(QStringLiteral("lblDebug"));
    picTransInfo = new ProgressPanel(picTerm);
    picTransInfo->setBarVisible(false);
    cmdCancelSend = new QPushButton(QStringLiteral("Cancel"), picTerm);
    cmdCancelSend->setObjectName(QStringLiteral("cmdCancelSend"));
    cmdCancelSend->hide();
    connect(cmdCancelSend, &QPushButton::clicked, this, [this] { m_state.TransferAbort = true; });
    nav->addWidget(lblStartTime);
    nav->addWidget(lblDebug);
    nav->addStretch(1);
    nav->addWidget(picTransInfo);
    nav->addWidget(cmdCancelSend);
    layout->addLayout(nav);

    connect(picComInfo, &PortInfoPanel::clicked, this, [this](Qt::KeyboardModifiers mods) {
        if (mods & Qt::ControlModifier) {
            fraFILE->setVisible(fraFILE->isHidden());
            fraFILE->raise();
            return;
        }
        picChar->setVisible(picChar->isHidden());
        if (m_state.settings.InterfaceKind == 0 || m_state.settings.InterfaceKind == 1)
            picLine0->setVisible(picLine0->isHidden());
    });

    tmrRx.setSingleShot(true);
    tmrRx.setInterval(150);
    tmrRx.setObjectName(QStringLiteral("tmrRx"));
    tmrComInfo.setSingleShot(true);
    tmrComInfo.setInterval(5000);
    tmrComInfo.setObjectName(QStringLiteral("tmrComInfo"));
    connect(&tmrComInfo, &QTimer::timeout, picComInfo, &QWidget::hide);
}

void frmTerm::buildTransmitRow(QWidget* parent)
{
    auto* row = new QHBoxLayout;
    picHeader = new QWidget(parent);
    picHeader->setObjectName(QStringLiteral("picHeader"));
    auto* h = new QHBoxLayout(picHeader);
    h->setContentsMargins(0, 0, 0, 0);
    picTerminater = new QWidget(parent);
    picTerminater->setObjectName(QStringLiteral("picTerminater"));
    auto* t = new QHBoxLayout(picTerminater);
    t->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        txtHead[i] = HexBox(picHeader, QStringLiteral("txtHead%1").arg(i));
        h->addWidget(txtHead[i]);
        txtTerm[i] = HexBox(picTerminater, QStringLiteral("txtTerm%1").arg(i));
        t->addWidget(txtTerm[i]);
        for (QLineEdit* box : {txtHead[i], txtTerm[i]}) {
            box->installEventFilter(this);
            box->setContextMenuPolicy(Qt::NoContextMenu);
        }
    }
    picHeader->installEventFilter(this);
    picTerminater->installEventFilter(this);
    picHeader->setToolTip(QStringLiteral("Header"));
    picTerminater->setToolTip(QStringLiteral("Terminator"));

    txtTxData = new QLineEdit(parent);
    txtTxData->setObjectName(QStringLiteral("txtTxData"));
    txtTxData->setMinimumWidth(510 / 15);
    txtTxData->installEventFilter(this);
    connect(txtTxData, &QLineEdit::returnPressed, this, &frmTerm::SubmitTransmitBox);

    cboTxData = new QComboBox(parent);
    cboTxData->setObjectName(QStringLiteral("cboTxData"));
    cboTxData->setMinimumWidth(120);
    connect(cboTxData, &QComboBox::activated, this, [this](int i) {
        txtTxData->setText(cboTxData->itemText(i));
        txtTxData->setFocus();
        txtTxData->end(false);
    });

    cmdTxASCII = new QToolButton(parent);
    cmdTxASCII->setObjectName(QStringLiteral("cmdTxASCII"));
    cmdTxASCII->setText(QStringLiteral("ASC"));
    cmdTxASCII->setToolTip(QStringLiteral("Text / hexadecimal transmit"));
    connect(cmdTxASCII, &QToolButton::clicked, this, [this] {
        m_hexMode = !m_hexMode;
        cmdTxASCII->setText(m_hexMode ? QStringLiteral("HEX") : QStringLiteral("ASC"));
        txtTxData->clear();
        txtTxData->setFocus();
    });

    row->addWidget(picHeader);
    row->addWidget(txtTxData, 1);
    row->addWidget(picTerminater);
    row->addWidget(cboTxData);
    row->addWidget(cmdTxASCII);
    picImageCount = new ImageCounter(m_state.MultiCounter, parent);
    picImageCount->setMaximumWidth(180);
    row->addWidget(picImageCount);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

void frmTerm::buildCharPanel(QWidget* parent)
{
    picChar = new QWidget(parent);
    picChar->setObjectName(QStringLiteral("picChar"));
    auto* row = new QHBoxLayout(picChar);
    row->setContentsMargins(0, 0, 0, 0);
    cboChar = new QComboBox(picChar);
    cboChar->setObjectName(QStringLiteral("cboChar"));
    for (const char* name : Framing::kControlNames)
        cboChar->addItem(QString::fromLatin1(name));
    cboChar->setCurrentIndex(3);
    txtChar = HexBox(picChar, QStringLiteral("txtChar"));
    txtChar->setText(QStringLiteral("03"));
    txtChar->installEventFilter(this);
    connect(cboChar, &QComboBox::activated, this, [this](int i) {
        txtChar->setText(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
    });
    row->addWidget(cboChar);
    row->addWidget(txtChar);
    auto sendByte = [this](char b) {
        fncTxChar(QByteArray(1, b));
        m_views->showBoth(CodePage::forSystem(m_state.settings.JapaneseSystem).toText(QByteArray(1, b)));
    };
    const struct { const char* caption; const char* name; int byte; } buttons[] = {
        {"Send", "cmdChar", -1}, {"NAK", "cmdNAK", 0x15}, {"ACK", "cmdACK", 0x06}, {"CAN", "cmdCAN", 0x18},
    };
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(QString::fromLatin1(b.caption), picChar);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setAutoDefault(false);
        btn->setMaximumWidth(56);
        const int byte = b.byte;
        connect(btn, &QPushButton::clicked, this, [this, byte, sendByte] {
            if (byte >= 0) {
                sendByte(static_cast<char>(byte));
                return;
            }
            bool ok = false;
            const uint v = Framing::NormaliseBox(txtChar->text()).toUInt(&ok, 16);
            sendByte(static_cast<char>(ok ? v : 0));
        });
        row->addWidget(btn);
    }
    chkACK = new QCheckBox(QStringLiteral("ACK"), picChar);
    chkACK->setObjectName(QStringLiteral("chkACK"));
    chkACK->setToolTip(QStringLiteral("protcol"));
    connect(chkACK, &QCheckBox::toggled, this, [this](bool on) { m_state.settings.AckEnabled = on; });
    row->addWidget(chkACK);
    chkDelay = new QCheckBox(QStringLiteral("Tx Delay (1ms)"), picChar);
    chkDelay->setObjectName(QStringLiteral("chkDelay"));
    chkPacked = new QCheckBox(QStringLiteral("Packed Tx"), picChar);
    chkPacked->setObjectName(QStringLiteral("chkPacked"));
    chkErrStop = new QCheckBox(QStringLiteral("RxErr Stop"), picChar);
    chkErrStop->setObjectName(QStringLiteral("chkErrStop"));
    row->addWidget(chkDelay);
    row->addWidget(chkPacked);
    row->addWidget(chkErrStop);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(picChar);
}

void frmTerm::wireLink()
{
    RxHooks hooks;
    hooks.showRtf = [this](const QString& t) { m_views->ShowRtfData(t); };
    hooks.showTxt = [this](const QString& t) { m_views->ShowTxtData(t); };
    hooks.startRxTimer = [this] { tmrRx.start(); };
    hooks.hexToolVisible = [this] { return hexTool->IsCapturing(); };
    hooks.showResponseTime = [this](qint64 ms) { picComInfo->showResponseTime(ms); };
    hooks.showLastReceive = [this](const QString& t) { lblDebug->setText(t); };
    hooks.lineChanged = [this](SerialPort* port, SerialPort::Event) {
        if (port != m_link->currentSerial())
            return;
        lamps[0]->setPixmap(LinkPictures::lamp(port->dsr()));
        lamps[2]->setPixmap(LinkPictures::lamp(port->cts()));
        const int hs = port->handshaking();
        setLinkPictures(!port->cts() && (hs == 2 || hs == 3) ? 2 : 1);
    };
    hooks.rxErrStop = [this] { return chkErrStop->isChecked(); };
    hooks.setTransmitText = [this](const QString& t) { txtTxData->setText(t); };
    hooks.beep = [] { QApplication::beep(); };
    hooks.readerListReply = [this](int mode, const QString& ip, const QString& t) {
        lvwZQIM7720NET->applyReply(mode, ip, t);
    };
    m_rx = new ReceivePath(m_state, *m_link, std::move(hooks), this);
}

void frmTerm::watchPowerResume()
{
    auto* listener = new ResumeListener([this] { m_link->reopenSerialAfterResume(); }, this);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), listener,
                    SLOT(prepareForSleep(bool)));
}

// ---------------------------------------------------------------- LinkView

void frmTerm::setKindChecked(int kind)
{
    for (int k = 0; k < 6; ++k)
        if (mnuKind[k])
            mnuKind[k]->setChecked(k == kind);
}

void frmTerm::setSpeedItems(bool enabled, bool check9600, bool check115k)
{
    mnu9600->setEnabled(enabled);
    mnu115k->setEnabled(enabled);
    mnu9600->setChecked(check9600);
    mnu115k->setChecked(check115k);
}

void frmTerm::setLampPanelEnabled(bool on)
{
    picLine0->setEnabled(on);
    picLine0->setVisible(on);
}

void frmTerm::setLinkPictures(int state)
{
    using LinkPictures::Link;
    const Link which = state == 0 ? Link::Down : state == 1 ? Link::Up : state == 2 ? Link::CtsLow : Link::Opening;
    m_linkOpening = which == Link::Opening;
    picComm->setPixmap(LinkPictures::link(which));
    setWindowIcon(LinkPictures::windowIcon(state == 2 ? Link::Up : which));
    QPalette pal = picImage->palette();
    QColor bg = state == 0 ? QColor(255, 192, 192) : (state == 1 || state == 2) ? QColor(192, 255, 255)
                                                                                 : palette().color(QPalette::Button);
    pal.setColor(QPalette::Window, bg);
    picImage->setPalette(pal);
    picProduct->setPalette(pal);
}

void frmTerm::setLinkTooltip(const QString& text)
{
    picComm->setToolTip(text);
    picImage->setToolTip(text);
}

QString frmTerm::linkTooltip() const { return picComm->toolTip(); }

void frmTerm::showPortInfo(const PortInfo& info)
{
    picComInfo->showInfo(info);
    lamps[0]->setPixmap(LinkPictures::lamp(info.dsr));
    lamps[1]->setPixmap(LinkPictures::lamp(info.dtr));
    lamps[2]->setPixmap(LinkPictures::lamp(info.cts));
    lamps[3]->setPixmap(LinkPictures::lamp(info.rts));
    if (!info.serialFramesVisible && m_state.LinkState == QLatin1String("NG"))
        setWindowIcon(LinkPictures::windowIcon(LinkPictures::Link::Down));
    picComInfo->show();
    placeFloatingPanels();
    picComInfo->raise();
    tmrComInfo.start();
}

void frmTerm::setAppTitle(const QString& title)
{
    m_appTitle = title;
    setWindowTitle(m_appTitle + m_logSuffix);
}

void frmTerm::setServerCaptions(const QString& barcode, const QString& image)
{
    lblBarcodeServer->setText(barcode);
    lblImageServer->setText(image);
}

void frmTerm::showError(const QString& text)
{
    QMessageBox::critical(this, m_appTitle, text, QMessageBox::Ok);
}

void frmTerm::showWarning(const QString& text)
{
    QMessageBox::warning(this, m_appTitle, text, QMessageBox::Ok);
}

// ---------------------------------------------------------------- operations

void frmTerm::fncComm_Close()
{
    m_link->fncComm_Close();
    activateWindow();
}

void frmTerm::fncShowProperties()
{
    if (m_state.LinkState != QLatin1String("NG"))
        m_link->fncComm_Close();
    const bool topMost = mnuAlwaysOnTop->isChecked();
    if (topMost)
        setTopMost(false);
    frmProperties dlg(m_state, *m_link, this);
    dlg.setMainAck = [this](bool on) { chkACK->setChecked(on); };
    dlg.exec();
    // A refused OK leaves the link as it was; never leave the icon saying "opening".
    setLinkPictures(m_state.LinkState == QLatin1String("NG") ? 0 : 1);
    if (topMost)
        setTopMost(true);
    if (CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem) && m_state.settings.InterfaceKind == 3)
        chkPacked->setChecked(true);
    ConnectTimeConfigSave();
}

void frmTerm::PickReaderListRow()
{
    const QList<QTreeWidgetItem*> rows = lvwZQIM7720NET->selectedItems();
    if (rows.isEmpty())
        return;
    const QTreeWidgetItem* row = rows.first();
    const NetworkReaderPick pick = PickNetworkReader(row->text(ReaderList::IpAddress), row->text(ReaderList::Port),
                                                     row->text(ReaderList::Mac), txtComm1->text());
    txtComm4->setText(pick.tcpAddress);
    txtComm5->setText(pick.tcpPort);
    if (pick.statusChanged)
        lblProduct1->setText(pick.status);
    cmdComm4->setFocus();
}

void frmTerm::ConnectTimeConfigSave()
{
    if (m_state.settings.SaveConfigOnConnect == 1 && m_state.LinkState != QLatin1String("NG") && onConnectTimeSave)
        onConnectTimeSave();
}

bool frmTerm::converterExists() const
{
    return QFileInfo::exists(ProgramPaths::inProgramFolder(m_state.settings.ConverterName));
}

void frmTerm::ShowConfigTools(bool show)
{
    const bool converter = converterExists();
    toolbars->setConfigToolsShown(show, converter);
    for (QAction* a : configToolActions) {
        a->setVisible(show);
        if (!a->isSeparator())
            a->setEnabled(converter);
    }
}

void frmTerm::RouteDroppedFile(const QString& path)
{
    if (!mnuTools->isEnabled())
        return;
    const QString ext = QFileInfo(path).suffix().toLower();
    LockMainMenus();
    if (ext == QLatin1String("prm")) {
        SetBusyIndicator(2);
        if (onDropMacro)
            onDropMacro(path);
    } else if (ext == QLatin1String("hex") || ext == QLatin1String("txt") || ext == QLatin1String("log") ||
               ext == QLatin1String("s")) {
        if (onDropTextFile)
            onDropTextFile(path);
    } else if (onDropBinaryFile) {
        onDropBinaryFile(path);
    }
    SetBusyIndicator(-11);
    UnlockMainMenus();
}

void frmTerm::SendFramed(const QString& text) { m_tx->SendFramed(text); }
void frmTerm::SendCommand(const QString& text) { m_tx->SendCommand(text); }
void frmTerm::fncTxChar(const QByteArray& bytes) { m_tx->fncTxChar(bytes); }
void frmTerm::ShowTxtData(const QString& text) { m_views->ShowTxtData(text); }
void frmTerm::ShowRtfData(const QString& text) { m_views->ShowRtfData(text); }

void frmTerm::ClickCommandMenu(const QString& key)
{
    if (m_dispatcher)
        m_dispatcher->ClickCommandMenu(key);
}

void frmTerm::showViewSelect(int counter)
{
    // The setup panel arrives with the imager setup test; until then the terminal stays.
    Q_UNUSED(counter);
    picTerm->show();
    picTerm->raise();
}


void frmTerm::ClearText()
{
    for (int i = 0; i < lvwRxData->topLevelItemCount(); ++i)
        lvwRxData->topLevelItem(i)->setData(1, Qt::UserRole, QString());
    txtSubData->clear();
    txtSubData->hide();
    m_views->clear();
    txtTxData->clear();
    lvwRxData->clear();
}
void frmTerm::reportNotAvailable(const QString& key)
{
    statusBar()->showMessage(key + QStringLiteral(" is not available in this version"), 5000);
}

QString frmTerm::programName() const
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool frmTerm::confirmTerminate(const QString& question)
{
    return QMessageBox::warning(this, m_appTitle, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void frmTerm::closeMainWindow() { close(); }

void frmTerm::showAboutBox()
{
    frmAbout box(m_state.settings, this);
    box.exec();
}

bool frmTerm::alwaysOnTop() const { return mnuAlwaysOnTop->isChecked(); }

void frmTerm::setStartTime(const QString& text) { lblStartTime->setText(text); }

void frmTerm::SubmitTransmitBox()
{
    const QString text = txtTxData->text();
    if (text.isEmpty())
        return;
    m_history->add(text);
    cboTxData->clear();
    cboTxData->addItems(m_history->entries());
    cboTxData->setCurrentIndex(-1);
    txtTxData->clear();
    if (!m_hexMode) {
        SendCommand(text);
        return;
    }
    const QByteArray bytes = Framing::BytesFromHexLine(text);
    for (const char b : bytes)
        fncTxChar(QByteArray(1, b));
}

void frmTerm::FramingBoxLeft(QLineEdit* box, bool header)
{
    box->setText(Framing::NormaliseBox(box->text()));
    recomputeFraming(header);
}

void frmTerm::recomputeFraming(bool headerEdited)
{
    Framing::Recompute({txtHead[0]->text(), txtHead[1]->text()}, {txtTerm[0]->text(), txtTerm[1]->text()},
                       headerEdited, chkErrStop->isChecked(), m_state.HeaderText, m_state.TerminatorText);
}

void frmTerm::ApplyHeaderPreset(int index)
{
    const auto& p = Framing::kHeaderPresets[static_cast<size_t>(index)];
    txtHead[0]->setText(QString::fromLatin1(p.first));
    txtHead[1]->setText(QString::fromLatin1(p.second));
    recomputeFraming(true);
    if (txtTxData->isEnabled())
        txtTxData->setFocus();
}

void frmTerm::ApplyTerminatorPreset(int index)
{
    const auto& p = Framing::kTerminatorPresets[static_cast<size_t>(index)];
    txtTerm[0]->setText(QString::fromLatin1(p.first));
    txtTerm[1]->setText(QString::fromLatin1(p.second));
    recomputeFraming(false);
    if (txtTxData->isEnabled())
        txtTxData->setFocus();
}

void frmTerm::SetBusyIndicator(int mode)
{
    if (mode == 2) {
        chkDelay->setChecked(false);
        chkPacked->setChecked(true);
    } else if (mode == 0) {
        chkDelay->setChecked(true);
        chkPacked->setChecked(false);
    }
}

void frmTerm::LockMainMenus()
{
    for (QMenu* m : {mnuTools, mnuBitmap, mnuHelp, mnuSetup})
        m->setEnabled(false);
    mnuTransfer->setEnabled(false);
    mnuQuit->setEnabled(false);
    picCopylight->setEnabled(false);
    toolbars->toolbar(std::clamp(m_state.settings.ModelFamily, 0, 4))->setEnabled(false);
}

void frmTerm::UnlockMainMenus()
{
    for (QMenu* m : {mnuTools, mnuBitmap, mnuHelp, mnuSetup})
        m->setEnabled(true);
    mnuQuit->setEnabled(true);
    picCopylight->setEnabled(true);
    toolbars->toolbar(std::clamp(m_state.settings.ModelFamily, 0, 4))->setEnabled(true);
}

void frmTerm::Activate()
{
    const ProgramSettings& s = m_state.settings;
    picCommnication0->setVisible(s.QuoddlexMode != 0);
    const bool develop = s.DevelopMode != 0;
    lblDebug->setVisible(develop);
    lblStartTime->setVisible(develop);
    picImage->cmdBitmapLoad->setVisible(develop);
    cboModel->setVisible(develop);
    cboModel->setCurrentIndex(std::clamp(s.ModelFamily, 0, 4));

    // Link kinds each model family can use.
    const int family = s.ModelFamily;
    const bool net = family == 1 || family == 3;
    mnuKind[1]->setEnabled(family != 3 && (family != 4 || mnuKind[1]->isEnabled()));
    for (int k : {3, 4, 5})
        mnuKind[k]->setEnabled(net);

    toolbars->applyLinkState(s.InterfaceKind, s.SerialSettings);
    toolbars->applyModelFamily(s.ModelFamily, s.InterfaceKind);

    // The TCP servers show their list and captions instead of the transmit row.
    const bool server = s.InterfaceKind == 5;
    txtTxData->setEnabled(!server);
    picHeader->setEnabled(!server);
    picTerminater->setEnabled(!server);
    lblBarcodeServer->setVisible(server);
    lblImageServer->setVisible(server);
    if (!server)
        lvwRxData->hide();
    const bool transmitRow = !(server && lvwRxData->isVisible());
    for (QWidget* w : {picHeader, picTerminater, static_cast<QWidget*>(txtTxData), static_cast<QWidget*>(cboTxData)})
        w->setVisible(transmitRow);
    if (server && lvwRxData->isVisible())
        lvwRxData->raise();
    if (txtTxData->isEnabled() && isActiveWindow())
        txtTxData->setFocus();
}

void frmTerm::tileVertically(bool vertical)
{
    picSplit->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    picSplit->setObjectName(vertical ? QStringLiteral("picSplitbar1") : QStringLiteral("picSplitbar2"));
    (vertical ? mnuTileVertically : mnuTileHorizontally)->setChecked(true);
}

void frmTerm::setTopMost(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(hexTool)}) {
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible)
            w->show();
    }
}

void frmTerm::SubSelectFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_views->txtRxData->font(), this);
    if (!ok)
        return;
    m_views->txtRxData->setFont(chosen);
    m_views->rtfRxData->setFont(chosen);
    txtSubData->setFont(chosen);
}

void frmTerm::ShowHexTool()
{
    hexTool->show();
    hexTool->raise();
    hexTool->activateWindow();
}

void frmTerm::FunctionKey(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    handleFunctionKey(&e);
}

void frmTerm::ActivateMainWindow()
{
    activateWindow();
    raise();
}

void frmTerm::placeFloatingPanels()
{
    picComInfo->adjustSize();
    picComInfo->move(std::max(0, picImage->width() - picComInfo->width() - 4), 4);
    picProduct->move(4, std::max(0, picImage->height() - picProduct->height() - 40));
    fraFILE->move(std::clamp(fraFILE->x(), 0, std::max(0, picImage->width() - fraFILE->width())),
                  std::clamp(fraFILE->y(), 0, std::max(0, picImage->height() - fraFILE->height())));
}

void frmTerm::dragFrame(QMouseEvent* me, QEvent::Type type)
{
    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
        m_frameGrab = me->position().toPoint();
    else if (type == QEvent::MouseMove && (me->buttons() & Qt::LeftButton))
        fraFILE->move(fraFILE->mapToParent(me->position().toPoint() - m_frameGrab));
}

void frmTerm::stepSpeed(int direction)
{
    const int speed = m_state.settings.SerialSettings.section(u',', 0, 0).toInt();
    int next = 0;
    if (direction > 0) {
        next = 9600;
        for (int i = 0; i < 4; ++i)
            if (speed == kSpeeds[i])
                next = kSpeeds[i + 1];
        if (speed == 115200)
            next = 115200;
    } else {
        next = speed;
        for (int i = 1; i < 5; ++i)
            if (speed == kSpeeds[i])
                next = kSpeeds[i - 1];
    }
    ClickCommandMenu(QString::number(next) + QStringLiteral("bps"));
}

// ---------------------------------------------------------------- keyboard and mouse

void frmTerm::updateHelpStrip(Qt::KeyboardModifiers mods)
{
    if (mods & Qt::AltModifier)
        return;
    picHelp->setVisible((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier));
}

bool frmTerm::handleFunctionKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (m_state.MacroRunning)
        return false;
    updateHelpStrip(mods);
    if (mods & Qt::AltModifier)
        return false;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool both = mods == (Qt::ShiftModifier | Qt::ControlModifier);
    const bool none = mods == Qt::NoModifier;
    QString key;
    switch (e->key()) {
    case Qt::Key_F1: key = none ? "$$Version$$" : shift ? "$$ComSettings$$" : ctrl ? "PRNTTRC" : ""; break;
    case Qt::Key_F2: key = ctrl ? "PRNTTRCOLD" : ""; break;
    case Qt::Key_F3:
        if (ctrl) { txtTxData->setText(QStringLiteral("FWRITE=Image1.BMP")); return true; }
        key = shift ? "cheese" : "";
        break;
    case Qt::Key_F4:
        if (ctrl) { txtTxData->setText(QStringLiteral("BMP=Image1.BMP")); return true; }
        break;
    case Qt::Key_F5: key = none ? "g" : shift ? "nocam" : ""; break;
    case Qt::Key_F8: key = none ? "$$ExecMacro$$" : shift ? "$$Send File$$" : ctrl ? "EXIT" : ""; break;
    case Qt::Key_F9:
        if (none || shift) {
            if (!cmdCancelSend->isHidden())
                cmdCancelSend->click();
            return true;
        }
        key = ctrl ? "UPDATE" : "";
        break;
    case Qt::Key_F11:
        if (none || shift) {
            // Image3, when chosen, stays; otherwise Image1, or Image2 with Shift.
            if (picImage->SelectedViewer() != 2)
                picImage->SetSelectedViewer(shift ? 1 : 0);
            picImage->cmdBitmapSave->click();
            return true;
        }
        key = ctrl ? "SUMCHK=FF,FF,FF,FF" : "";
        break;
    case Qt::Key_F12: key = none ? "$$LogSave$$" : shift ? "$$LogClear$$" : ctrl ? "FWRITE=decApp2" : ""; break;
    default:
        break;
    }
    if (both) {
        // With Shift held the platform reports the shifted character of the key; accept both.
        const int digit = SpeedDigitKey(e->key());
        if (digit >= 0)
            key = QString::number(kSpeeds[digit]) + QStringLiteral("bps");
        const int step = SpeedStepKey(e->key());
        if (step != 0) {
            if (!m_link->anyImageTransferBusy())
                stepSpeed(step);
            return true;
        }
    }
    if (key.isEmpty())
        return false;
    if (!m_link->anyImageTransferBusy())
        ClickCommandMenu(key);
    return true;
}

bool frmTerm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lvwZQIM7720NET && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)
            return false;
        if (ke->key() >= Qt::Key_F1 && ke->key() <= Qt::Key_F12)
            return handleFunctionKey(ke);
        int shift = 0;
        if (ke->modifiers() & Qt::ShiftModifier) shift |= 1;
        if (ke->modifiers() & Qt::ControlModifier) shift |= 2;
        if (ke->modifiers() & Qt::AltModifier) shift |= 4;
        // Letters and digits have the same codes as the key codes the message names.
        const int code = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ? 13
                         : ke->key() < 0x100 ? ke->key() : static_cast<int>(ke->nativeVirtualKey());
        bool pick = false;
        const QString message = NetworkReaderListKey(code, shift, &pick);
        if (pick)
            PickReaderListRow();
        else if (!message.isEmpty())
            QMessageBox::information(this, m_appTitle, message);
        return true;
    }
    // The window sees keys before its controls.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyRelease) {
                updateHelpStrip(ke->modifiers());
                return false;
            }
            if (handleFunctionKey(ke))
                return true;
            if (m_state.MacroRunning) {
                const bool escOrEnter = ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return ||
                                        ke->key() == Qt::Key_Enter;
                if (escOrEnter || (txtTxData->text().isEmpty() && !ke->text().isEmpty())) {
                    m_state.MacroKeys += escOrEnter ? QString(QChar(ke->key() == Qt::Key_Escape ? 27 : 13)) : ke->text();
                    return true;
                }
            }
            // Typing anywhere goes to the transmit box; text boxes keep their keys.
            const bool textBox = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
            const bool view = w == m_views->txtRxData || w == m_views->rtfRxData ||
                              w->parent() == m_views->txtRxData || w->parent() == m_views->rtfRxData;
            if (!textBox && txtTxData->isEnabled()) {
                const QString t = ke->text();
                if (view && (ke->matches(QKeySequence::Copy) || ke->matches(QKeySequence::SelectAll)))
                    return false;
                if (view && ke->matches(QKeySequence::Cut)) {   // the views are read-only: cut copies
                    if (auto* plain = qobject_cast<QPlainTextEdit*>(w->parent() == m_views->txtRxData ? w->parent() : w))
                        plain->copy();
                    else if (auto* rich = qobject_cast<QTextEdit*>(w->parent() == m_views->rtfRxData ? w->parent() : w))
                        rich->copy();
                    return true;
                }
                if (view && ke->matches(QKeySequence::Paste)) {
                    txtTxData->setText(txtTxData->text() + QApplication::clipboard()->text());
                    return true;
                }
                if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                    if (!txtTxData->text().isEmpty())
                        SubmitTransmitBox();
                    return true;
                }
                if (view && ke->key() == Qt::Key_Backspace) {
                    txtTxData->setFocus();
                    return true;
                }
                if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() <= 125) {
                    txtTxData->setText(txtTxData->text() + t);
                    if (picProduct->isHidden())
                        txtTxData->setFocus();
                    txtTxData->end(false);
                    return true;
                }
            }
            if (w == txtTxData) {
                if (m_hexMode && !ke->text().isEmpty() && !(ke->modifiers() & Qt::ControlModifier) &&
                    ke->key() != Qt::Key_Backspace && ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) {
                    const int k = FilterHexKey(ke->text()[0].unicode());
                    if (k)
                        txtTxData->insert(QString(QChar(k)));
                    return true;
                }
                if ((ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && ke->modifiers() == Qt::NoModifier) {
                    cboTxData->setCurrentIndex(cboTxData->findText(txtTxData->text(), Qt::MatchExactly));
                    cboTxData->showPopup();
                    return true;
                }
            }
            const bool hexBox = w == txtHead[0] || w == txtHead[1] || w == txtTerm[0] || w == txtTerm[1] || w == txtChar;
            if (hexBox && !ke->text().isEmpty() && ke->key() != Qt::Key_Backspace && ke->key() != Qt::Key_Tab) {
                const int k = FilterHexKey(ke->text()[0].unicode());
                auto* edit = static_cast<QLineEdit*>(w);
                if (k && (edit->text().size() < 2 || edit->hasSelectedText()))
                    edit->insert(QString(QChar(k)));
                return true;
            }
        }
        return false;
    }

    if (e->type() == QEvent::FocusOut) {
        for (int i = 0; i < 2; ++i) {
            if (watched == txtHead[i]) FramingBoxLeft(txtHead[i], true);
            if (watched == txtTerm[i]) FramingBoxLeft(txtTerm[i], false);
        }
        if (watched == txtChar)
            txtChar->setText((QStringLiteral("00") + txtChar->text()).right(2));
        return false;
    }

    // Right click on the framing groups opens their presets; the press itself is swallowed.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(e);
        const bool headerArea = watched == picHeader || watched == txtHead[0] || watched == txtHead[1];
        const bool termArea = watched == picTerminater || watched == txtTerm[0] || watched == txtTerm[1];
        if ((headerArea || termArea) && me->button() == Qt::RightButton) {
            QMenu* menu = mnuSetup->findChild<QMenu*>(headerArea ? QStringLiteral("mnuHeader")
                                                                 : QStringLiteral("mnuTermnator"));
            if (menu)
                menu->popup(me->globalPosition().toPoint());
            return true;
        }
        if (watched == picComm || watched == picCopylight) {
            if (m_link->anyImageTransferBusy() || !picComm->isEnabled() ||
                (watched == picCopylight && !picCopylight->isEnabled()))
                return true;
            // The second click of a pair arrives as a press and then a double click, both
            // while the first click still waits; only the first of them counts.
            if (m_inClickWait) {
                if (!m_doubleClickCame)
                    linkIconDoubleClicked();
            } else if (e->type() == QEvent::MouseButtonDblClick || me->button() != Qt::LeftButton) {
                linkIconDoubleClicked();
            } else {
                linkIconClicked();
            }
            return true;
        }
        for (int i : {1, 3}) {
            if (watched == lamps[i] && me->button() == Qt::LeftButton) {
                m_link->clickLamp(i);
                return true;
            }
        }
    }
    if (watched == lblStartTime && e->type() == QEvent::MouseButtonPress) {
        setStartTime(QString::fromUtf8("計測開始時間") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        return true;
    }
    if (watched == picTool0 && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            ClickCommandMenu(QStringLiteral("$$SetupImager$$"));
        } else if (me->button() == Qt::LeftButton) {
            m_toolsOn = !m_toolsOn;
            picTool0->setPixmap(LinkPictures::lamp(m_toolsOn).scaled(20, 20));
            ShowConfigTools(m_toolsOn);
            picProduct->setVisible(m_toolsOn && m_state.settings.QuoddlexMode == 1);
            if (m_toolsOn)
                picProduct->raise();
        }
        return true;
    }
    const bool viewPort = watched == m_views->txtRxData->viewport() || watched == m_views->rtfRxData->viewport() ||
                          watched == txtTxData || watched == txtHead[0] || watched == txtHead[1] ||
                          watched == txtTerm[0] || watched == txtTerm[1];
    if (viewPort && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* de = static_cast<QDropEvent*>(e);
        if (de->mimeData()->hasUrls())
            de->acceptProposedAction();
        return true;
    }
    if (viewPort && e->type() == QEvent::Drop) {
        auto* de = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = de->mimeData()->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile())
            RouteDroppedFile(urls.first().toLocalFile());
        de->acceptProposedAction();
        return true;
    }
    if (watched == fraFILE && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        dragFrame(static_cast<QMouseEvent*>(e), e->type());
        return true;
    }
    if (watched == picImage && e->type() == QEvent::Resize)
        placeFloatingPanels();
    if (e->type() == QEvent::Enter && watched == picComm) {
        picComInfo->show();
        picComInfo->raise();
        tmrComInfo.start();
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmTerm::linkIconClicked()
{
    setLinkPictures(-1);
    m_doubleClickCame = false;
    m_inClickWait = true;
    for (int i = 0; i < 20 && !m_doubleClickCame; ++i)
        EventPump::sleepMs(20);
    m_inClickWait = false;
    if (m_doubleClickCame)
        return;
    picComm->setEnabled(false);
    if (m_state.LinkState != QLatin1String("NG"))
        fncComm_Close();
    else
        fncComm_Open();
    picComm->setEnabled(true);
}

void frmTerm::linkIconDoubleClicked()
{
    picComm->setEnabled(false);
    m_doubleClickCame = true;
    EventPump::pump();
    EventPump::sleepMs(100);
    fncShowProperties();
    picComm->setEnabled(true);
}

void frmTerm::keyPressEvent(QKeyEvent* e)
{
    if (!handleFunctionKey(e))
        QMainWindow::keyPressEvent(e);
}

void frmTerm::keyReleaseEvent(QKeyEvent* e)
{
    updateHelpStrip(e->modifiers());
    QMainWindow::keyReleaseEvent(e);
}

void frmTerm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        // The splitter learns its width only now; give the pictures a fair share.
        m_shownOnce = true;
        QTimer::singleShot(0, this, [this] {
            const int total = picSplit->width();
            picSplit->setSizes({total * 3 / 5, total - total * 3 / 5});
        });
    }
}

void frmTerm::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
    QMainWindow::changeEvent(e);
}

void frmTerm::closeEvent(QCloseEvent* e)
{
    if (m_state.MacroRunning || m_state.ReplyCapture != 0 || m_linkOpening || m_link->anyImageTransferBusy()) {
        e->ignore();
        return;
    }
    // Output still queued on a serial link: drop the link first, close on the next request.
    for (auto [port, kind] : {std::pair{m_link->comUSB(), 1}, std::pair{m_link->comRS232C(), 0}}) {
        if (port->isOpen() && port->outBufferCount() > 0) {
            if (kind == 1) m_link->fncUSB_Close(); else m_link->fncRS232_Close();
            e->ignore();
            return;
        }
    }
    m_state.HexCaptureStream.clear();
    m_link->wsUDP()->abort();
    m_link->wsTCP()->abort();
    for (SerialPort* p : {m_link->comRS232C(), m_link->comUSB()}) {
        if (p->isOpen()) {
            p->setRts(false);
            p->close();
        }
    }
    QDir::setCurrent(ProgramPaths::programFolder());
    e->accept();
}

#include "frmterm.moc"
