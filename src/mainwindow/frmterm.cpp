#include "mainwindow/frmterm.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "app/frmabout.h"
#include "app/programpaths.h"
#include "commands/commandtoolbars.h"
#include "image/bitmapfile.h"
#include "image/frmhistgram.h"
#include "image/frmimage.h"
#include "image/imagebar.h"
#include "image/serialcapture.h"
#include "image/tcpcapture.h"
#include "mainwindow/capturehost.h"
#include "mainwindow/serverlist.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"
#include "link/portscoutclient.h"
#include "link/qtserialport.h"
#include "link/receivepath.h"
#include "link/transmitpath.h"
#include "mainwindow/controlcharpanel.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/functionkeys.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "mainwindow/keyrouter.h"
#include "mainwindow/linepanel.h"
#include "mainwindow/linkicon.h"
#include "mainwindow/linkpictures.h"
#include "mainwindow/logfile.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/progresspanel.h"
#include "mainwindow/provisioningpanel.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/transmitrow.h"
#include "mainwindow/widgetevents.h"
#include "mainwindow/windowmacrohost.h"
#include "mainwindow/filesendhost.h"
#include "mainwindow/configsavehost.h"
#include "commands/configsave.h"
#include "transfer/filesending.h"
#include "transfer/transferservice.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace {

const char* const kHelpLine1 =
    "[F1]version   [F3]        [F5]sync    [F8]exec macro [F9]capture  [F11]save image [F12]save log";
const char* const kHelpLine2 =
    "[F1]property  [F3]cheese  [F5]nocam   [F8]send file  [F9]capture  [F11]save image [F12]clear log";

// How often a close refused during a pumped operation is tried again.
constexpr int kClosePollMs = 50;

// Receives the power-resume notice of logind and hands it to the window.
class ResumeListener : public QObject {
    Q_OBJECT
public:
    explicit ResumeListener(LinkControl& link, QObject* parent) : QObject(parent), m_link(link) {}
public slots:
    void prepareForSleep(bool goingToSleep)
    {
        if (!goingToSleep)
            m_link.reopenSerialAfterResume();
    }
private:
    LinkControl& m_link;
};

} // namespace

frmTerm::frmTerm(AppState& state, std::unique_ptr<SerialPort> rs232c, std::unique_ptr<SerialPort> usb,
                 QWidget* parent)
    : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmTerm"));
    m_appTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (m_appTitle.isEmpty())
        m_appTitle = QStringLiteral("Veltrim");
    setWindowTitle(m_appTitle);
    resize(1240, 780);

    resetSharedState();
    m_transfers = new TransferService(m_state, this);
    m_drops = new FileDropFilter(this);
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
    buildHelpStrip();
    outer->addWidget(picHelp);

    if (!rs232c)
        rs232c = std::make_unique<QtSerialPort>();
    if (!usb)
        usb = std::make_unique<QtSerialPort>();
    rs232c->setObjectName(QStringLiteral("comRS232C"));
    usb->setObjectName(QStringLiteral("comUSB"));
    m_link = std::make_unique<LinkControl>(m_state, *this, std::move(rs232c), std::move(usb));
    m_tx = std::make_unique<TransmitPath>(m_state, *m_link, [this](const QString& t) { m_views->showBoth(t); });
    logFile = new LogFile(CodePage::forSystem(m_state.settings.JapaneseSystem), LogFile::standardUi(this), this);
    m_dispatcher = std::make_unique<CommandDispatcher>(m_state, *this, &toolbars->model());
    // Tool windows stay loaded, hidden, for the life of the main window.
    hexTool = new frmHEX(m_state, *this, this);
    hexTool->setWindowFlag(Qt::Window);
    hexTool->hide();
    settingForm = new frmSetting(m_state.settings, *this, this);
    settingForm->hide();
    histTool = new frmHistgram(*picImage, this);
    connect(histTool, &frmHistgram::functionKey, this, &frmTerm::FunctionKey);
    histTool->hide();

    m_fileSendHost = std::make_unique<WindowFileSendHost>(m_state, *m_link, *m_tx, *m_transmit, *picChar, this,
                                                          [this] { SetBusyIndicator(-11); });
    m_fileSending = std::make_unique<FileSending>(*m_fileSendHost, *m_transfers, m_state, ProgramPaths::programFolder());

    wireComponents();
    wireTerminalParts();
    wireLogAndTransfers();
    wireLink();
    wireCapture();
    wireServers();
    registerKeys();
    watchPowerResume();
    applyStartState();

    m_link->fncComm_Open();
    ConnectTimeConfigSave();
    Activate();
}

frmTerm::~frmTerm()
{
    // The macro host uses the file sender and the configuration save: it goes first, while
    // they are still there.
    delete m_macro;
    m_macro = nullptr;
}

void frmTerm::resetSharedState()
{
    m_state.HexCaptureStream.clear();
    ResetPictureStores(m_state);
    m_state.HeaderText = "\r";
    m_state.TerminatorText = "\r";
    m_state.ReplyCapture = 0;
    m_state.TcpConnected = false;
    m_state.TcpSendDone = true;
}

// ---------------------------------------------------------------- building

void frmTerm::buildHelpStrip()
{
    picHelp = new QLabel(QString::fromLatin1(kHelpLine1) + u'\n' + QString::fromLatin1(kHelpLine2), this);
    picHelp->setObjectName(QStringLiteral("picHelp"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    picHelp->setFont(mono);
    picHelp->setStyleSheet(QStringLiteral("background: #ffffe0; border: 1px solid gray;"));
    picHelp->hide();
}

void frmTerm::buildMenus()
{
    buildFileAndViewMenus();
    buildSetupMenu();
    buildBitmapMenu();
    buildToolsMenu();
    buildWindowAndHelpMenus();
}

void frmTerm::buildFileAndViewMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuLog = mnuFile->addAction(QStringLiteral("&Log..."));
    mnuLog->setObjectName(QStringLiteral("mnuLog"));
    mnuLog->setCheckable(true);
    mnuTransfer = mnuFile->addAction(QStringLiteral("&Transfer"));
    mnuTransfer->setObjectName(QStringLiteral("mnuTransfer"));
    mnuTransfer->setData(QStringLiteral("$$Send File$$"));
    connect(mnuTransfer, &QAction::triggered, this, [this] {
        activateWindow();
        ClickCommandMenu(QStringLiteral("$$Send File$$"));
    });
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
        m_transmit->raiseAll();
    });
    QAction* clear = mnuView->addAction(QStringLiteral("&Clear Text"));
    clear->setObjectName(QStringLiteral("mnuClearText"));
    connect(clear, &QAction::triggered, this, &frmTerm::ClearText);
}

void frmTerm::buildSetupMenu()
{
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
    mnu115k = mnuSetup->addAction(QStringLiteral("  &115kbps"));
    mnu115k->setObjectName(QStringLiteral("mnu115k"));
    for (auto [item, key] : {std::pair{mnu9600, "9600bps"}, std::pair{mnu115k, "115200bps"}}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key = QString::fromLatin1(key)] {
            ClickCommandMenu(key);
            Activate();
        });
    }
    mnuSetup->addSeparator();
    // The framing preset menus belong to the transmit row; added once it exists.
}

void frmTerm::buildBitmapMenu()
{
    mnuBitmap = menuBar()->addMenu(QStringLiteral("&Bitmap"));
    mnuBitmap->setObjectName(QStringLiteral("mnuBitmap"));
    // The capture items are bound to the image bar once it exists (wireCapture).
    mnuBitmap->addAction(QStringLiteral("&Get Image"))->setObjectName(QStringLiteral("mnuGetImage"));
    mnuBitmap->addSeparator();
    for (const char* item : {"&Single", "&Multi"})
        mnuBitmap->addAction(QString::fromLatin1(item))->setObjectName(QStringLiteral("mnuOutputMode"));
    mnuBitmap->addSeparator();
    for (int k = 0; k < 3; ++k) {
        QAction* a = mnuBitmap->addAction(QStringLiteral("&Image%1").arg(k + 1));
        a->setObjectName(QStringLiteral("mnuImage%1").arg(k + 1));
        connect(a, &QAction::triggered, this, [this, k] { picImage->SetSelectedViewer(k); });
    }
    mnuBitmap->addSeparator();
    for (const char* item : {"1/&1 (Image Size)", "1/&2 (Image Size)", "1/&4 (Image Size)", "1/&8 (Image Size)"})
        mnuBitmap->addAction(QString::fromLatin1(item))->setObjectName(QStringLiteral("mnuImageSize"));
    for (const char* item : {"OK&,NG", "&OK", "&NG", "&USER"}) {
        QAction* a = mnuBitmap->addAction(QString::fromLatin1(item));
        a->setObjectName(QStringLiteral("mnuCondition"));
        a->setVisible(false);
    }
    mnuBitmap->addSeparator();
    QAction* save = mnuBitmap->addAction(QStringLiteral("Save &Image"));
    save->setObjectName(QStringLiteral("mnuSaveImage"));
    connect(save, &QAction::triggered, this, [this] {
        if (picImage->cmdBitmapSave->isEnabled())
            picImage->SaveImageMenu();
    });
    QAction* clear = mnuBitmap->addAction(QStringLiteral("&Clear Image"));
    clear->setObjectName(QStringLiteral("mnuClearImage"));
    connect(clear, &QAction::triggered, this, [this] { m_marking->ClearImage(); });
    // The area and coordinate menus of the viewers' marking join the bar, hidden, once the
    // image area exists (buildImagePanel).
}

void frmTerm::buildToolsMenu()
{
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
            a->setEnabled(false);   // enabled when their feature registers its key
    }
}

void frmTerm::buildWindowAndHelpMenus()
{
    mnuWindow = menuBar()->addMenu(QStringLiteral("&Window"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    mnuAlwaysOnTop = mnuWindow->addAction(QStringLiteral("&Always on Top"));
    mnuAlwaysOnTop->setObjectName(QStringLiteral("mnuAlwaysOnTop"));
    mnuAlwaysOnTop->setCheckable(true);
    connect(mnuAlwaysOnTop, &QAction::toggled, this, &frmTerm::setTopMost);
    QAction* reset = mnuWindow->addAction(QStringLiteral("&Reset Bitmap Locations"));
    reset->setObjectName(QStringLiteral("mnuResetBitmap"));
    connect(reset, &QAction::triggered, this, [this] { m_marking->ResetBitmapLocations(); });
    mnuWindow->addSeparator();
    QAction* hexDump = mnuWindow->addAction(QStringLiteral("&Hex Dump"));
    hexDump->setObjectName(QStringLiteral("mnuHexDump"));
    connect(hexDump, &QAction::triggered, this, &frmTerm::ShowHexTool);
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
    QAction* about = mnuHelp->addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("$$Version$$")); });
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

    picComm = new LinkIcon(m_state, picCmd);
    picComm->setPixmap(LinkPictures::link(LinkPictures::Link::Down));
    row->addWidget(picComm);

    picTool0 = new QLabel(picCmd);
    picTool0->setObjectName(QStringLiteral("picTool0"));
    picTool0->setPixmap(LinkPictures::lamp(false).scaled(20, 20));
    picTool0->setToolTip(QStringLiteral("Tools"));
    OnMousePress(picTool0, [this](QMouseEvent* me) { toolsIconPressed(me->button()); });
    row->addWidget(picTool0);
    picTool1 = new MacroBar(picCmd);
    row->addWidget(picTool1);

    cboModel = new QComboBox(picCmd);
    cboModel->setObjectName(QStringLiteral("cboModel"));
    cboModel->addItems({QStringLiteral("0: default"), QStringLiteral("1: 7720/7721/7722"), QStringLiteral("2: 77"),
                        QStringLiteral("3: 774/7741/7742"), QStringLiteral("4: 9400")});
    row->addWidget(cboModel);

    picCopylight = new QLabel(QStringLiteral("Veltrim"), picCmd);
    picCopylight->setObjectName(QStringLiteral("picCopylight"));
    picCopylight->setFrameShape(QFrame::Panel);
    picCopylight->setFrameShadow(QFrame::Sunken);
    picCopylight->setMargin(4);
    picComm->addClickSource(picCopylight);
    row->addWidget(picCopylight);

    picLine0 = new LinePanel(picCmd);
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
    buildTextPanel();
    buildImagePanel();
    picSplit->setStretchFactor(0, 3);
    picSplit->setStretchFactor(1, 2);
    buildBottomStrip(layout);

    tmrRx.setSingleShot(true);
    tmrRx.setInterval(150);
    tmrRx.setObjectName(QStringLiteral("tmrRx"));
    tmrComInfo.setSingleShot(true);
    tmrComInfo.setInterval(5000);
    tmrComInfo.setObjectName(QStringLiteral("tmrComInfo"));
    connect(&tmrComInfo, &QTimer::timeout, picComInfo, &QWidget::hide);
}

void frmTerm::buildTextPanel()
{
    picAsciiText = new QWidget(picSplit);
    picAsciiText->setObjectName(QStringLiteral("picAsciiText"));
    auto* text = new QVBoxLayout(picAsciiText);
    text->setContentsMargins(2, 2, 2, 2);
    m_views = new RxViews(picAsciiText);
    text->addWidget(m_views->txtRxData, 1);
    text->addWidget(m_views->rtfRxData, 1);
    for (QAbstractScrollArea* v : {static_cast<QAbstractScrollArea*>(m_views->txtRxData),
                                   static_cast<QAbstractScrollArea*>(m_views->rtfRxData)}) {
        v->setAcceptDrops(true);
        m_drops->watch(v->viewport());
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

    buildTransmitParts(text);
}

void frmTerm::buildTransmitParts(QVBoxLayout* text)
{
    m_transmit = new TransmitRow(m_state, picAsciiText);
    m_transmit->watchDrops(*m_drops);
    picImageCount = new ImageCounter(m_state.MultiCounter, m_transmit);
    picImageCount->setMaximumWidth(180);
    m_transmit->addTrailingWidget(picImageCount);
    text->addWidget(m_transmit);
    mnuSetup->addMenu(m_transmit->headerPresetMenu());
    mnuSetup->addMenu(m_transmit->terminatorPresetMenu());
    picChar = new ControlCharPanel(picAsciiText);
    text->addWidget(picChar);
}

void frmTerm::buildImagePanel()
{
    picImage = new ImageArea(m_state, picSplit);
    // Dropped pictures load only in single-image output, which the servers never use.
    picImage->DropLoadAllowed = [this] {
        return !IsServerKind(m_state.settings)
            && (!picBitmap || (!picBitmap->multi() && picBitmap->fraOutputMode->optionEnabled(0)));
    };
    picImage->ShowStatus = [this](const QString& text) { statusBar()->showMessage(text); };
    picImage->setAutoFillBackground(true);
    picImage->installEventFilter(this);
    m_marking = new ImageMarking(*picImage,
                                 {[this] { return m_transmit->text(); },
                                  [this](const QString& t) { m_transmit->setText(t); },
                                  [this] { m_transmit->focusBox(); }},
                                 m_appTitle, this);
    connect(m_marking, &ImageMarking::functionKey, this, &frmTerm::FunctionKey);
    m_marking->setNoteFont(m_views->txtRxData->font());
    connect(m_marking, &ImageMarking::emptyAreaMenuRequested, this, [this](QPoint at) {
        if (!m_state.anyImageTransferBusy())
            mnuView->popup(at);
    });
    for (QMenu* m : {m_marking->mnuArea, m_marking->mnuCoodinate})
        menuBar()->insertMenu(mnuTools->menuAction(), m)->setVisible(false);
    auto* image = static_cast<QVBoxLayout*>(picImage->layout());
    lblDir = new ImageFolderLabel(picImage);
    // Clicks choose a folder with the servers, or while the image bar offers Capture Image.
    lblDir->setHooks({{},
                      [this] {
                          return IsServerKind(m_state.settings)
                              || (picBitmap && !picBitmap->isHidden() && !picBitmap->cmdBitmapReceive->isHidden());
                      },
                      [this] { return IsServerKind(m_state.settings); }});
    image->insertWidget(0, lblDir, 0, Qt::AlignLeft);
    // Panels that float over the pictures rather than taking layout space.
    picComInfo = new PortInfoPanel(picImage);
    picComInfo->hide();
    picComInfo->installEventFilter(this);
    picProduct = new ProvisioningPanel(picImage);
    picProduct->hide();
    fraFILE = new QGroupBox(QStringLiteral("Firmware"), picImage);
    fraFILE->setObjectName(QStringLiteral("fraFILE"));
    fraFILE->resize(220, 120);
    MakeDraggable(fraFILE);
    fraFILE->hide();
    auto* servers = new QHBoxLayout;
    lblBarcodeServer = new QLabel(picImage);
    lblBarcodeServer->setObjectName(QStringLiteral("lblBarcodeServer"));
    lblImageServer = new QLabel(picImage);
    lblImageServer->setObjectName(QStringLiteral("lblImageServer"));
    servers->addWidget(lblBarcodeServer);
    servers->addWidget(lblImageServer);
    m_serverList = new ServerList(m_state, *lvwRxData, *txtSubData, picImage);
    servers->addWidget(m_serverList->bars());
    image->addLayout(servers);
}

void frmTerm::buildBottomStrip(QLayout* layout)
{
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(4, 0, 4, 2);
    lblStartTime = new QLabel(picTerm);
    lblStartTime->setObjectName(QStringLiteral("lblStartTime"));
    OnMousePress(lblStartTime, [this](QMouseEvent*) {
        setStartTime(CommandDispatcher::StartTimeText(QTime::currentTime()));
    });
    lblDebug = new QLabel(picTerm);
    lblDebug->setObjectName(QStringLiteral("lblDebug"));
    picTransInfo = new ProgressPanel(picTerm);
    picTransInfo->setBarVisible(false);
    cmdCancelSend = new QPushButton(QStringLiteral("Cancel"), picTerm);
    cmdCancelSend->setObjectName(QStringLiteral("cmdCancelSend"));
    cmdCancelSend->hide();
    picBitmap = new ImageBar(picTerm);
    nav->addWidget(picBitmap);
    nav->addWidget(lblStartTime);
    nav->addWidget(lblDebug);
    nav->addStretch(1);
    nav->addWidget(picTransInfo);
    nav->addWidget(cmdCancelSend);
    static_cast<QVBoxLayout*>(layout)->addLayout(nav);
}

// ---------------------------------------------------------------- wiring

void frmTerm::wireComponents()
{
    connect(toolbars, &CommandToolbars::commandKey, this, &frmTerm::ClickCommandMenu);
    connect(toolbars, &CommandToolbars::toggleHexTool, this, [this] {
        if (hexTool->isVisible()) {
            hexTool->hide();
            return;
        }
        // The servers have no single stream to dump.
        if (IsServerKind(m_state.settings))
            return;
        // Beside the link icon, along the main window's top edge.
        const QRect g = frameGeometry();
        hexTool->move(g.left() + g.width() - hexTool->frameGeometry().width() - picComm->width(), g.top());
        ShowHexTool();
    });
    toolbars->setConfigToolActions(configToolActions.value(1), configToolActions.value(2), configToolActions.value(3));
    toolbars->setFocusTarget(picCmd);
    connect(cboModel, &QComboBox::activated, this, [this](int family) {
        m_state.settings.ModelFamily = family;
        Activate();
    });

}

void frmTerm::wireTerminalParts()
{
    connect(picComm, &LinkIcon::pressed, this, [this] { setLinkPictures(LinkPicture::Opening); });
    connect(picComm, &LinkIcon::clicked, this, &frmTerm::linkIconClicked);
    connect(picComm, &LinkIcon::doubleClicked, this, &frmTerm::linkIconDoubleClicked);
    connect(picComm, &LinkIcon::hovered, this, &frmTerm::showPortPanel);

    connect(m_transmit, &TransmitRow::commandEntered, this, &frmTerm::SendCommand);
    connect(m_transmit, &TransmitRow::byteEntered, this, [this](char b) { fncTxChar(QByteArray(1, b)); });
    connect(picChar, &ControlCharPanel::byteToSend, this, [this](char b) {
        fncTxChar(QByteArray(1, b));
        m_views->showBoth(CodePage::forSystem(m_state.settings.JapaneseSystem).toText(QByteArray(1, b)));
    });
    connect(picChar, &ControlCharPanel::ackToggled, this, [this](bool on) { m_state.settings.AckEnabled = on; });
    connect(picChar, &ControlCharPanel::errStopToggled, m_transmit, &TransmitRow::setErrStop);
    connect(picProduct, &ProvisioningPanel::functionKey, this, &frmTerm::FunctionKey);
    connect(picProduct, &ProvisioningPanel::keyMessage, this,
            [this](const QString& text) { QMessageBox::information(this, m_appTitle, text); });
    connect(m_drops, &FileDropFilter::fileDropped, this, &frmTerm::RouteDroppedFile);
    connect(picLine0, &LinePanel::outputClicked, m_link.get(), &LinkControl::clickLamp);

    auto* keys = new KeyRouter(*this, *this, *m_transmit, m_state, this);
    keys->setViews(m_views->txtRxData, m_views->rtfRxData);
    keys->setFocusKeeper(picProduct);
    keys->setOwnKeysControl(picProduct->findChild<QWidget*>(QStringLiteral("lvwZQIM7720NET")));
    qApp->installEventFilter(keys);
    // The status line shows only while it has something to say.
    QStatusBar* bar = statusBar();
    bar->hide();
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& m) { bar->setVisible(!m.isEmpty()); });

    connect(picComInfo, &PortInfoPanel::clicked, this, [this](Qt::KeyboardModifiers mods) {
        if (mods & Qt::ControlModifier) {
            fraFILE->setVisible(fraFILE->isHidden());
            fraFILE->raise();
            return;
        }
        picChar->setVisible(picChar->isHidden());
        if (IsSerialKind(m_state.settings))
            picLine0->setVisible(picLine0->isHidden());
    });

}

void frmTerm::wireLogAndTransfers()
{
    // The log: caption suffix, menu check and toolbar buttons follow it.
    m_views->logWriter = [this](const QString& shown) { logFile->write(shown); };
    connect(logFile, &LogFile::captionSuffixChanged, this, [this](const QString& suffix) {
        m_logSuffix = suffix;
        setWindowTitle(m_appTitle + m_logSuffix);
    });
    connect(logFile, &LogFile::openChanged, mnuLog, &QAction::setChecked);
    connect(logFile, &LogFile::openChanged, toolbars, &CommandToolbars::setLogButtons);
    connect(mnuLog, &QAction::triggered, logFile, [this] {
        mnuLog->setChecked(logFile->isOpen());
        logFile->toggle();
    });

    // Every transfer shares the Cancel button, the progress panel and the menu lock.
    connect(cmdCancelSend, &QPushButton::clicked, m_transfers, &TransferService::cancel);
    connect(m_transfers, &TransferService::lockChanged, this, [this](bool locked) {
        if (locked)
            LockMainMenus();
        else
            UnlockMainMenus();
        cmdCancelSend->setVisible(locked);
        picTransInfo->setBarVisible(locked);
    });
    connect(m_transfers, &TransferService::started, picTransInfo, [this](const QString& status, qint64 total) {
        picTransInfo->clear();
        picTransInfo->lblStatus->setText(status);
        picTransInfo->start(total);
    });
    connect(m_transfers, &TransferService::totalKnown, picTransInfo, &ProgressPanel::setTotal);
    connect(m_transfers, &TransferService::progressed, picTransInfo, &ProgressPanel::update);
}

void frmTerm::registerKeys()
{
    m_dispatcher->registerKey(QStringLiteral("$$LogSave$$"), [this] { logFile->toggle(); });
    m_dispatcher->registerKey(QStringLiteral("$$LogClear$$"), [this] { ClearText(); });
    m_fileSending->registerWith(*m_dispatcher, m_dropRouter);
    m_dispatcher->registerKey(QStringLiteral("$$SetupImager$$"),
                              [this] { settingForm->Toggle(frameGeometry(), picComm->width()); });

    m_configSaveHost = std::make_unique<WindowConfigSaveHost>(WindowConfigSaveHost::Parts{
        m_state, *m_tx, *m_rx, *m_transmit, *picTool1, this,
        [this](bool locked) { locked ? LockMainMenus() : UnlockMainMenus(); },
        [this](const QString& text) { statusBar()->showMessage(text, 10000); }});
    m_configSave = std::make_unique<ConfigSave>(*m_configSaveHost, m_state, m_state.settings);
    m_configSave->registerWith(*m_dispatcher, [this] { return m_state.IsLinkUp(); });
    // Stop Macro on the bar a save borrowed stops the save.
    connect(picTool1, &MacroBar::stopClicked, m_configSave.get(), [this] {
        if (!m_state.MacroRunning)
            m_configSave->cancel();
    });

    m_macro = new WindowMacroHost({m_state, *this, *m_dispatcher, *m_tx, *m_views, *m_transmit, *logFile,
                                   picImage->store(), *m_transfers, *m_fileSending, *m_configSave, *picTool1,
                                   [this](bool locked) { locked ? LockMainMenus() : UnlockMainMenus(); },
                                   [this](int mode) { SetBusyIndicator(mode); },
                                   [this](MacroHost::Completion done) { return captureForMacro(std::move(done)); }},
                                  WindowMacroHost::standardPrompts(this, m_appTitle), this);
    m_dispatcher->registerKey(QStringLiteral("$$ExecMacro$$"), [this] { m_macro->ExecMacroFile(); });
    m_dropRouter.registerExtensions({QStringLiteral("prm")}, [this](const QString& p) { m_macro->RunDroppedMacro(p); });
    for (QAction* a : mnuTools->actions()) {
        if (a->data().toString() == QLatin1String("$$ExecMacro$$"))
            a->setEnabled(true);
    }
    m_dispatcher->registerKey(QStringLiteral("$$Histgram$$"), [this] { histTool->Toggle(this, picComm->width()); });
    for (QAction* a : mnuTools->actions())
        if (a->data().toString() == QLatin1String("$$Histgram$$"))
            a->setEnabled(true);
}

void frmTerm::wireCapture()
{
    m_captureHost = std::make_unique<CaptureWindowHost>(m_state, *m_link, *picImage, *lblDir, *picImageCount, *statusBar());
    m_capture = new SerialCapture(m_state, *m_transfers, *m_captureHost, m_rx->claims(), this);
    auto* tcp = new TcpCapture(m_state, *m_transfers, *m_captureHost, m_rx->claims(), [this] { return m_link->wsTCP(); },
                               this);
    tcp->showResult = [this](const QString& text) { m_views->showBoth(text); };
    m_capture->setNetworkCapture(tcp);
    picImage->CurrentSizeOption = [this] { return picBitmap->sizeOption(); };
    histTool->captureRunning = [this] { return m_capture->running(); };
    connect(m_capture, &SerialCapture::finished, histTool, &frmHistgram::CaptureEnded);

    auto menuItems = [this](const char* name) {
        std::vector<QAction*> items;
        for (QAction* a : mnuBitmap->actions())
            if (a->objectName() == QLatin1String(name))
                items.push_back(a);
        return items;
    };
    picBitmap->fraOutputMode->bindMenu(menuItems("mnuOutputMode"));
    picBitmap->fraImageSize->bindMenu(menuItems("mnuImageSize"));
    picBitmap->fraCondition->bindMenu(menuItems("mnuCondition"));
    std::vector<QAction*> viewers;
    for (int k = 1; k <= 3; ++k)
        viewers.push_back(mnuBitmap->findChild<QAction*>(QStringLiteral("mnuImage%1").arg(k)));
    picBitmap->fraViewer->bindMenu(viewers);
    connect(picBitmap, &ImageBar::viewerChosen, picImage, &ImageArea::SetSelectedViewer);
    connect(picBitmap, &ImageBar::captureClicked, this, &frmTerm::captureClicked);
    connect(lblDir, &ImageFolderLabel::captureButtonEnabled, picBitmap, &ImageBar::setFolderGate);
    connect(lblDir, &ImageFolderLabel::folderChanged, picBitmap, [this](const QString& f) { picBitmap->setHaveFolder(!f.isEmpty()); });
    connect(picBitmap, &ImageBar::modeChanged, picImageCount, &QWidget::setVisible);
    picImageCount->setVisible(picBitmap->multi());
    if (QAction* get = mnuBitmap->findChild<QAction*>(QStringLiteral("mnuGetImage")))
        connect(get, &QAction::triggered, this, [this] {
            if (picBitmap->cmdBitmapReceive->isEnabled())
                picBitmap->cmdBitmapReceive->click();
        });
    // The image bar gives way to the progress display of any transfer.
    connect(m_transfers, &TransferService::lockChanged, picBitmap, [this](bool locked) { picBitmap->setVisible(!locked); });
}

void frmTerm::wireServers()
{
    m_serverList->show = [this](const QString& line) { m_views->showBoth(line); };
    m_serverList->transmitVisible = [this](bool visible) { m_transmit->setServerMode(true, visible); };
    m_serverList->attach(m_link->wsBAR0(), m_link->wsBMP0());
    m_serverHost = std::make_unique<ServerWindowHost>(*picImage, *picBitmap, *lblDir, *picImageCount, *m_serverList,
                                                      [this] { m_transmit->setText(QStringLiteral("Send ACK")); });
    m_imageServer = new ImageServerHandler(m_state, *m_serverHost, this);
    m_imageServer->setObjectName(QStringLiteral("imageServerHandler"));
    m_imageServer->attach(m_link->wsBMP0());
    m_barcodeServer = new BarcodeServerHandler(m_state, *m_serverHost, this);
    m_barcodeServer->attach(m_link->wsBAR0());
}

void frmTerm::captureClicked()
{
    // Replies still arriving would be taken for the picture's start.
    if (tmrRx.isActive() && !m_state.MacroRunning)
        return;
    SerialCapture::Request r;
    r.multi = picBitmap->multi();
    r.viewer = picBitmap->viewer();
    r.sizeOption = picBitmap->sizeOption();
    r.condition = picBitmap->condition();
    r.finTx = picBitmap->finTx();
    m_capture->startCapture(r);
}

bool frmTerm::captureForMacro(MacroHost::Completion done)
{
    if (!IsSerialKind(m_state.settings) && m_state.settings.InterfaceKind != 3)
        return false;
    // GETBMP captures in Single mode.
    if (picBitmap->multi())
        picBitmap->fraOutputMode->option(0)->click();
    SerialCapture::Request r;
    r.viewer = picBitmap->viewer();
    r.sizeOption = picBitmap->sizeOption();
    if (!m_capture->startCapture(r))
        return false;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_capture, &SerialCapture::finished, this,
                    [once, done = std::move(done)](capture::Outcome o, const QString& text) {
                        QObject::disconnect(*once);
                        if (o == capture::Outcome::Complete)
                            done(MacroOutcome::done());
                        else if (o == capture::Outcome::Cancelled)
                            done({MacroOutcome::Cancelled, text});
                        else
                            done(MacroOutcome::failed(text));
                    });
    return true;
}

void frmTerm::wireLink()
{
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

    m_rx = new ReceivePath(m_state, *m_link, this);
    connect(m_rx, &ReceivePath::textReceived, this, [this](const QString& t) {
        m_views->ShowRtfData(t);
        m_views->ShowTxtData(t);
    });
    connect(m_rx, &ReceivePath::chunkArrived, this, [this] { tmrRx.start(); });
    connect(m_rx, &ReceivePath::responseTime, picComInfo, &PortInfoPanel::showResponseTime);
    connect(m_rx, &ReceivePath::lastReceive, lblDebug, &QLabel::setText);
    connect(m_rx, &ReceivePath::lineChanged, this, [this](SerialPort* port, SerialPort::Event) {
        if (port != m_link->currentSerial())
            return;
        picLine0->showInputs(port->dsr(), port->cts());
        const int hs = port->handshaking();
        setLinkPictures(!port->cts() && (hs == 2 || hs == 3) ? LinkPicture::CtsLow : LinkPicture::Up);
    });
    connect(m_rx, &ReceivePath::transmitNotice, m_transmit, &TransmitRow::setText);
    connect(m_rx, &ReceivePath::beepRequested, this, [] { QApplication::beep(); });
    connect(m_rx, &ReceivePath::readerListReply, picProduct, &ProvisioningPanel::applyReply);
    m_rx->setStopOnLineError(picChar->errStopChecked());
    connect(picChar, &ControlCharPanel::errStopToggled, m_rx, &ReceivePath::setStopOnLineError);
    m_rx->setHexCapture(hexTool->IsCapturing());
    connect(hexTool, &frmHEX::capturingChanged, m_rx, &ReceivePath::setHexCapture);
}

void frmTerm::applyStartState()
{
    // Pacing defaults: a Japanese system on USB or TCP packs and delays.
    const bool japanese = CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem);
    const LinkKind kind = KindOf(m_state.settings);
    picChar->setPacing(true, japanese && (kind == LinkKind::USB || kind == LinkKind::TcpClient));
    if (japanese)
        m_transmit->setBoxFont(QFont(QString::fromUtf8("ＭＳ ゴシック")));
    picChar->setAckChecked(m_state.settings.AckEnabled);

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
}

void frmTerm::watchPowerResume()
{
    auto* listener = new ResumeListener(*m_link, this);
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

void frmTerm::setLinkPictures(LinkPicture which)
{
    m_linkOpening = which == LinkPicture::Opening;
    picComm->setPixmap(LinkPictures::link(which));
    // The window's icon has no CTS state: a link waiting for CTS is up.
    setWindowIcon(LinkPictures::windowIcon(which == LinkPicture::CtsLow ? LinkPicture::Up : which));
    QPalette pal = picImage->palette();
    const QColor bg = which == LinkPicture::Down   ? QColor(255, 192, 192)
                      : which == LinkPicture::Opening ? palette().color(QPalette::Button)
                                                       : QColor(192, 255, 255);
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
    picLine0->showLines(info.dsr, info.dtr, info.cts, info.rts);
    if (!info.serialFramesVisible && !m_state.IsLinkUp())
        setWindowIcon(LinkPictures::windowIcon(LinkPictures::Link::Down));
    showPortPanel();
}

void frmTerm::showPortPanel()
{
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

void frmTerm::fncComm_Open() { m_link->fncComm_Open(); }

void frmTerm::fncComm_Close()
{
    m_link->fncComm_Close();
    activateWindow();
}

void frmTerm::fncShowProperties()
{
    // The dialog runs its own event loop; the window must stay until it returns.
    const OperationHold hold(m_state);
    if (m_state.IsLinkUp())
        m_link->fncComm_Close();
    const bool topMost = mnuAlwaysOnTop->isChecked();
    if (topMost)
        setTopMost(false);
    frmProperties dlg(m_state, *m_link, this);
    dlg.setMainAck = [this](bool on) { picChar->setAckChecked(on); };
    dlg.exec();
    // A refused OK leaves the link as it was; never leave the icon saying "opening".
    setLinkPictures(m_state.IsLinkUp() ? LinkPicture::Up : LinkPicture::Down);
    if (topMost)
        setTopMost(true);
    if (CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem) && KindOf(m_state.settings) == LinkKind::TcpClient)
        picChar->setPacked(true);
    ConnectTimeConfigSave();
}

void frmTerm::ConnectTimeConfigSave()
{
    if (m_state.settings.SaveConfigOnConnect != 1 || !m_state.IsLinkUp())
        return;
    // The configuration save registers this key; until then the user is told.
    ClickCommandMenu(QStringLiteral("$$ConnectSave$$"));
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
    // Menus are locked while a transfer or a macro runs: nothing new starts then.
    if (!mnuTools->isEnabled())
        return;
    // A dropped file is sent or run in Single output mode, as if the user had chosen it.
    if (picBitmap->multi())
        picBitmap->fraOutputMode->option(0)->click();
    if (!m_dropRouter.route(path))
        reportNotAvailable(QStringLiteral("Dropping ") + QFileInfo(path).fileName());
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

void frmTerm::reportNotAvailable(const QString& key)
{
    // A status line rather than a box: the key may come from a function key held down.
    statusBar()->showMessage(key + QStringLiteral(" is not available in this version"), 5000);
}

void frmTerm::ClearText()
{
    for (int i = 0; i < lvwRxData->topLevelItemCount(); ++i)
        lvwRxData->topLevelItem(i)->setData(1, Qt::UserRole, QString());
    txtSubData->clear();
    txtSubData->hide();
    m_views->clear();
    m_transmit->clearText();
    lvwRxData->clear();
}

QString frmTerm::programName() const
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool frmTerm::confirmTerminate(const QString& question)
{
    const OperationHold hold(m_state);
    return QMessageBox::warning(this, m_appTitle, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void frmTerm::closeMainWindow() { close(); }

void frmTerm::showAboutBox()
{
    const OperationHold hold(m_state);
    const int develop = m_state.settings.DevelopMode, quoddlex = m_state.settings.QuoddlexMode;
    frmAbout box(m_state.settings, this);
    box.exec();
    // The developer flags show or hide controls; apply them now, not at the next activation.
    if (m_state.settings.DevelopMode != develop || m_state.settings.QuoddlexMode != quoddlex)
        Activate();
}

bool frmTerm::alwaysOnTop() const { return mnuAlwaysOnTop->isChecked(); }

void frmTerm::setStartTime(const QString& text) { lblStartTime->setText(text); }

void frmTerm::SetBusyIndicator(int mode)
{
    if (mode == 2)
        picChar->setPacing(false, true);
    else if (mode == 0)
        picChar->setPacing(true, false);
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
    mnuTransfer->setEnabled(true);
    mnuQuit->setEnabled(true);
    picCopylight->setEnabled(true);
    toolbars->toolbar(std::clamp(m_state.settings.ModelFamily, 0, 4))->setEnabled(true);
}

void frmTerm::Activate()
{
    const ProgramSettings& s = m_state.settings;
    picProduct->setMacRowVisible(s.QuoddlexMode != 0);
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

    picBitmap->applyLinkKind(s.InterfaceKind, s.ModelFamily);
    toolbars->applyLinkState(s.InterfaceKind, s.SerialSettings);
    toolbars->applyModelFamily(s.ModelFamily, s.InterfaceKind);
    settingForm->Activate();
    settingForm->ApplyModelFamily();

    // The TCP servers show their list and captions instead of the transmit row.
    const bool server = IsServerKind(s);
    lblBarcodeServer->setVisible(server);
    lblImageServer->setVisible(server);
    m_serverList->bars()->setVisible(server);
    if (!server)
        lvwRxData->hide();
    m_transmit->setServerMode(server, !(server && lvwRxData->isVisible()));
    if (server && lvwRxData->isVisible())
        lvwRxData->raise();
    if (m_transmit->boxEnabled() && isActiveWindow())
        m_transmit->focusBox();
}

void frmTerm::tileVertically(bool vertical)
{
    picSplit->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    picSplit->setObjectName(vertical ? QStringLiteral("picSplitbar1") : QStringLiteral("picSplitbar2"));
    (vertical ? mnuTileVertically : mnuTileHorizontally)->setChecked(true);
}

void frmTerm::setTopMost(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(hexTool), static_cast<QWidget*>(histTool),
                       static_cast<QWidget*>(m_marking->zoomWindow())}) {
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible)
            w->show();
    }
}

void frmTerm::SubSelectFont()
{
    const OperationHold hold(m_state);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_views->txtRxData->font(), this);
    if (!ok)
        return;
    m_views->txtRxData->setFont(chosen);
    m_views->rtfRxData->setFont(chosen);
    txtSubData->setFont(chosen);
    m_marking->setNoteFont(chosen);
}

void frmTerm::ShowHexTool()
{
    hexTool->show();
    hexTool->raise();
    hexTool->activateWindow();
}

void frmTerm::FunctionKey(int key, Qt::KeyboardModifiers modifiers)
{
    runFunctionKey(key, modifiers);
}

void frmTerm::ActivateMainWindow()
{
    activateWindow();
    raise();
}

void frmTerm::placeFloatingPanels()
{
    // The port panel grows when it shows the response time: keep its right edge inside.
    picComInfo->adjustSize();
    picComInfo->move(std::max(0, picImage->width() - picComInfo->width() - 4), 4);
    picProduct->move(4, std::max(0, picImage->height() - picProduct->height() - 40));
    fraFILE->move(std::clamp(fraFILE->x(), 0, std::max(0, picImage->width() - fraFILE->width())),
                  std::clamp(fraFILE->y(), 0, std::max(0, picImage->height() - fraFILE->height())));
}

void frmTerm::toolsIconPressed(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        ClickCommandMenu(QStringLiteral("$$SetupImager$$"));
    } else if (button == Qt::LeftButton) {
        m_toolsOn = !m_toolsOn;
        picTool0->setPixmap(LinkPictures::lamp(m_toolsOn).scaled(20, 20));
        ShowConfigTools(m_toolsOn);
        picProduct->setVisible(m_toolsOn && m_state.settings.QuoddlexMode == 1);
        if (m_toolsOn)
            picProduct->raise();
    }
}

void frmTerm::linkIconClicked()
{
    picComm->setEnabled(false);
    if (m_state.IsLinkUp())
        fncComm_Close();
    else
        fncComm_Open();
    picComm->setEnabled(true);
}

void frmTerm::linkIconDoubleClicked()
{
    picComm->setEnabled(false);
    // Let the rest of the double click arrive before the dialog takes the input.
    QTimer::singleShot(100, this, [this] {
        fncShowProperties();
        picComm->setEnabled(true);
    });
}

// ---------------------------------------------------------------- keyboard and mouse

void frmTerm::updateHelpStrip(Qt::KeyboardModifiers mods)
{
    if (mods & Qt::AltModifier)
        return;
    picHelp->setVisible((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier));
}

bool frmTerm::runFunctionKey(int key, Qt::KeyboardModifiers mods)
{
    if (m_state.MacroRunning)
        return false;
    // While a rectangle is being marked the keys only rewrite its position panel.
    if (m_marking->picPosition->isVisible())
        return true;
    updateHelpStrip(mods);
    const FunctionKeyAction a = FunctionKeyFor(key, mods);
    if (a.needsIdleLink() && m_state.anyImageTransferBusy())
        return true;
    switch (a.kind) {
    case FunctionKeyAction::None:
        return false;
    case FunctionKeyAction::Command:
        ClickCommandMenu(a.text);
        break;
    case FunctionKeyAction::TransmitText:
        m_transmit->setText(a.text);
        break;
    case FunctionKeyAction::CancelSend:
        if (!cmdCancelSend->isHidden()) {
            cmdCancelSend->click();
        } else if (picBitmap->cmdBitmapReceive->isEnabled() && !picBitmap->cmdBitmapReceive->isHidden()) {
            // Image3, when chosen, stays; otherwise Image1, or Image2 with Shift.
            if (!picBitmap->multi() && picBitmap->viewer() != 2) {
                picBitmap->fraViewer->choose((mods & Qt::ShiftModifier) ? 1 : 0);
                picImage->SetSelectedViewer(picBitmap->viewer());
            }
            picBitmap->cmdBitmapReceive->click();
        }
        break;
    case FunctionKeyAction::SaveImage:
        // Image3, when chosen, stays; otherwise Image1, or Image2 with Shift.
        if (picImage->SelectedViewer() != 2)
            picImage->SetSelectedViewer(a.viewer);
        picImage->cmdBitmapSave->click();
        break;
    case FunctionKeyAction::SpeedStep:
        ClickCommandMenu(QString::number(NextSerialSpeed(m_state.settings.SerialSettings.section(u',', 0, 0).toInt(),
                                                          a.step)) +
                         QStringLiteral("bps"));
        break;
    }
    return true;
}

bool frmTerm::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == picImage || watched == picComInfo) && e->type() == QEvent::Resize)
        placeFloatingPanels();
    return QMainWindow::eventFilter(watched, e);
}

void frmTerm::keyPressEvent(QKeyEvent* e)
{
    if (!runFunctionKey(e->key(), e->modifiers()))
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

bool frmTerm::closeRefused()
{
    if (m_state.MacroRunning || m_state.ReplyCapture != 0 || m_linkOpening || m_state.anyImageTransferBusy() ||
        m_transfers->running())
        return true;
    // Output still queued on a serial link: drop the link first, close on the next request.
    for (auto [port, kind] : {std::pair{m_link->comUSB(), 1}, std::pair{m_link->comRS232C(), 0}}) {
        if (port->isOpen() && port->outBufferCount() > 0) {
            if (kind == 1)
                m_link->fncUSB_Close();
            else
                m_link->fncRS232_Close();
            return true;
        }
    }
    return false;
}

void frmTerm::closeEvent(QCloseEvent* e)
{
    // A pumped wait (speed change, link open, a dialog) is still on the stack and uses this
    // window: closing now would delete it under that wait. Close once it has unwound.
    if (m_state.operationRunning()) {
        e->ignore();
        if (!m_closePending) {
            m_closePending = true;
            auto* retry = new QTimer(this);
            retry->setInterval(kClosePollMs);
            connect(retry, &QTimer::timeout, this, [this, retry] {
                if (m_state.operationRunning())
                    return;
                retry->deleteLater();
                m_closePending = false;
                close();
            });
            retry->start();
        }
        return;
    }
    if (closeRefused()) {
        e->ignore();
        return;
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
