#pragma once

#include "commands/dispatcher.h"
#include "hextool/frmhex.h"
#include "link/linkcontrol.h"
#include "macro/macrohost.h"
#include "mainwindow/keyrouter.h"
#include "mainwindow/toolwindows.h"
#include "app/droprouter.h"
#include "settingseditor/frmsetting.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

struct AppState;
class CommandToolbars;
class ControlCharPanel;
class FileDropFilter;
class FindBar;
class HelpStrip;
class CaptureFeature;
class ServerList;
class ServerWindowHost;
class ImageServerHandler;
class BarcodeServerHandler;
class ImageBar;
class ConfigSave;
class FileSending;
class FirmwareFrame;
class WindowFirmwareHost;
class WindowConfigSaveHost;
class WindowFileSendHost;
class ImageArea;
class ImageMarking;
class frmHistgram;
class ImageCounter;
class ImageFolderLabel;
class LinePanel;
class LinkIcon;
class LogFile;
class MenuRegistry;
class MacroBar;
class PortInfoPanel;
class ProgressPanel;
class ProvisioningPanel;
class WindowProvisioningHost;
class SetupPanel;
class SetupTestFeature;
class QAction;
class QGroupBox;
class QLabel;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QVBoxLayout;
class ReceivePath;
class SerialCapture;
class RxViews;
class TransferService;
class TransmitPath;
class TransmitRow;
class ToolWindows;
class WindowClose;
class WindowLinkView;
class WindowMacroHost;

// The main window: a terminal for one reader with an image area beside it. It lays out the
// components (transmit row, control-character panel, provisioning panel, link icon, views,
// image area, log, hex tool ...) and wires them to the link and the dispatcher; the features
// themselves live in their components. Controls carry their program names as object names.
class frmTerm : public QMainWindow,
                public HexToolHost,
                public DispatchHost,
                public KeyRouterHost,
                public SettingFormHost {
    Q_OBJECT
public:
    // `rs232c`/`usb` default to the real serial ports; tests pass doubles.
    explicit frmTerm(AppState& state, std::unique_ptr<SerialPort> rs232c = {}, std::unique_ptr<SerialPort> usb = {},
                     QWidget* parent = nullptr);
    ~frmTerm() override;

    AppState& state() { return m_state; }
    LinkControl& link() { return *m_link; }
    LinkView& linkView();
    ReceivePath& receivePath() { return *m_rx; }
    TransmitPath& transmitPath() { return *m_tx; }
    RxViews& views() { return *m_views; }
    CommandDispatcher& dispatcher() { return *m_dispatcher; }
    MenuRegistry& menus() { return *m_menus; }
    DropRouter& dropRouter() { return m_dropRouter; }
    TransferService& transfers() { return *m_transfers; }
    FileSending& fileSending() { return *m_fileSending; }
    ConfigSave& configSave() { return *m_configSave; }
    WindowConfigSaveHost& configSaveHost() { return *m_configSaveHost; }
    WindowFileSendHost& fileSendHost() { return *m_fileSendHost; }
    TransmitRow& transmitRow() { return *m_transmit; }
    SerialCapture& capture() { return *m_capture; }
    CommandToolbars& commandToolbars() { return *toolbars; }
    frmHEX& hexToolWindow() { return m_tools->hex(); }
    LogFile& log() { return *logFile; }
    WindowMacroHost& macro() { return *m_macro; }
    WindowFirmwareHost& firmwareHost() { return *m_firmwareHost; }
    SetupTestFeature& setupTest() { return *m_setupTest; }

    // Re-applies what depends on the model family, the link kind and the developer flags.
    void Activate() override;

    // Text keys from menus, toolbars and keys: features, window actions or reader commands.
    void ClickCommandMenu(const QString& key) override;

    // Link control and write primitives under the names the other windows use.
    void fncComm_Open() override;
    void fncComm_Close() override;
    void fncShowProperties() override;
    void SendFramed(const QString& text) override;
    void SendCommand(const QString& text) override;
    void fncTxChar(const QByteArray& bytes) override;
    void ShowTxtData(const QString& text);
    void ShowRtfData(const QString& text);

    // Pacing options for file sending: 2 packed without delay, 0 delay without packing.
    void SetBusyIndicator(int mode);

    void LockMainMenus();
    void UnlockMainMenus();

    // "&Font": one font for all data views.
    void SubSelectFont();
    void ShowHexTool();
    // "&Clear Text": views, transmit box, server list and its collected data.
    void ClearText();

    // Configuration tools (toolbar keys and Tools menu items) shown or hidden together.
    void ShowConfigTools(bool show);
    bool converterExists() const;
    // A file dropped on the receive views or the transmit row, handed on by its extension.
    void RouteDroppedFile(const QString& path);
    // After a successful connect, when the settings ask for it.
    void ConnectTimeConfigSave();
    // The product panel's multi-terminal button: the main link closes while the window is open.
    void ShowMultiTerm();

    // HexToolHost
    void FunctionKey(int key, Qt::KeyboardModifiers modifiers) override;
    void ActivateMainWindow() override;

    // DispatchHost: what the command dispatcher asks of the window.
    void showViewSelect(int counter) override;
    QString programName() const override;
    bool confirmTerminate(const QString& question) override;
    void closeMainWindow() override;
    void showAboutBox() override;
    bool alwaysOnTop() const override;
    void setTopMost(bool on) override;
    void setStartTime(const QString& text) override;
    void reportNotAvailable(const QString& key) override;

    // SettingFormHost
    QString applicationTitle() const override;

    // KeyRouterHost
    bool runFunctionKey(int key, Qt::KeyboardModifiers mods) override;
    void updateHelpStrip(Qt::KeyboardModifiers mods) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void resetSharedState();
    void buildMenus();
    void buildFileAndViewMenus();
    void buildBitmapMenu();
    void buildWindowAndHelpMenus();
    void buildToolbarStrip();
    void buildTerminal();
    void buildTextPanel();
    void buildTransmitParts(QVBoxLayout* text);
    void buildImagePanel();
    void buildBottomStrip(QLayout* layout);
    void wireLink();
    void wireComponents();
    void wireTerminalParts();
    void wireLogAndTransfers();
    void registerKeys();
    void showMenuKeys();
    void showOutcome(const QString& text);
    void wireCapture();
    void wireServers();
    void wireSetupTest();
    void applyStartState();
    void toolsIconPressed(Qt::MouseButton button);
    void tileVertically(bool vertical);
    void placeFloatingPanels();

    AppState& m_state;
    std::unique_ptr<LinkControl> m_link;
    ReceivePath* m_rx = nullptr;
    std::unique_ptr<TransmitPath> m_tx;
    RxViews* m_views = nullptr;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    std::unique_ptr<MenuRegistry> m_menus;
    WindowLinkView* m_linkView = nullptr;
    WindowClose* m_close = nullptr;
    TransferService* m_transfers = nullptr;
    CaptureFeature* m_captureFeature = nullptr;
    ServerList* m_serverList = nullptr;
    std::unique_ptr<ServerWindowHost> m_serverHost;
    ImageServerHandler* m_imageServer = nullptr;
    BarcodeServerHandler* m_barcodeServer = nullptr;
    SerialCapture* m_capture = nullptr;
    DropRouter m_dropRouter;
    FileDropFilter* m_drops = nullptr;
    // Declared after the link and the transmit path: a send still running at close ends
    // before they go.
    std::unique_ptr<WindowFileSendHost> m_fileSendHost;
    std::unique_ptr<FileSending> m_fileSending;
    std::unique_ptr<WindowConfigSaveHost> m_configSaveHost;
    std::unique_ptr<ConfigSave> m_configSave;
    std::unique_ptr<WindowFirmwareHost> m_firmwareHost;
    std::unique_ptr<WindowProvisioningHost> m_provisioningHost;
    QString m_appTitle;
    QString m_logSuffix;
    bool m_toolsOn = false;
    bool m_shownOnce = false;

    // Components and controls, under their program names.
    CommandToolbars* toolbars = nullptr;
    TransmitRow* m_transmit = nullptr;
    ControlCharPanel* picChar = nullptr;
    FindBar* picFind = nullptr;
    ProvisioningPanel* picProduct = nullptr;
    SetupPanel* picSetup = nullptr;
    SetupTestFeature* m_setupTest = nullptr;
    LinkIcon* picComm = nullptr;
    ToolWindows* m_tools = nullptr;
    ImageMarking* m_marking = nullptr;
    LogFile* logFile = nullptr;
    MacroBar* picTool1 = nullptr;
    WindowMacroHost* m_macro = nullptr;
    QWidget* picCmd = nullptr;
    QLabel* picTool0 = nullptr;
    QLabel* picCopylight = nullptr;
    QWidget* picTerm = nullptr;
    QSplitter* picSplit = nullptr;
    QWidget* picAsciiText = nullptr;
    ImageArea* picImage = nullptr;
    ImageBar* picBitmap = nullptr;
    ImageFolderLabel* lblDir = nullptr;
    ProgressPanel* picTransInfo = nullptr;
    ImageCounter* picImageCount = nullptr;
    FirmwareFrame* fraFILE = nullptr;
    QTreeWidget* lvwRxData = nullptr;
    QPlainTextEdit* txtSubData = nullptr;
    QComboBox* cboModel = nullptr;
    PortInfoPanel* picComInfo = nullptr;
    LinePanel* picLine0 = nullptr;
    HelpStrip* picHelp = nullptr;
    QLabel* lblDebug = nullptr;
    QLabel* lblStartTime = nullptr;
    QPushButton* cmdCancelSend = nullptr;
    QLabel* lblBarcodeServer = nullptr;
    QLabel* lblImageServer = nullptr;
    QTimer tmrRx;

    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuSetup = nullptr;
    QMenu* mnuBitmap = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuQuit = nullptr;
    QAction* mnuShowControlCode = nullptr;
    QAction* mnuAlwaysOnTop = nullptr;
    QAction* mnuTileHorizontally = nullptr;
    QAction* mnuTileVertically = nullptr;
    QAction* mnuLog = nullptr;
    QAction* mnuTimeStamps = nullptr;
};
