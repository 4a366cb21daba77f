#pragma once

#include "app/codepage.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>

struct LinkFlags;
struct FoundReader;
class IpAddressEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class FileSendJob;
class QFile;
class ReaderDiscovery;
class ReaderRows;
class WindowMacroHost;

// The multi-terminal window "MultiTerm": up to 31 networked readers over TCP at once. One row
// per reader (`ReaderRows`), a typed command goes to the selected row or to every connected
// row, the readers are found by the UDP queries or by trying TCP connections over an address
// range, and every connection can be dropped and made again after a delay. All waits are
// timers and socket signals: the window stays responsive while any of them runs.
class frmMultiTerm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 31;

    frmMultiTerm(LinkFlags& link, CodePage page, QWidget* parent = nullptr);
    ~frmMultiTerm() override;

    ReaderRows& rows() const { return *m_rows; }

    void fncTCPOpen(int row);
    void fncTCPClose(int row);
    // The selected row in single mode, every row in all mode; excluded rows never.
    void fncTCPALLOpen();
    void fncTCPALLClose();
    void fncTxData(const QString& command);
    void fncTxLog(const QString& command);
    void fncDispMsg(const QString& text);
    // A non-empty key is a reader command: sent and logged.
    void ClickCommandMenu(const QString& key);
    // Streams a command file to the selected row (single mode) or every connected row, framed
    // line by line in packets of about 700 characters. Without a name the open dialog asks.
    void fncSendTextFile(const QString& path = QString());
    bool sending() const;
    // The main window's macro runner: the macro button runs a file with it (on the main
    // window's link, as every macro does). Without one the button stays hidden.
    void setMacroHost(WindowMacroHost* host);
    bool macroRunning() const { return m_macroRunning; }

    // A search, a probe, an open-all or a reconnect is running (the window refuses to close).
    bool busy() const { return m_busy; }
    // The readers the last UDP search found.
    QList<FoundReader> foundReaders() const;

signals:
    // The end of an open-all (also the one a search or reconnect ends with).
    void allOpened();
    void searchFinished();
    void reconnectFinished();
    void fileSendFinished(bool sent);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void selectRow(int row);
    void showInfo();
    void toggleSendMode();
    void iconClicked(int row);
    void rowText(int row, const QString& text);
    void rowError(int row, const QString& description, int code);
    void rowOpened(int row, bool up);
    void openAll(std::function<void()> then);
    void finishOpenAll();
    void search();
    void searchFound();
    void probeNext();
    void endSearch();
    void cancelSearch();
    void reconnect();
    void cycleView();
    void clampRange();
    void clearLogs();
    void setBusy(bool busy);
    void txReturn();
    void endSend(bool sent);
    void runMacro();
    void macroTick();
    void stopMacro();
    QString prefix() const;
    QString delayText() const;

    LinkFlags& m_link;
    CodePage m_page;
    ReaderRows* m_rows = nullptr;
    ReaderDiscovery* m_discovery = nullptr;

    IpAddressEdit* m_network = nullptr;     // picRemoteIP0
    IpAddressEdit* m_mask = nullptr;        // picSubnetMask
    std::array<IpAddressEdit*, 2> m_info{}; // remote, local
    QLineEdit* txtRemotePort0 = nullptr;
    QLineEdit* txtRemoteAdr0 = nullptr;
    QLineEdit* txtRemoteAdr1 = nullptr;
    QLineEdit* txtDelayTime = nullptr;
    QLineEdit* txtView = nullptr;
    QLineEdit* txtTxData = nullptr;
    QCheckBox* chkView = nullptr;
    QCheckBox* chkSearch = nullptr;
    QCheckBox* chkDelay = nullptr;
    QLabel* lblPortInfo0 = nullptr;
    QLabel* lblPortInfo1 = nullptr;
    QLabel* lblStatus = nullptr;
    QPlainTextEdit* txtRxData = nullptr;
    QPushButton* cmdALLSend = nullptr;
    QPushButton* cmdALLOpen = nullptr;
    QPushButton* cmdALLClose = nullptr;
    QPushButton* cmdTimer = nullptr;
    QPushButton* cmdPing = nullptr;
    QPushButton* cmdPingCancel = nullptr;
    QPushButton* cmdLogClear = nullptr;
    QPushButton* cmdTextFileSend = nullptr;
    QPushButton* cmdCancelSend = nullptr;
    QProgressBar* prgSend = nullptr;
    QLabel* lblSent = nullptr;
    QPushButton* cmdMacroExecute = nullptr;
    QWidget* picMacro = nullptr;
    QPushButton* cmdMacro = nullptr;
    QLabel* lblMacroTime = nullptr;
    QTimer tmrMacro;
    QElapsedTimer m_macroClock;
    WindowMacroHost* m_macroHost = nullptr;
    bool m_macroRunning = false;
    QTimer tmrView;
    FileSendJob* m_send = nullptr;
    QFile* m_sendFile = nullptr;
    class RowsSendLink* m_sendLink = nullptr;

    bool m_busy = false;
    QSet<int> m_opening;
    bool m_startingAll = false;
    std::function<void()> m_afterOpen;
    // TCP probing
    bool m_probing = false;
    bool m_cancel = false;
    int m_probeRow = 0;
    int m_probeOctet = 0;
    int m_probeTo = 0;
    int m_searchRow = 0; // the row the search stopped at
};
