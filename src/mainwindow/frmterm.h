#pragma once

#include "commands/dispatcher.h"
#include "hextool/frmhex.h"
#include "link/linkcontrol.h"

#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class CommandHistory;
class CommandToolbars;
class ImageArea;
class ImageCounter;
class ImageFolderLabel;
class LogFile;
class ProgressPanel;
class ReaderList;
class QTreeWidget;
class QGroupBox;
class PortInfoPanel;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class ReceivePath;
class RxViews;
class TransmitPath;

// The main window: a terminal for one reader with an image area beside it. It is a façade over
// small components, one per concern (link control, receive path, transmit path, views ...),
// and offers the operations the other windows call.
class frmTerm : public QMainWindow, public LinkView, public HexToolHost, public DispatchHost {
    Q_OBJECT
public:
    // `rs232c`/`usb` default to the real serial ports; tests pass doubles.
    explicit frmTerm(AppState& state, std::unique_ptr<SerialPort> rs232c = {},
                     std::unique_ptr<SerialPort> usb = {}, QWidget* parent = nullptr);
    ~frmTerm() override;

    AppState& state() { return m_state; }
    LinkControl& link() { return *m_link; }
    ReceivePath& receivePath() { return *m_rx; }
    TransmitPath& transmitPath() { return *m_tx; }
    RxViews& views() { return *m_views; }

    // Re-applies what depends on the model family, the link kind and the developer flags.
    void Activate() override;

    // Text keys from menus, toolbars and keys: internal actions or reader commands.
    void ClickCommandMenu(const QString& key);

    // Link control and write primitives under the names the other windows use.
    void fncComm_Open() override { m_link->fncComm_Open(); }
    void fncComm_Close() override;
    void fncShowProperties() override;
    void SendFramed(const QString& text) override;
    void SendCommand(const QString& text) override;
    void fncTxChar(const QByteArray& bytes) override;
    void ShowTxtData(const QString& text);
    void ShowRtfData(const QString& text);

    // Enter in the transmit box (history, send in text or hex mode).
    void SubmitTransmitBox();
    // After one of the framing boxes lost the focus (`header` tells which group).
    void FramingBoxLeft(QLineEdit* box, bool header);
    void ApplyHeaderPreset(int index);
    void ApplyTerminatorPreset(int index);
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

    // Where actions of windows still to come plug in; unset hooks do nothing.
    std::function<void(const QString&)> onDropMacro;
    std::function<void(const QString&)> onDropTextFile;
    std::function<void(const QString&)> onDropBinaryFile;
    std::function<void()> onConnectTimeSave;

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

    CommandToolbars* toolbars = nullptr;
    CommandDispatcher& dispatcher() { return *m_dispatcher; }

    // LinkView
    void setKindChecked(int kind) override;
    void setSpeedItems(bool enabled, bool check9600, bool check115k) override;
    void setLampPanelEnabled(bool on) override;
    void setLinkPictures(int state) override;
    void setLinkTooltip(const QString& text) override;
    QString linkTooltip() const override;
    void showPortInfo(const PortInfo& info) override;
    void setAppTitle(const QString& title) override;
    void setServerCaptions(const QString& barcode, const QString& image) override;
    void showError(const QString& text) override;
    void showWarning(const QString& text) override;

    // Controls under their program names.
    QWidget* picCmd = nullptr;
    QLabel* picComm = nullptr;
    QLabel* picTool0 = nullptr;
    QLabel* picCopylight = nullptr;
    QWidget* picTerm = nullptr;
    QSplitter* picSplit = nullptr;
    QWidget* picAsciiText = nullptr;
    ImageArea* picImage = nullptr;
    ImageFolderLabel* lblDir = nullptr;
    ProgressPanel* picTransInfo = nullptr;
    ImageCounter* picImageCount = nullptr;
    QGroupBox* fraFILE = nullptr;
    QWidget* picProduct = nullptr;
    ReaderList* lvwZQIM7720NET = nullptr;
    QWidget* picCommnication0 = nullptr;
    // The provisioning panel's boxes the reader list fills: MAC entry, TCP address and port,
    // status line and the "TCP Client" button.
    QLineEdit* txtComm1 = nullptr;
    QLineEdit* txtComm4 = nullptr;
    QLineEdit* txtComm5 = nullptr;
    QLabel* lblProduct1 = nullptr;
    QPushButton* cmdComm4 = nullptr;
    void PickReaderListRow();
    QTreeWidget* lvwRxData = nullptr;
    QPlainTextEdit* txtSubData = nullptr;
    QComboBox* cboModel = nullptr;
    QList<QAction*> configToolActions;   // Tools menu items tagged with configuration keys
    frmHEX* hexTool = nullptr;
    LogFile* logFile = nullptr;
    QWidget* picHeader = nullptr;
    QWidget* picTerminater = nullptr;
    std::array<QLineEdit*, 2> txtHead{};
    std::array<QLineEdit*, 2> txtTerm{};
    QLineEdit* txtTxData = nullptr;
    QComboBox* cboTxData = nullptr;
    QToolButton* cmdTxASCII = nullptr;
    QWidget* picChar = nullptr;
    QComboBox* cboChar = nullptr;
    QLineEdit* txtChar = nullptr;
    QCheckBox* chkACK = nullptr;
    QCheckBox* chkDelay = nullptr;
    QCheckBox* chkPacked = nullptr;
    QCheckBox* chkErrStop = nullptr;
    PortInfoPanel* picComInfo = nullptr;
    QWidget* picLine0 = nullptr;
    std::array<QLabel*, 4> lamps{};        // DSR, DTR, CTS, RTS
    QLabel* picHelp = nullptr;
    QLabel* lblDebug = nullptr;
    QLabel* lblStartTime = nullptr;
    QPushButton* cmdCancelSend = nullptr;
    QLabel* lblBarcodeServer = nullptr;
    QLabel* lblImageServer = nullptr;
    QTimer tmrRx;
    QTimer tmrComInfo;

    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuSetup = nullptr;
    QMenu* mnuBitmap = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuQuit = nullptr;
    QAction* mnuTransfer = nullptr;
    QAction* mnuShowControlCode = nullptr;
    std::array<QAction*, 6> mnuKind{};     // index by InterfaceKind (2 unused)
    QAction* mnu9600 = nullptr;
    QAction* mnu115k = nullptr;
    QAction* mnuAlwaysOnTop = nullptr;
    QAction* mnuTileHorizontally = nullptr;
    QAction* mnuTileVertically = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuLog = nullptr;
    QAction* mnuSaveImage = nullptr;
    QAction* mnuHexDump = nullptr;

    bool hexMode() const { return m_hexMode; }
    const CommandHistory& history() const { return *m_history; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    void buildToolbarStrip();
    void buildTerminal();
    void buildTransmitRow(QWidget* parent);
    void buildCharPanel(QWidget* parent);
    void wireLink();
    void watchPowerResume();
    bool handleFunctionKey(QKeyEvent* e);
    void updateHelpStrip(Qt::KeyboardModifiers mods);
    void linkIconClicked();
    void linkIconDoubleClicked();
    void tileVertically(bool vertical);
    void stepSpeed(int direction);
    void placeFloatingPanels();
    void recomputeFraming(bool headerEdited);
    void dragFrame(QMouseEvent* me, QEvent::Type type);

    AppState& m_state;
    std::unique_ptr<LinkControl> m_link;
    ReceivePath* m_rx = nullptr;
    std::unique_ptr<TransmitPath> m_tx;
    RxViews* m_views = nullptr;
    std::unique_ptr<CommandHistory> m_history;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    QString m_appTitle;
    QString m_logSuffix;
    bool m_hexMode = false;
    bool m_doubleClickCame = false;
    bool m_inClickWait = false;
    bool m_linkOpening = false;
    QPoint m_frameGrab;
    bool m_toolsOn = false;
    bool m_shownOnce = false;
};
