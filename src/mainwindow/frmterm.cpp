/*
 * Builds and runs the main terminal window: the menu bar, a toolbar strip, a splitter with the
 * receive/transmit text on one side and the picture area on the other, a bottom status strip, and
 * the link, transmit, receive, capture, server, macro and configuration-save parts that work
 * behind them. The constructor creates the widgets first, then the link and its view, then calls
 * the wire* steps in a fixed order, because later steps take references to objects that earlier
 * ones create. The order is: m_rx in wireLink before wireCapture and registerKeys, and
 * registerKeys before showMenuKeys. Most components act through the shared AppState and through
 * command keys sent to the dispatcher (ClickCommandMenu). Activate re-applies the settings to the
 * visible parts whenever the window becomes active. LockMainMenus and UnlockMainMenus block menus
 * while transfers or macros run, and the disabled Tools menu is read elsewhere as that lock.
 */
#include "mainwindow/frmterm.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "app/frmabout.h"
#include "app/programpaths.h"
#include "commands/commandtoolbars.h"
#include "commands/menuregistry.h"
#include "image/bitmapfile.h"
#include "image/frmhistgram.h"
#include "image/frmimage.h"
#include "image/imagebar.h"
#include "image/serialcapture.h"
#include "mainwindow/capturehost.h"
#include "mainwindow/serverlist.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"
#include "link/qtserialport.h"
#include "link/receivepath.h"
#include "link/transmitpath.h"
#include "link/usbreconnect.h"
#include "mainwindow/controlcharpanel.h"
#include "mainwindow/findbar.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/functionkeys.h"
#include "mainwindow/helpstrip.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "mainwindow/frmautoip.h"
#include "mainwindow/frmmultiterm.h"
#include "mainwindow/keyrouter.h"
#include "mainwindow/linepanel.h"
#include "mainwindow/linkicon.h"
#include "mainwindow/linkpictures.h"
#include "mainwindow/logfile.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/menukeys.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/progresspanel.h"
#include "mainwindow/provisioninghost.h"
#include "mainwindow/provisioningpanel.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/setuppanel.h"
#include "mainwindow/setuptest.h"
#include "mainwindow/transmitrow.h"
#include "mainwindow/widgetevents.h"
#include "mainwindow/toolwindows.h"
#include "mainwindow/windowclose.h"
#include "mainwindow/windowlinkview.h"
#include "mainwindow/windowmacrohost.h"
#include "mainwindow/filesendhost.h"
#include "mainwindow/firmwarehost.h"
#include "mainwindow/configsavehost.h"
#include "commands/configsave.h"
#include "transfer/filesending.h"
#include "transfer/firmwareframe.h"
#include "transfer/transferservice.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

frmTerm::frmTerm(AppState& state, std::unique_ptr<SerialPort> rs232c, std::unique_ptr<SerialPort> usb, QWidget* parent)
    : QMainWindow(parent), m_state(state)
{
    // The object name lets tests and findChild find the window under the same name as its form.
    setObjectName(QStringLiteral("frmTerm"));
    // The caption starts as the executable's base name, so a renamed program shows its own name.
    // An empty base name falls back to the fixed title on the next line.
    m_appTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (m_appTitle.isEmpty())
        m_appTitle = QStringLiteral("Veltrim");
    setWindowTitle(m_appTitle);
    resize(1240, 780);

    // Shared fields are reset before TransferService and the link are created, so they never see
    // values left from an earlier window on the same AppState.
    resetSharedState();
    m_transfers = new TransferService(m_state, this);
    // The drop filter must exist before buildTerminal, which registers both receive views and the
    // transmit row with it.
    m_drops = new FileDropFilter(this);
    // Menus come first: buildTransmitParts adds preset submenus to mnuSetup, and buildImagePanel
    // inserts the marking menus before mnuTools, so both menus must already exist.
    buildMenus();
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setCentralWidget(central);
    buildToolbarStrip();
    // picCmd is created by buildToolbarStrip just above; adding it here puts the toolbar strip
    // above the terminal.
    outer->addWidget(picCmd);
    buildTerminal();
    outer->addWidget(picTerm, 1);
    // The setup panel shares the stretch slot with picTerm and stays hidden until showViewSelect
    // picks it.
    picSetup = new SetupPanel(central);
    picSetup->hide();
    outer->addWidget(picSetup, 1);
    picHelp = new HelpStrip(this);
    outer->addWidget(picHelp);

    // Callers (tests) may inject their own ports; otherwise real serial ports are created for both
    // link kinds.
    if (!rs232c)
        rs232c = std::make_unique<QtSerialPort>();
    if (!usb)
        usb = std::make_unique<QtSerialPort>();
    rs232c->setObjectName(QStringLiteral("comRS232C"));
    usb->setObjectName(QStringLiteral("comUSB"));
    // The link view takes references to widgets built above (link icon, image area, panels, server
    // labels), so it can only be created after buildToolbarStrip and buildTerminal. Its callbacks
    // reach back into this window for placement, command keys, activation and the properties
    // dialog.
    m_linkView =
        new WindowLinkView({m_state, *this, m_appTitle, m_logSuffix, *picComm, *picImage, *picProduct, *picComInfo,
                            *picLine0, *lblBarcodeServer, *lblImageServer, [this] { placeFloatingPanels(); },
                            [this](const QString& key) { ClickCommandMenu(key); }, [this] { Activate(); },
                            [this] { fncShowProperties(); }},
                           this);
    m_linkView->addSetupItems(*mnuSetup);
    // LinkControl takes ownership of both ports. After this, the local unique_ptrs are empty and
    // must not be used.
    m_link = std::make_unique<LinkControl>(m_state, *m_linkView, std::move(rs232c), std::move(usb));
    m_linkView->attach(*m_link);
    m_close = new WindowClose(
        m_state, *m_link, *m_transfers, [this] { return m_linkView->opening(); }, *this);
    // Text the transmit path echoes goes to both receive views through m_views.
    m_tx = std::make_unique<TransmitPath>(m_state, *m_link, [this](const QString& t) { m_views->showBoth(t); });
    logFile = new LogFile(CodePage::forSystem(m_state.settings.JapaneseSystem), LogFile::standardUi(this), this);
    // From here on ClickCommandMenu reaches the dispatcher. Keys clicked earlier are silently
    // dropped (see ClickCommandMenu).
    m_dispatcher = std::make_unique<CommandDispatcher>(m_state, *this, &toolbars->model());
    m_menus = std::make_unique<MenuRegistry>(*m_dispatcher);
    // Containers are registered under their titles without the mnemonic marker, e.g. "&Tools"
    // becomes "Tools", which is the name registerKeys uses for its items.
    for (QMenu* m : {mnuFile, mnuView, mnuSetup, mnuBitmap, mnuTools, mnuWindow, mnuHelp})
        m_menus->addContainer(m->title().remove(u'&'), m);
    m_tools = new ToolWindows({m_state, *this, *this, *this, *picImage, [this] { return picComm->width(); }}, this);
    connect(m_tools, &ToolWindows::functionKey, this, &frmTerm::FunctionKey);

    // The file sender gets the link, transmit path, transmit row and control-character panel it
    // works through, plus a busy-indicator callback.
    m_fileSendHost = std::make_unique<WindowFileSendHost>(m_state, *m_link, *m_tx, *m_transmit, *picChar, this,
                                                          [this] { SetBusyIndicator(-11); });
    m_fileSending =
        std::make_unique<FileSending>(*m_fileSendHost, *m_transfers, m_state, ProgramPaths::programFolder());

    // The wiring order matters. wireLink creates m_rx, which wireCapture (m_rx->claims()) and
    // registerKeys (the config-save host) use. wireCapture creates m_captureFeature, which
    // registerKeys registers. registerKeys creates the items that showMenuKeys labels.
    wireComponents();
    wireTerminalParts();
    wireLogAndTransfers();
    wireLink();
    wireCapture();
    wireServers();
    registerKeys();
    showMenuKeys();
    wireSetupTest();
    applyStartState();

    // The link opens only after every receiver of its signals is connected, so the first events
    // already reach the views and panels.
    m_link->fncComm_Open();
    // Runs the connect-time configuration save if the link came up and the setting asks for it.
    ConnectTimeConfigSave();
    Activate();
}

frmTerm::~frmTerm()
{
    // The macro host uses the file sender and the configuration save: it goes first, while
    // they are still there.
    delete m_macro;
    // The explicit delete removes the macro host from this window's children before QObject
    // destruction, so it is not deleted a second time there.
    m_macro = nullptr;
    // A result fetch still running ends its transfer while the service is there.
    delete m_setupTest;
    // Cleared in the same way after the explicit delete.
    m_setupTest = nullptr;
}

LinkView& frmTerm::linkView() { return *m_linkView; }

void frmTerm::resetSharedState()
{
    // Clears the hex capture stream and picture stores, and sets the header and terminator to a
    // single carriage return. Reply capture starts off, and the TCP flags start as not connected
    // with no send pending.
    m_state.HexCaptureStream.clear();
    ResetPictureStores(m_state);
    m_state.HeaderText = "\r";
    m_state.TerminatorText = "\r";
    m_state.ReplyCapture = 0;
    m_state.TcpConnected = false;
    m_state.TcpSendDone = true;
}

// ---------------------------------------------------------------- building

void frmTerm::buildMenus()
{
    buildFileAndViewMenus();
    buildBitmapMenu();
    buildWindowAndHelpMenus();
}

void frmTerm::buildFileAndViewMenus()
{
    // The features' items join these by the order numbers (MenuRegistry): File "&Transfer" 20.
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    // Object names let showMenuKeys and tests find items through findChild.
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // Order 10 puts the log item first. Features registered later through MenuRegistry slot in at
    // the numbers between (Transfer at 20).
    mnuLog = AddOrderedItem(*mnuFile, QStringLiteral("&Log..."), 10, QStringLiteral("mnuLog"));
    mnuLog->setCheckable(true);
    AddOrderedItem(*mnuFile, {}, 30);
    // Quit at 40 stays last, after the entry at 30 and any feature items.
    mnuQuit = AddOrderedItem(*mnuFile, QStringLiteral("Quit(&X)"), 40, QStringLiteral("mnuQuit"));
    // Quit runs through the "$$Close$$" command key, so it is handled the same way as a close
    // requested from a macro or a toolbar.
    connect(mnuQuit, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("$$Close$$")); });

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    QAction* font = mnuView->addAction(QStringLiteral("&Font"));
    font->setObjectName(QStringLiteral("mnuFont"));
    connect(font, &QAction::triggered, this, &frmTerm::SubSelectFont);
    mnuShowControlCode = mnuView->addAction(QStringLiteral("Show &Control Code"));
    mnuShowControlCode->setObjectName(QStringLiteral("mnuShowControlCode"));
    mnuShowControlCode->setCheckable(true);
    // After the views switch, the check mark is taken from the views' own state rather than from
    // the action's toggle, so the two cannot drift apart. raiseAll keeps the transmit row's
    // widgets above the newly shown view.
    connect(mnuShowControlCode, &QAction::triggered, this, [this] {
        m_views->SubShowControlCode();
        mnuShowControlCode->setChecked(m_views->controlCodeShown());
        m_transmit->raiseAll();
    });
    QAction* clear = mnuView->addAction(QStringLiteral("&Clear Text"));
    clear->setObjectName(QStringLiteral("mnuClearText"));
    connect(clear, &QAction::triggered, this, &frmTerm::ClearText);
    // Ctrl+F: the find bar over whichever receive view shows.
    QAction* find = mnuView->addAction(QStringLiteral("&Find..."));
    find->setObjectName(QStringLiteral("mnuFind"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        // The find bar attaches to the rich view when control codes are shown, otherwise to the
        // plain one, matching which view is on screen.
        picFind->openOn(m_views->controlCodeShown() ? static_cast<QWidget*>(m_views->rtfRxData)
                                                    : static_cast<QWidget*>(m_views->txtRxData));
    });
    // Off unless the settings file turns it on; stamps lines received from now on.
    mnuTimeStamps = mnuView->addAction(QStringLiteral("Time &Stamps"));
    mnuTimeStamps->setObjectName(QStringLiteral("mnuTimeStamps"));
    mnuTimeStamps->setCheckable(true);
    // The initial check is set before the toggled connection exists, so starting up does not call
    // setLineStamps here; wireLink applies the setting to m_rx.
    mnuTimeStamps->setChecked(m_state.settings.TimeStamps);
    // toggled, not triggered, so any setChecked call also updates the setting and the receive
    // path.
    connect(mnuTimeStamps, &QAction::toggled, this, [this](bool on) {
        m_state.settings.TimeStamps = on;
        m_rx->setLineStamps(on);
    });
    // The setup panel has no control of its own in the menus; this one and the strip's
    // button press the same key as the toolbars' "View Select".
    QAction* viewSelect = mnuView->addAction(QStringLiteral("&Setup Panel"));
    viewSelect->setObjectName(QStringLiteral("mnuViewSelect"));
    // Sends the same "View Select" key as the toolbar strip's Setup button.
    connect(viewSelect, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("View Select")); });

    // The link kinds and speeds (WindowLinkView) and the framing presets (TransmitRow).
    mnuSetup = menuBar()->addMenu(QStringLiteral("&Setup"));
    // This menu starts empty; WindowLinkView::addSetupItems and buildTransmitParts fill it.
    mnuSetup->setObjectName(QStringLiteral("mnuSetup"));
}

void frmTerm::buildBitmapMenu()
{
    // The capture's items come first (CaptureFeature, 10–90); the pictures' own follow.
    mnuBitmap = menuBar()->addMenu(QStringLiteral("&Bitmap"));
    mnuBitmap->setObjectName(QStringLiteral("mnuBitmap"));
    // Order 100 and 110 place these after the capture feature's items, which use 10–90.
    QAction* save = AddOrderedItem(*mnuBitmap, QStringLiteral("Save &Image"), 100, QStringLiteral("mnuSaveImage"));
    connect(save, &QAction::triggered, this, [this] { picImage->SaveImageMenu(); });
    QAction* clear = AddOrderedItem(*mnuBitmap, QStringLiteral("&Clear Image"), 110, QStringLiteral("mnuClearImage"));
    // Clearing goes through the marking, which owns the pictures' marked areas.
    connect(clear, &QAction::triggered, this, [this] { m_marking->ClearImage(); });
    // The area and coordinate menus of the viewers' marking join the bar, hidden, once the
    // image area exists (buildImagePanel).

    // Every item is a feature's: "&Macro" 10, the configuration tools 20–50 (a separator,
    // "&Load Imager Config", "Setup &Imager", "&Save Imager Config"), "&Histgram" 60.
    mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    // Left empty here; the features fill it in registerKeys at the order numbers given above.
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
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
    // The group makes the two tiling items exclusive, so checking one unchecks the other.
    auto* tiling = new QActionGroup(this);
    mnuTileHorizontally = mnuWindow->addAction(QStringLiteral("Tile Windows &Horizontally"));
    mnuTileHorizontally->setObjectName(QStringLiteral("mnuTileHorizontally"));
    mnuTileVertically = mnuWindow->addAction(QStringLiteral("Tile Windows &Vertically"));
    mnuTileVertically->setObjectName(QStringLiteral("mnuTileVertically"));
    for (QAction* a : {mnuTileHorizontally, mnuTileVertically}) {
        a->setCheckable(true);
        tiling->addAction(a);
    }
    // Vertical tiling is the default because buildTerminal creates the splitter with
    // Qt::Horizontal, which places the panes side by side.
    mnuTileVertically->setChecked(true);
    connect(mnuTileHorizontally, &QAction::triggered, this, [this] { tileVertically(false); });
    connect(mnuTileVertically, &QAction::triggered, this, [this] { tileVertically(true); });

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction* about = mnuHelp->addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("mnuAbout"));
    // About runs through the "$$Version$$" key, the same way F1 does.
    connect(about, &QAction::triggered, this, [this] { ClickCommandMenu(QStringLiteral("$$Version$$")); });
}

void frmTerm::buildToolbarStrip()
{
    picCmd = new QWidget(this);
    picCmd->setObjectName(QStringLiteral("picCmd"));
    auto* row = new QHBoxLayout(picCmd);
    row->setContentsMargins(4, 2, 4, 2);
    toolbars = new CommandToolbars(m_state, picCmd);
    // There are five toolbars, one per model family 0–4. LockMainMenus and UnlockMainMenus index
    // them with the family clamped to that range.
    for (int i = 0; i < 5; ++i)
        row->addWidget(toolbars->toolbar(i));
    row->addStretch(1);

    picComm = new LinkIcon(m_state, picCmd);
    // The link icon starts in the Down picture; the link view changes it once the link opens.
    picComm->setPixmap(LinkPictures::link(LinkPictures::Link::Down));
    row->addWidget(picComm);

    picTool0 = new QLabel(picCmd);
    picTool0->setObjectName(QStringLiteral("picTool0"));
    picTool0->setPixmap(LinkPictures::lamp(false).scaled(20, 20));
    picTool0->setToolTip(QStringLiteral("Tools"));
    // Left and right clicks do different things; see toolsIconPressed.
    OnMousePress(picTool0, [this](QMouseEvent* me) { toolsIconPressed(me->button()); });
    row->addWidget(picTool0);
    picTool1 = new MacroBar(picCmd);
    row->addWidget(picTool1);

    cboModel = new QComboBox(picCmd);
    cboModel->setObjectName(QStringLiteral("cboModel"));
    // The five entries are indexed by ModelFamily 0–4. Activate selects the entry with the setting
    // clamped to that range.
    cboModel->addItems({QStringLiteral("0: default"), QStringLiteral("1: 7720/7721/7722"), QStringLiteral("2: 77"),
                        QStringLiteral("3: 774/7741/7742"), QStringLiteral("4: 9400")});
    row->addWidget(cboModel);

    picCopylight = new QLabel(QStringLiteral("Veltrim"), picCmd);
    picCopylight->setObjectName(QStringLiteral("picCopylight"));
    picCopylight->setFrameShape(QFrame::Panel);
    picCopylight->setFrameShadow(QFrame::Sunken);
    picCopylight->setMargin(4);
    // Clicks on the title label act as clicks on the link icon.
    picComm->addClickSource(picCopylight);
    row->addWidget(picCopylight);

    picLine0 = new LinePanel(picCmd);
    // Index 1 places the line panel right after the first toolbar instead of at the end of the
    // row.
    row->insertWidget(1, picLine0);

    auto* viewSelect = new QPushButton(QStringLiteral("Setup"), picCmd);
    viewSelect->setObjectName(QStringLiteral("cmdViewSelect"));
    viewSelect->setToolTip(QStringLiteral("Terminal / setup panel"));
    // No focus and no auto-default, so pressing the button neither steals keyboard focus from the
    // transmit box nor triggers on Enter.
    viewSelect->setAutoDefault(false);
    viewSelect->setFocusPolicy(Qt::NoFocus);
    connect(viewSelect, &QPushButton::clicked, this, [this] { ClickCommandMenu(QStringLiteral("View Select")); });
    // At this point the last widget in the row is picCopylight, so count() - 1 puts the Setup
    // button just before it.
    row->insertWidget(row->count() - 1, viewSelect);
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
    // Panes cannot collapse to zero width, so neither text nor pictures can be dragged out of
    // sight.
    picSplit->setChildrenCollapsible(false);
    picSplit->setHandleWidth(6);
    // The bar turns black while it is dragged; the handle holds the pointer meanwhile.
    picSplit->setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(button); }"
                                           "QSplitter::handle:pressed { background: black; }"));
    // Stretch 1 gives the splitter all the height the bottom strip does not use.
    layout->addWidget(picSplit, 1);
    buildTextPanel();
    buildImagePanel();
    // Stretch factors 3:2 split extra width in that ratio when the window is resized; the first
    // layout is set in showEvent.
    picSplit->setStretchFactor(0, 3);
    picSplit->setStretchFactor(1, 2);
    buildBottomStrip(layout);

    // tmrRx is restarted on every received chunk (wireLink), so it stays active until 150 ms pass
    // with no data. The capture feature reads this as a sign that a reception is still in
    // progress.
    tmrRx.setSingleShot(true);
    tmrRx.setInterval(150);
    tmrRx.setObjectName(QStringLiteral("tmrRx"));
}

void frmTerm::buildTextPanel()
{
    picAsciiText = new QWidget(picSplit);
    picAsciiText->setObjectName(QStringLiteral("picAsciiText"));
    auto* text = new QVBoxLayout(picAsciiText);
    text->setContentsMargins(2, 2, 2, 2);
    m_views = new RxViews(picAsciiText);
    picFind = new FindBar(picAsciiText);
    // Pending received text is flushed into the views before each search, so the search also
    // covers text not yet shown.
    picFind->beforeSearch = [this] { m_views->flush(); };
    text->addWidget(picFind);
    text->addWidget(m_views->txtRxData, 1);
    text->addWidget(m_views->rtfRxData, 1);
    // Both receive views accept drops. The filter watches their viewports, which are the widgets
    // that actually receive the drop events.
    for (QAbstractScrollArea* v : {static_cast<QAbstractScrollArea*>(m_views->txtRxData),
                                   static_cast<QAbstractScrollArea*>(m_views->rtfRxData)}) {
        v->setAcceptDrops(true);
        m_drops->watch(v->viewport());
    }
    // The list and the sub-data box stay hidden here; ServerList takes them over (buildImagePanel)
    // and shows them for the server kinds.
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

    buildTransmitParts(text);
}

void frmTerm::buildTransmitParts(QVBoxLayout* text)
{
    m_transmit = new TransmitRow(m_state, picAsciiText);
    m_transmit->watchDrops(*m_drops);
    // The image counter reads the shared MultiCounter and sits at the end of the transmit row.
    picImageCount = new ImageCounter(m_state.MultiCounter, m_transmit);
    picImageCount->setMaximumWidth(180);
    m_transmit->addTrailingWidget(picImageCount);
    text->addWidget(m_transmit);
    // The header and terminator preset menus belong to the transmit row but appear under Setup.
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
        // A dropped picture loads only when the link is not a server kind and the image bar is
        // absent or offers single output without being in multi mode.
        return !IsServerKind(m_state.settings) && (!picBitmap || (!picBitmap->multi() && picBitmap->singleOffered()));
    };
    picImage->ShowStatus = [this](const QString& text) { statusBar()->showMessage(text); };
    picImage->setAutoFillBackground(true);
    picImage->installEventFilter(this);
    // The marking reaches the transmit box only through these three callbacks: read its text,
    // replace it, and focus it.
    m_marking =
        new ImageMarking(*picImage,
                         {[this] { return m_transmit->text(); }, [this](const QString& t) { m_transmit->setText(t); },
                          [this] { m_transmit->focusBox(); }},
                         m_appTitle, this);
    connect(m_marking, &ImageMarking::functionKey, this, &frmTerm::FunctionKey);
    m_marking->setNoteFont(m_views->txtRxData->font());
    connect(m_marking, &ImageMarking::emptyAreaMenuRequested, this, [this](QPoint at) {
        // The empty-area menu is the View menu, and it is not shown while any image transfer is
        // busy.
        if (!m_state.anyImageTransferBusy())
            mnuView->popup(at);
    });
    // The marking's menus are inserted before Tools and hidden. The marking shows them itself
    // while an area is marked.
    for (QMenu* m : {m_marking->mnuArea, m_marking->mnuCoodinate})
        menuBar()->insertMenu(mnuTools->menuAction(), m)->setVisible(false);
    // The static_cast relies on ImageArea building a vertical layout of its own.
    auto* image = static_cast<QVBoxLayout*>(picImage->layout());
    lblDir = new ImageFolderLabel(picImage);
    // Clicks choose a folder with the servers, or while the image bar offers Capture Image.
    lblDir->setHooks({{},
                      [this] {
                          // Clicks choose a folder when a server kind is active, or while the
                          // image bar is visible and offers Capture Image. The third hook reports
                          // the server kind alone.
                          return IsServerKind(m_state.settings) ||
                                 (picBitmap && !picBitmap->isHidden() && picBitmap->captureShown());
                      },
                      [this] { return IsServerKind(m_state.settings); }});
    image->insertWidget(0, lblDir, 0, Qt::AlignLeft);
    // Panels that float over the pictures rather than taking layout space.
    picComInfo = new PortInfoPanel(picImage);
    picComInfo->hide();
    picComInfo->installEventFilter(this);
    picProduct = new ProvisioningPanel(picImage);
    picProduct->hide();
    // The lambda reads m_macro at call time; the macro host is created later in registerKeys, so
    // this must not run before then.
    m_firmwareHost = std::make_unique<WindowFirmwareHost>(
        m_state, [this](const QString& text) { return m_macro->RunMacroText(text); },
        WindowFirmwareHost::standardPrompts(this, m_appTitle));
    fraFILE = new FirmwareFrame(*m_firmwareHost, picImage);
    // The firmware frame floats over the pictures and can be dragged. placeFloatingPanels keeps it
    // inside the area.
    MakeDraggable(fraFILE);
    fraFILE->hide();
    auto* servers = new QHBoxLayout;
    lblBarcodeServer = new QLabel(picImage);
    lblBarcodeServer->setObjectName(QStringLiteral("lblBarcodeServer"));
    lblImageServer = new QLabel(picImage);
    lblImageServer->setObjectName(QStringLiteral("lblImageServer"));
    // Captions and the folder name run as long as the addresses and paths behind them: they
    // take the room their text asks for while there is some, and are cut rather than widen
    // the window when there is not. The folder label keeps the width of its "Please click
    // this." so the image area stays as wide as it always was.
    lblDir->setMinimumWidth(lblDir->minimumSizeHint().width());
    // A 1-pixel minimum lets the server captions shrink and cut their text instead of widening the
    // window.
    for (QLabel* label : {lblBarcodeServer, lblImageServer})
        label->setMinimumWidth(1);
    servers->addWidget(lblBarcodeServer);
    servers->addWidget(lblImageServer);
    // ServerList is given the hidden list and sub-data box from the text panel, and its bars are
    // placed under the pictures.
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
    // A click on the start-time label stamps it with the current time, through the dispatcher's
    // format.
    OnMousePress(lblStartTime,
                 [this](QMouseEvent*) { setStartTime(CommandDispatcher::StartTimeText(QTime::currentTime())); });
    lblDebug = new QLabel(picTerm);
    lblDebug->setObjectName(QStringLiteral("lblDebug"));
    picTransInfo = new ProgressPanel(picTerm);
    // The progress bar stays hidden until a transfer locks the menus (see wireLogAndTransfers).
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
    // The cast holds because buildTerminal passes picTerm's QVBoxLayout.
    static_cast<QVBoxLayout*>(layout)->addLayout(nav);
}

// ---------------------------------------------------------------- wiring

void frmTerm::wireComponents()
{
    connect(toolbars, &CommandToolbars::commandKey, this, &frmTerm::ClickCommandMenu);
    connect(toolbars, &CommandToolbars::toggleHexTool, m_tools, &ToolWindows::toggleHex);
    // Toolbar clicks return focus to the strip, so they do not leave focus on a toolbar button.
    toolbars->setFocusTarget(picCmd);
    // Changing the model family re-runs Activate, which re-applies the toolbars, link kinds and
    // capture settings for the new family.
    connect(cboModel, &QComboBox::activated, this, [this](int family) {
        m_state.settings.ModelFamily = family;
        Activate();
    });
}

void frmTerm::wireTerminalParts()
{
    connect(m_transmit, &TransmitRow::commandEntered, this, &frmTerm::SendCommand);
    connect(m_transmit, &TransmitRow::byteEntered, this, [this](char b) { fncTxChar(QByteArray(1, b)); });
    // A control character is sent and also echoed in both views, decoded with the system code
    // page.
    connect(picChar, &ControlCharPanel::byteToSend, this, [this](char b) {
        fncTxChar(QByteArray(1, b));
        m_views->showBoth(CodePage::forSystem(m_state.settings.JapaneseSystem).toText(QByteArray(1, b)));
    });
    connect(picChar, &ControlCharPanel::ackToggled, this, [this](bool on) { m_state.settings.AckEnabled = on; });
    connect(picChar, &ControlCharPanel::errStopToggled, m_transmit, &TransmitRow::setErrStop);
    connect(picProduct, &ProvisioningPanel::functionKey, this, &frmTerm::FunctionKey);
    connect(picProduct, &ProvisioningPanel::multiTermClicked, this, &frmTerm::ShowMultiTerm);
    connect(picProduct, &ProvisioningPanel::keyMessage, this,
            [this](const QString& text) { QMessageBox::information(this, m_appTitle, text); });
    connect(m_drops, &FileDropFilter::fileDropped, this, &frmTerm::RouteDroppedFile);
    connect(picLine0, &LinePanel::outputClicked, m_link.get(), &LinkControl::clickLamp);

    // The router is installed on the whole application, so it sees key events for every widget,
    // including views and floating panels, before they do.
    auto* keys = new KeyRouter(*this, *this, *m_transmit, m_state, this);
    keys->setViews(m_views->txtRxData, m_views->rtfRxData);
    keys->setFocusKeeper(picProduct);
    // The provisioning panel's list is named as the one control that keeps its own keys.
    keys->setOwnKeysControl(picProduct->findChild<QWidget*>(QStringLiteral("lvwZQIM7720NET")));
    qApp->installEventFilter(keys);
    // The status line shows only while it has something to say.
    QStatusBar* bar = statusBar();
    bar->hide();
    // A timed message emits an empty text when it expires, which hides the bar again; a message
    // with no timeout keeps it shown.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& m) { bar->setVisible(!m.isEmpty()); });

    connect(picComInfo, &PortInfoPanel::clicked, this, [this](Qt::KeyboardModifiers mods) {
        if (mods & Qt::ControlModifier) {
            // Ctrl+click toggles the firmware frame and does nothing else.
            fraFILE->setVisible(fraFILE->isHidden());
            fraFILE->raise();
            return;
        }
        // A plain click toggles the control-character panel, and also the line panel when the link
        // is a serial kind.
        picChar->setVisible(picChar->isHidden());
        if (IsSerialKind(m_state.settings))
            picLine0->setVisible(picLine0->isHidden());
    });
}

void frmTerm::wireLogAndTransfers()
{
    // The log: caption suffix, menu check and toolbar buttons follow it.
    m_views->logWriter = [this](const QString& shown) { logFile->write(shown); };
    // The log's caption suffix is stored and the caption rebuilt, so the title shows the log
    // state.
    connect(logFile, &LogFile::captionSuffixChanged, this, [this](const QString& suffix) {
        m_logSuffix = suffix;
        m_linkView->refreshCaption();
    });
    connect(logFile, &LogFile::openChanged, mnuLog, &QAction::setChecked);
    connect(logFile, &LogFile::openChanged, toolbars, &CommandToolbars::setLogButtons);
    connect(mnuLog, &QAction::triggered, logFile, [this] {
        // The action has already toggled its own check mark. It is reset to the log's real state
        // before toggle, and openChanged then sets the final mark.
        mnuLog->setChecked(logFile->isOpen());
        logFile->toggle();
    });

    // Every transfer shares the Cancel button, the progress panel and the menu lock.
    connect(cmdCancelSend, &QPushButton::clicked, m_transfers, &TransferService::cancel);
    // Every transfer's lock state controls the menus, the shared Cancel button and the progress
    // bar together.
    connect(m_transfers, &TransferService::lockChanged, this, [this](bool locked) {
        if (locked)
            LockMainMenus();
        else
            UnlockMainMenus();
        cmdCancelSend->setVisible(locked);
        picTransInfo->setBarVisible(locked);
    });
    connect(m_transfers, &TransferService::started, picTransInfo, [this](const QString& status, qint64 total) {
        // Each new transfer clears the panel before showing its status and total.
        picTransInfo->clear();
        picTransInfo->setStatus(status);
        picTransInfo->start(total);
    });
    connect(m_transfers, &TransferService::totalKnown, picTransInfo, &ProgressPanel::setTotal);
    connect(m_transfers, &TransferService::progressed, picTransInfo, &ProgressPanel::update);
}

void frmTerm::registerKeys()
{
    m_dispatcher->registerKey(QStringLiteral("$$LogSave$$"), [this] { logFile->toggle(); });
    m_dispatcher->registerKey(QStringLiteral("$$LogClear$$"), [this] { ClearText(); });
    // File sending adds its menu items and its file extensions to the drop router.
    m_fileSending->registerWith(*m_menus, m_dropRouter);
    m_captureFeature->registerWith(*m_menus);
    // The configuration tools show and hide together with the tools lamp, their separator too.
    m_menus->addItem(MenuItem(QStringLiteral("Tools"), {}, 20).inGroup(QStringLiteral("config")), QStringLiteral("$$"));
    // The tool windows add their own items, such as the histogram at order 60.
    m_tools->registerWith(*m_menus);

    // The config-save host gets the transmit and receive paths, the macro bar it may borrow, and
    // callbacks for the menu lock and the status line.
    m_configSaveHost = std::make_unique<WindowConfigSaveHost>(
        WindowConfigSaveHost::Parts{m_state, *m_tx, *m_rx, *m_transmit, *picTool1, this,
                                    [this](bool locked) { locked ? LockMainMenus() : UnlockMainMenus(); },
                                    [this](const QString& text) { showOutcome(text); }});
    m_configSave = std::make_unique<ConfigSave>(*m_configSaveHost, m_state, m_state.settings);
    // The configuration save's items are enabled only while the link is up.
    m_configSave->registerWith(*m_menus, [this] { return m_state.IsLinkUp(); });
    // Stop Macro on the bar a save borrowed stops the save.
    connect(picTool1, &MacroBar::stopClicked, m_configSave.get(), [this] {
        // The macro bar is shared. Its Stop cancels the save only when no macro is running, so
        // stopping a macro does not also cancel a save.
        if (!m_state.MacroRunning)
            m_configSave->cancel();
    });

    // The macro host gets nearly every part it may drive. Its capture callback hands the
    // completion to the capture feature, which calls it when the capture ends.
    m_macro = new WindowMacroHost(
        {m_state, *this, *m_dispatcher, *m_tx, *m_views, *m_transmit, *logFile, picImage->store(), *m_transfers,
         *m_fileSending, *m_configSave, *picTool1,
         [this](bool locked) { locked ? LockMainMenus() : UnlockMainMenus(); },
         [this](int mode) { SetBusyIndicator(mode); },
         [this](MacroHost::Completion done) { return m_captureFeature->captureForMacro(std::move(done)); }},
        WindowMacroHost::standardPrompts(this, m_appTitle), this);
    // The key is registered with its menu place, Tools > &Macro at order 10.
    m_menus->registerKey(QStringLiteral("$$ExecMacro$$"), [this] { m_macro->ExecMacroFile(); },
                         {QStringLiteral("Tools"), QStringLiteral("&Macro"), 10});
    // Dropped .prm files run as macros.
    m_dropRouter.registerExtensions({QStringLiteral("prm")}, [this](const QString& p) { m_macro->RunDroppedMacro(p); });
    // The firmware frame learns when a macro run has finished.
    connect(m_macro, &WindowMacroHost::runFinished, fraFILE, &FirmwareFrame::scriptEnded);
    // How a send or a run ended stays in the status line for a while.
    connect(m_macro, &WindowMacroHost::outcomeLine, this, &frmTerm::showOutcome);
    // Outcomes from file sends and macro runs both go to the status line through showOutcome.
    connect(m_fileSending.get(), &FileSending::outcomeLine, this, &frmTerm::showOutcome);
    // These items exist only after m_configSave registered its keys above, so this call must stay
    // after registerWith.
    toolbars->setConfigToolActions(m_menus->item(QStringLiteral("$$LoadConfig$$")),
                                   m_menus->item(QStringLiteral("$$SetupImager$$")),
                                   m_menus->item(QStringLiteral("$$SaveConfig$$")));
}

// How a send, a save, a fetch or a run ended stays in the status line for a while.
void frmTerm::showOutcome(const QString& text) { statusBar()->showMessage(text, 10000); }

void frmTerm::showMenuKeys()
{
    // The function keys that already run these items (the key map), shown beside them.
    const struct {
        // Each entry pairs an item with the key that already runs it. The items come from the
        // registry or from findChild, so they must exist before this runs.
        QAction* item;
        QKeySequence keys;
    } shown[] = {
        {mnuLog, QKeySequence(Qt::Key_F12)},
        {m_menus->item(QStringLiteral("$$ExecMacro$$")), QKeySequence(Qt::Key_F8)},
        {m_menus->item(QStringLiteral("$$Send File$$")), QKeySequence(Qt::SHIFT | Qt::Key_F8)},
        {m_menus->item(QStringLiteral("$$GetImage$$")), QKeySequence(Qt::Key_F9)},
        {findChild<QAction*>(QStringLiteral("mnuSaveImage")), QKeySequence(Qt::Key_F11)},
        {findChild<QAction*>(QStringLiteral("mnuClearText")), QKeySequence(Qt::SHIFT | Qt::Key_F12)},
        {findChild<QAction*>(QStringLiteral("mnuAbout")), QKeySequence(Qt::Key_F1)},
    };
    // The sequences only label the items here; the function keys themselves are handled by
    // runFunctionKey.
    for (const auto& s : shown)
        ShowMenuKey(s.item, s.keys);
}

void frmTerm::wireCapture()
{
    m_captureFeature = new CaptureFeature(
        {m_state, *m_link, *m_transfers, m_rx->claims(), *picImage, *picBitmap, *lblDir, *picImageCount, *statusBar(),
         [this](const QString& t) { m_views->showBoth(t); }, [this] { return tmrRx.isActive(); }},
        this);
    m_capture = &m_captureFeature->capture();
    // F9 in the histogram window measures the picture once the capture it started has ended.
    m_tools->histogram().captureRunning = [this] { return m_capture->running(); };
    // When a capture finishes, the histogram window is told so it can measure the new picture.
    connect(m_capture, &SerialCapture::finished, &m_tools->histogram(), &frmHistgram::CaptureEnded);
}

void frmTerm::wireSetupTest()
{
    // The setup test gets the link, both paths and the setup panel. Its results go to the status
    // line and both views.
    m_setupTest = new SetupTestFeature({m_state, *m_link, *m_tx, *m_rx, *m_transfers, *picSetup,
                                        [this](const QString& text) { showOutcome(text); },
                                        [this](const QString& text) { m_views->showBoth(text); }},
                                       this);
    m_setupTest->registerWith(*m_menus);

    // Provisioning actions run through command keys and echo to both views.
    m_provisioningHost = std::make_unique<WindowProvisioningHost>(
        m_state, *m_link, [this](const QString& key) { ClickCommandMenu(key); },
        [this](const QString& text) { m_views->showBoth(text); });
    picProduct->attach(*m_provisioningHost, m_state.settings, m_state);
    connect(picProduct, &ProvisioningPanel::message, this,
            [this](const QString& text) { QMessageBox::information(this, m_appTitle, text); });
    // Setup-panel buttons send their keys to the dispatcher, like the toolbars.
    connect(picSetup, &SetupPanel::commandKey, this, &frmTerm::ClickCommandMenu);
    connect(picChar, &ControlCharPanel::trimRequested, m_views, &RxViews::TrimEscapes);
}

void frmTerm::wireServers()
{
    m_serverList->show = [this](const QString& line) { m_views->showBoth(line); };
    // Server mode is always on when the list changes transmit visibility; only the visibility
    // comes from the list.
    m_serverList->transmitVisible = [this](bool visible) { m_transmit->setServerMode(true, visible); };
    // The list, both handlers and the image host are attached to the same two server sockets from
    // the link.
    m_serverList->attach(m_link->wsBAR0(), m_link->wsBMP0());
    m_serverHost = std::make_unique<ServerWindowHost>(*picImage, *picBitmap, *lblDir, *picImageCount, *m_serverList,
                                                      [this] { m_transmit->setText(QStringLiteral("Send ACK")); });
    m_imageServer = new ImageServerHandler(m_state, *m_serverHost, this);
    m_imageServer->setObjectName(QStringLiteral("imageServerHandler"));
    m_imageServer->attach(m_link->wsBMP0());
    m_barcodeServer = new BarcodeServerHandler(m_state, *m_serverHost, this);
    m_barcodeServer->attach(m_link->wsBAR0());
}

void frmTerm::wireLink()
{
    // m_rx is created here, before wireCapture and registerKeys, which both use it.
    m_rx = new ReceivePath(m_state, *m_link, this);
    m_rx->setLineStamps(m_state.settings.TimeStamps);
    auto* reconnect = new UsbReconnect(m_state, *m_link, this);
    reconnect->setObjectName(QStringLiteral("usbReconnect"));
    connect(reconnect, &UsbReconnect::message, this, [this](const QString& text) { statusBar()->showMessage(text); });
    // Received text goes to both views, so switching control-code display shows the same history.
    connect(m_rx, &ReceivePath::textReceived, this, [this](const QString& t) {
        m_views->ShowRtfData(t);
        m_views->ShowTxtData(t);
    });
    // Every chunk restarts the 150 ms single-shot timer (see buildTerminal).
    connect(m_rx, &ReceivePath::chunkArrived, this, [this] { tmrRx.start(); });
    connect(m_rx, &ReceivePath::responseTime, picComInfo, &PortInfoPanel::showResponseTime);
    connect(m_rx, &ReceivePath::lastReceive, lblDebug, &QLabel::setText);
    connect(m_rx, &ReceivePath::lineChanged, this, [this](SerialPort* port, SerialPort::Event) {
        // Line events from the port that is not the current link are ignored.
        if (port != m_link->currentSerial())
            return;
        picLine0->showInputs(port->dsr(), port->cts());
        const int hs = port->handshaking();
        // The icon shows CtsLow only when CTS is low and handshaking is 2 or 3. For example,
        // handshaking 2 with CTS low gives CtsLow, while handshaking 0 with CTS low stays Up.
        m_linkView->setLinkPictures(!port->cts() && (hs == 2 || hs == 3) ? LinkPicture::CtsLow : LinkPicture::Up);
    });
    connect(m_rx, &ReceivePath::transmitNotice, m_transmit, &TransmitRow::setText);
    connect(m_rx, &ReceivePath::beepRequested, this, [] { QApplication::beep(); });
    connect(m_rx, &ReceivePath::readerListReply, picProduct, &ProvisioningPanel::applyReply);
    // The current check state is applied once, and the connection that follows keeps the two in
    // step.
    m_rx->setStopOnLineError(picChar->errStopChecked());
    connect(picChar, &ControlCharPanel::errStopToggled, m_rx, &ReceivePath::setStopOnLineError);
    // The same applies to the hex tool's capture flag.
    m_rx->setHexCapture(m_tools->hex().IsCapturing());
    connect(&m_tools->hex(), &frmHEX::capturingChanged, m_rx, &ReceivePath::setHexCapture);
}

void frmTerm::applyStartState()
{
    // Pacing defaults: a Japanese system on USB or TCP packs and delays.
    const bool japanese = CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem);
    // The panel paces by default. It also packs only on a Japanese system using USB or a TCP
    // client.
    const LinkKind kind = KindOf(m_state.settings);
    picChar->setPacing(true, japanese && (kind == LinkKind::USB || kind == LinkKind::TcpClient));
    if (japanese)
        m_transmit->setBoxFont(QFont(QString::fromUtf8("ＭＳ ゴシック")));
    // The ACK box starts from the saved setting.
    picChar->setAckChecked(m_state.settings.AckEnabled);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A screen whose available height is 600 pixels or less (600 * 15 = 9000) starts
        // maximized; 601 pixels or more keeps the 1240x780 size.
        if (screen->availableGeometry().height() * 15 <= 9000)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The configuration tools start shown when FenwrightMode is not 0.
    ShowConfigTools(m_state.settings.FenwrightMode != 0);
    if (m_state.settings.QuoddlexMode == 1) {
        // QuoddlexMode 1 starts with the tools lamp lit and the provisioning panel shown. The next
        // left click on the lamp turns both off.
        m_toolsOn = true;
        picTool0->setPixmap(LinkPictures::lamp(true).scaled(20, 20));
        picProduct->show();
    }
    // The firmware frame starts at the top left of the picture area.
    fraFILE->move(0, 0);
}

// ---------------------------------------------------------------- operations

void frmTerm::fncComm_Open() { m_link->fncComm_Open(); }

void frmTerm::fncComm_Close()
{
    m_link->fncComm_Close();
    // Closing can leave another window active, so the main window takes activation back.
    activateWindow();
}

void frmTerm::fncShowProperties()
{
    // The dialog runs its own event loop; the window must stay until it returns.
    const OperationHold hold(m_state);
    // The dialog expects a closed link; its OK opens the chosen kind again.
    if (m_state.IsLinkUp())
        m_link->fncComm_Close();
    const bool topMost = mnuAlwaysOnTop->isChecked();
    // Always-on-top is dropped while the dialog shows, so the main window cannot cover it, and it
    // is restored afterwards.
    if (topMost)
        setTopMost(false);
    frmProperties dlg(m_state, *m_link, this);
    // The dialog's ACK box also sets the main window's control-character panel.
    dlg.setMainAck = [this](bool on) { picChar->setAckChecked(on); };
    // The auto scan works on a port of its own; the main link stays closed meanwhile.
    dlg.setScanPorts([] { return std::make_unique<QtSerialPort>(); });
    // The IP search is parented to the dialog and runs modally over it. It writes its choice back
    // into the dialog.
    dlg.showIpSearch = [this, &dlg](const QString& netId) {
        frmAutoIP search(m_state, CodePage::forSystem(m_state.settings.JapaneseSystem), dlg);
        search.szNetID = netId;
        search.exec();
    };
    dlg.exec();
    // A refused OK leaves the link as it was; never leave the icon saying "opening".
    m_linkView->setLinkPictures(m_state.IsLinkUp() ? LinkPicture::Up : LinkPicture::Down);
    // The same checked state saved before the dialog is restored.
    if (topMost)
        setTopMost(true);
    // A Japanese system on a TCP client link is set to pack after the dialog, matching the
    // start-up pacing.
    if (CodePage::isJapaneseSystem(m_state.settings.JapaneseSystem) && KindOf(m_state.settings) == LinkKind::TcpClient)
        picChar->setPacked(true);
    // The dialog may have opened a link, so the connect-time save is checked again.
    ConnectTimeConfigSave();
}

void frmTerm::ShowMultiTerm()
{
    // The window runs its own event loop; the main window must stay until it returns.
    const OperationHold hold(m_state);
    // The real link kind is kept so it can be restored after the window closes.
    const int kind = m_state.settings.InterfaceKind;
    m_link->fncComm_Close();
    m_state.LinkState = QStringLiteral("NG");
    // While the window runs, the settings report the multi-terminal kind and LinkState "NG".
    m_state.settings.InterfaceKind = int(LinkKind::MultiTerminal);
    {
        // The inner scope destroys the window before the kind is restored and the link reopens.
        frmMultiTerm multi(m_state, CodePage::forSystem(m_state.settings.JapaneseSystem), this);
        multi.setMacroHost(m_macro);
        multi.exec();
    }
    m_state.settings.InterfaceKind = kind;
    // The saved kind is restored first, so the link reopens with the kind it had before.
    m_link->fncComm_Open();
}

void frmTerm::ConnectTimeConfigSave()
{
    // This runs only when SaveConfigOnConnect is exactly 1 and the link is up.
    if (m_state.settings.SaveConfigOnConnect != 1 || !m_state.IsLinkUp())
        return;
    // The configuration save registers this key; until then the user is told.
    ClickCommandMenu(QStringLiteral("$$ConnectSave$$"));
}

bool frmTerm::converterExists() const
{
    // The converter is looked for only in the program folder, under the name from the settings.
    return QFileInfo::exists(ProgramPaths::inProgramFolder(m_state.settings.ConverterName));
}

void frmTerm::ShowConfigTools(bool show)
{
    // Visibility follows show, but the non-separator items are enabled only when the converter
    // file exists.
    const bool converter = converterExists();
    toolbars->setConfigToolsShown(show, converter);
    for (QAction* a : m_menus->group(QStringLiteral("config"))) {
        // Separators only show or hide; they are never enabled or disabled.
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
        picBitmap->chooseSingle();
    // A dropped file in single-output mode goes to the handler registered for its extension. An
    // unknown extension ends in the status-line notice.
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
    // Keys clicked before the dispatcher exists (during construction) are dropped.
    if (m_dispatcher)
        m_dispatcher->ClickCommandMenu(key);
}

void frmTerm::showViewSelect(int counter)
{
    picTerm->hide();
    picSetup->hide();
    // Counter 1 shows the setup panel; any other value shows the terminal.
    QWidget* shown = counter == 1 ? static_cast<QWidget*>(picSetup) : picTerm;
    shown->show();
    shown->raise();
}

// The notice stays for 5 seconds.
void frmTerm::reportNotAvailable(const QString& key)
{
    // A status line rather than a box: the key may come from a function key held down.
    statusBar()->showMessage(key + QStringLiteral(" is not available in this version"), 5000);
}

void frmTerm::ClearText()
{
    // Clears both views, the transmit box and the server list together.
    m_views->clear();
    m_transmit->clearText();
    m_serverList->clear();
}

// The settings window names the link it edits, as the caption does.
QString frmTerm::applicationTitle() const { return m_linkView ? m_linkView->titleWithLink() : m_appTitle; }

// Unlike m_appTitle, this keeps the executable's file name with its extension.
QString frmTerm::programName() const { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

bool frmTerm::confirmTerminate(const QString& question)
{
    // The hold keeps the window alive while the box runs its own event loop. Only Yes confirms; No
    // or closing the box returns false.
    const OperationHold hold(m_state);
    return QMessageBox::warning(this, m_appTitle, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void frmTerm::closeMainWindow() { close(); }

void frmTerm::showAboutBox()
{
    const OperationHold hold(m_state);
    // The flags are kept so Activate runs only when the box changed one of them.
    const int develop = m_state.settings.DevelopMode, quoddlex = m_state.settings.QuoddlexMode;
    frmAbout box(m_state.settings, this);
    box.exec();
    // The developer flags show or hide controls; apply them now, not at the next activation.
    if (m_state.settings.DevelopMode != develop || m_state.settings.QuoddlexMode != quoddlex)
        Activate();
}

bool frmTerm::alwaysOnTop() const { return mnuAlwaysOnTop->isChecked(); }

void frmTerm::setStartTime(const QString& text)
{
    lblStartTime->setText(text);
    // The same time text is shown in the setup panel too.
    picSetup->setStartTime(text);
}

void frmTerm::SetBusyIndicator(int mode)
{
    // Mode 2 turns pacing off with packing on, and mode 0 restores pacing without packing. Other
    // modes change nothing.
    if (mode == 2)
        picChar->setPacing(false, true);
    else if (mode == 0)
        picChar->setPacing(true, false);
}

void frmTerm::LockMainMenus()
{
    // A disabled Tools menu is also the lock test RouteDroppedFile uses.
    for (QMenu* m : {mnuTools, mnuBitmap, mnuHelp, mnuSetup})
        m->setEnabled(false);
    m_menus->setLocked(true);
    mnuQuit->setEnabled(false);
    picCopylight->setEnabled(false);
    // Only the current family's toolbar is disabled; a family outside 0–4 is clamped, so 7 selects
    // toolbar 4.
    toolbars->toolbar(std::clamp(m_state.settings.ModelFamily, 0, 4))->setEnabled(false);
}

void frmTerm::UnlockMainMenus()
{
    // Mirrors LockMainMenus item for item.
    for (QMenu* m : {mnuTools, mnuBitmap, mnuHelp, mnuSetup})
        m->setEnabled(true);
    m_menus->setLocked(false);
    mnuQuit->setEnabled(true);
    picCopylight->setEnabled(true);
    toolbars->toolbar(std::clamp(m_state.settings.ModelFamily, 0, 4))->setEnabled(true);
}

void frmTerm::Activate()
{
    const ProgramSettings& s = m_state.settings;
    // Runs on every activation and after changes to the model or developer flags, so it must be
    // cheap and leave the window as it found it.
    picProduct->setMacRowVisible(s.QuoddlexMode != 0);
    const bool develop = s.DevelopMode != 0;
    // The developer mode shows the debug and start-time labels, the load button and the model
    // list.
    lblDebug->setVisible(develop);
    lblStartTime->setVisible(develop);
    picImage->setLoadButtonShown(develop);
    cboModel->setVisible(develop);
    cboModel->setCurrentIndex(std::clamp(s.ModelFamily, 0, 4));

    // Link kinds each model family can use.
    m_linkView->applyModelFamily(s.ModelFamily);

    // The capture feature, toolbars and settings tool are each re-applied for the current kind and
    // family.
    m_captureFeature->applyLinkKind(s.InterfaceKind, s.ModelFamily);
    toolbars->applyLinkState(s.InterfaceKind, s.SerialSettings);
    toolbars->applyModelFamily(s.ModelFamily, s.InterfaceKind);
    m_tools->settings().Activate();
    m_tools->settings().ApplyModelFamily();

    // The TCP servers show their list and captions instead of the transmit row.
    const bool server = IsServerKind(s);
    lblBarcodeServer->setVisible(server);
    lblImageServer->setVisible(server);
    // The server kinds hide the transmit row unless the server list asks to keep it.
    m_transmit->setServerMode(server, !m_serverList->applyServerKind(server));
    // Focus moves to the transmit box only when it is enabled and this window is active, so
    // activations do not pull focus from other windows.
    if (m_transmit->boxEnabled() && isActiveWindow())
        m_transmit->focusBox();
}

void frmTerm::tileVertically(bool vertical)
{
    // Vertical tiling means a horizontal splitter (panes side by side); horizontal tiling stacks
    // them.
    picSplit->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    // The object name follows the orientation.
    picSplit->setObjectName(vertical ? QStringLiteral("picSplitbar1") : QStringLiteral("picSplitbar2"));
    (vertical ? mnuTileVertically : mnuTileHorizontally)->setChecked(true);
}

void frmTerm::setTopMost(bool on)
{
    // The flag is applied to this window, every tool window and the zoom window.
    for (QWidget* w : QList<QWidget*>{this} + m_tools->topLevels() + QList<QWidget*>{m_marking->zoomWindow()}) {
        const bool visible = w->isVisible();
        // Changing window flags hides a visible widget in Qt, so windows that were shown are shown
        // again.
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
    // A cancelled font dialog changes nothing.
    if (!ok)
        return;
    // Both receive views, the sub-data box and the marking notes all use the chosen font.
    m_views->txtRxData->setFont(chosen);
    m_views->rtfRxData->setFont(chosen);
    txtSubData->setFont(chosen);
    m_marking->setNoteFont(chosen);
}

void frmTerm::ShowHexTool() { m_tools->showHex(); }

// Returns the result of runFunctionKey only through the signal path; the bool is not used here.
void frmTerm::FunctionKey(int key, Qt::KeyboardModifiers modifiers) { runFunctionKey(key, modifiers); }

void frmTerm::ActivateMainWindow()
{
    activateWindow();
    raise();
}

void frmTerm::placeFloatingPanels()
{
    // The port panel grows when it shows the response time: keep its right edge inside.
    picComInfo->adjustSize();
    // The port panel keeps a 4-pixel margin from the top right corner. For example, an 800-pixel
    // area with a 200-pixel panel gives x = 596; a panel wider than the area sits at x 0.
    picComInfo->move(std::max(0, picImage->width() - picComInfo->width() - 4), 4);
    // The provisioning panel sits 40 pixels above the bottom, at the left edge.
    picProduct->move(4, std::max(0, picImage->height() - picProduct->height() - 40));
    // The firmware frame is clamped into the area. If the frame is larger than the area, the upper
    // bound becomes 0 and it sits at the edge.
    fraFILE->move(std::clamp(fraFILE->x(), 0, std::max(0, picImage->width() - fraFILE->width())),
                  std::clamp(fraFILE->y(), 0, std::max(0, picImage->height() - fraFILE->height())));
}

void frmTerm::toolsIconPressed(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        // A right click goes straight to Setup Imager.
        ClickCommandMenu(QStringLiteral("$$SetupImager$$"));
    } else if (button == Qt::LeftButton) {
        // A left click toggles the lamp, the configuration tools and, in QuoddlexMode 1, the
        // provisioning panel.
        m_toolsOn = !m_toolsOn;
        picTool0->setPixmap(LinkPictures::lamp(m_toolsOn).scaled(20, 20));
        ShowConfigTools(m_toolsOn);
        picProduct->setVisible(m_toolsOn && m_state.settings.QuoddlexMode == 1);
        if (m_toolsOn)
            picProduct->raise();
    }
}

// ---------------------------------------------------------------- keyboard and mouse

void frmTerm::updateHelpStrip(Qt::KeyboardModifiers mods) { picHelp->follow(mods); }

bool frmTerm::runFunctionKey(int key, Qt::KeyboardModifiers mods)
{
    // While a macro runs, keys are not consumed, so keyPressEvent passes them to QMainWindow.
    if (m_state.MacroRunning)
        return false;
    // While a rectangle is being marked the keys only rewrite its position panel.
    if (m_marking->picPosition->isVisible())
        return true;
    // The help strip follows the modifiers pressed with the key.
    updateHelpStrip(mods);
    const FunctionKeyAction a = FunctionKeyFor(key, mods);
    // Actions that need an idle link are swallowed while any image transfer is busy, so the key
    // does not fall through.
    if (a.needsIdleLink() && m_state.anyImageTransferBusy())
        return true;
    switch (a.kind) {
    // None is the only case that returns false, so the key reaches the base class.
    case FunctionKeyAction::None: return false;
    case FunctionKeyAction::Command: ClickCommandMenu(a.text); break;
    case FunctionKeyAction::TransmitText: m_transmit->setText(a.text); break;
    // Cancel presses the Cancel button while it shows; otherwise the capture feature gets the key,
    // with Shift passed as a flag.
    case FunctionKeyAction::CancelSend:
        // The Cancel button while it shows, else the capture's key.
        if (!cmdCancelSend->isHidden())
            cmdCancelSend->click();
        else
            m_captureFeature->functionKey(mods & Qt::ShiftModifier);
        break;
    // Viewer index 2 (Image3) stays selected; otherwise the action's viewer is chosen before
    // saving.
    case FunctionKeyAction::SaveImage:
        // Image3, when chosen, stays; otherwise Image1, or Image2 with Shift.
        if (picImage->SelectedViewer() != 2)
            picImage->SetSelectedViewer(a.viewer);
        picImage->SaveImageMenu();
        break;
    case FunctionKeyAction::SpeedStep:
        // The current speed is the first comma field of SerialSettings, e.g. "9600,N,8,1" gives
        // 9600. The stepped speed is sent as a "<speed>bps" command key, the same keys the Setup
        // menu's speed items use.
        ClickCommandMenu(
            QString::number(NextSerialSpeed(m_state.settings.SerialSettings.section(u',', 0, 0).toInt(), a.step)) +
            QStringLiteral("bps"));
        break;
    }
    return true;
}

bool frmTerm::eventFilter(QObject* watched, QEvent* e)
{
    // picImage and picComInfo have this filter installed (buildImagePanel), so resizing either one
    // re-places the floating panels.
    if ((watched == picImage || watched == picComInfo) && e->type() == QEvent::Resize)
        placeFloatingPanels();
    return QMainWindow::eventFilter(watched, e);
}

void frmTerm::keyPressEvent(QKeyEvent* e)
{
    // Keys that runFunctionKey does not consume go on to QMainWindow's own handling.
    if (!runFunctionKey(e->key(), e->modifiers()))
        QMainWindow::keyPressEvent(e);
}

void frmTerm::keyReleaseEvent(QKeyEvent* e)
{
    // Releasing a modifier updates the help strip too.
    updateHelpStrip(e->modifiers());
    QMainWindow::keyReleaseEvent(e);
}

void frmTerm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        // The splitter learns its width only now; give the pictures a fair share.
        m_shownOnce = true;
        // The splitter has its real width only once the first show event has been processed, so
        // the split is deferred to the event loop. For example, a width of 1000 gives 600 for text
        // and 400 for pictures.
        QTimer::singleShot(0, this, [this] {
            const int total = picSplit->width();
            picSplit->setSizes({total * 3 / 5, total - total * 3 / 5});
        });
    }
}

void frmTerm::changeEvent(QEvent* e)
{
    // Each activation re-applies the settings through Activate.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
    QMainWindow::changeEvent(e);
}

void frmTerm::closeEvent(QCloseEvent* e)
{
    // WindowClose decides whether closing is allowed. A refusal keeps the window open.
    if (!m_close->mayClose()) {
        e->ignore();
        return;
    }
    // The working folder goes back to the program folder before the close is accepted.
    QDir::setCurrent(ProgramPaths::programFolder());
    e->accept();
}
