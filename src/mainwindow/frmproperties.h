#pragma once

#include "link/baudscan.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class IpAddressEdit;
class LinkControl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

// The communication properties dialog: link kind, serial port and frame, network addresses and
// the two TCP servers. The caller has closed the link; OK writes the choices into the settings
// and the link endpoints and opens the link of the chosen kind (exec() then returns Accepted),
// Cancel closes the current kind once more so the Setup menu shows it (Rejected).
class frmProperties : public QDialog {
    Q_OBJECT
public:
    frmProperties(AppState& state, LinkControl& link, QWidget* parent = nullptr);
    ~frmProperties() override;

    // --- hooks the main window sets; an unset search says it is not available ---
    // The main window's own ACK box follows the dialog's.
    std::function<void(bool on)> setMainAck;
    // The IP search window, shown modally; `netId` is the current TCP address text. It writes
    // its choice through setRemote(0, ...).
    std::function<void(const QString& netId)> showIpSearch;
    // The warning box of a failed OK; tests replace it so nothing blocks.
    std::function<void(const QString& text)> showWarning;

    // Puts a settings text ("9600,N,8,1") into the speed and frame lists.
    void ShowSettings(const QString& settings);
    // The settings text the lists show now.
    QString BuildSettings() const;
    // COM number of the selected port entry, 0 for AUTO.
    int selectedPortNumber() const;
    // The flow value OK will apply (the serial port's handshaking until an option is clicked).
    int chosenFlow() const { return m_flow; }
    // 0 USB, 1 RS-232C, 3 LAN.
    int selectedKindButton() const;
    IpAddressEdit* remoteIp(int i) const { return m_remoteIp[i]; }
    // Address and port of client page `i` (0 TCP, 1 UDP), as if typed.
    void setRemote(int i, const QString& host, const QString& port);
    // Where the auto scan gets its own serial port (never the main link's); without one the
    // icon says the scan is not available. `replyWait` replaces the reply waits (tests only).
    void setScanPorts(SerialPortFactory ports, BaudScan::WaitForSpeed replyWait = {});
    bool scanning() const { return m_scan && m_scan->running(); }
    // Ends a running scan first: the port is closed whichever way the dialog ends.
    void done(int result) override;
    // One of the two alone, as the IP search writes them.
    void setRemoteHost(int i, const QString& host);
    void setRemotePort(int i, const QString& port);
    QString remotePort(int i) const;
    // Auto-scan icon picture: 1 not found, 2 found, 3 scanning.
    void setAutoScanPicture(int picture);
    int autoScanPicture() const { return m_scanPicture; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Controls under their program names (arrays indexed as in the program; optPort[2] unused);
    // the object names carry the index ("optPort3", "txtRemotePort0") for findChild.
    std::array<QRadioButton*, 4> optPort{};
    QGroupBox* fraKind = nullptr;
    QGroupBox* fraPort = nullptr;
    QComboBox* cboPort = nullptr;
    QToolButton* picComm = nullptr;
    QGroupBox* fraBaud = nullptr;
    QComboBox* cboSpeed = nullptr;
    QGroupBox* fraFrame = nullptr;
    QComboBox* cboDataBits = nullptr;
    QComboBox* cboParity = nullptr;
    QComboBox* cboStopBits = nullptr;
    QGroupBox* fraFlow = nullptr;
    std::array<QRadioButton*, 4> optFlow{};
    QCheckBox* chkACK = nullptr;
    QCheckBox* chkCmd = nullptr;
    QTabWidget* tabNet = nullptr;
    std::array<QRadioButton*, 2> optSock{};
    std::array<QWidget*, 2> picRemoteIP{};
    std::array<QLineEdit*, 2> txtRemotePort{};
    QPushButton* cmdSearch = nullptr;
    QCheckBox* chkLSize = nullptr;
    std::array<QLineEdit*, 2> txtLocalPort{};
    std::array<QLineEdit*, 2> txtLocalMax{};
    std::array<QCheckBox*, 2> chkTimeout{};
    std::array<QLineEdit*, 2> txtTimeout{};
    std::array<QCheckBox*, 2> chServ{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    std::array<QLabel*, 3> m_frameLabels{};

    void build();
    void load();
    void kindClicked(int kind);
    void tabChanged(int index);
    void sockClicked(int index);
    void searchClicked();
    void tellNotAvailable(QWidget* control, const QString& what);
    void autoScanClicked();
    void scanFinished(BaudScan::Outcome outcome, const QString& settings);
    QList<QWidget*> lockedWhileScanning() const;
    void okClicked();
    void cancelClicked();
    void updateCaption();
    void checkRemotePort(QLineEdit* box);
    void checkLocalPort(QLineEdit* box);
    void checkLimit(QLineEdit* box);
    void checkAllFields();
    void loadHost(int i, const QString& host);
    QString hostFromEntry(int i) const;

    AppState& m_state;
    LinkControl& m_link;
    std::array<IpAddressEdit*, 2> m_remoteIp{};
    // A host name the address entries cannot show, kept until the entry is edited.
    std::array<QString, 2> m_keptHost;
    int m_flow = 0;
    int m_scanPicture = 1;
    SerialPortFactory m_scanPorts;
    BaudScan::WaitForSpeed m_scanWaits;
    // The port before the scan that uses it, so the scan goes first.
    std::unique_ptr<SerialPort> m_scanPort;
    std::unique_ptr<BaudScan> m_scan;
    QString m_beforeScan;
    bool m_finishing = false;
};
