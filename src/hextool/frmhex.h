#pragma once

#include "hextool/hexcheck.h"

#include <QMainWindow>
#include <array>

struct AppState;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

// What the hex tool needs from the main window.
class HexToolHost {
public:
    virtual ~HexToolHost() = default;
    // One-character transmit over the current link, without waiting.
    virtual void fncTxChar(const QByteArray& bytes) = 0;
    // F1–F12 pressed in the tool go through the main window's function-key map.
    virtual void FunctionKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // The tool hid itself from its command bar: the main window takes the focus.
    virtual void ActivateMainWindow() = 0;
};

// "Hex Dump": the received bytes as a dump, with a block check of the last message.
// Loaded with the main window and only hidden, never destroyed, while the program runs.
class frmHEX : public QMainWindow {
    Q_OBJECT
public:
    frmHEX(AppState& state, HexToolHost& host, QWidget* parent = nullptr);

    // The receive path appends a chunk to HexCaptureStream only while this is true.
    bool IsCapturing() const { return isVisible(); }
    // Convenience for the receive path: appends `chunk` when the tool is visible.
    void CaptureChunk(const QByteArray& chunk);

    // Runs one command bar key ("##Renew##", "##LRC##", ...); unknown keys do nothing.
    void RunKey(const QString& key);

    HexChecker& checker() { return m_checker; }

signals:
    // The tool was shown or hidden: whether received chunks are now kept for it.
    void capturingChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QMenu* mnuFile = nullptr;
    QAction* mnuClose = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuClear = nullptr;
    QAction* mnuNAK = nullptr;
    QAction* mnuRefresh = nullptr;
    QMenu* mnuTool = nullptr;
    QAction* mnuNone = nullptr;
    QAction* mnuLRC = nullptr;
    QAction* mnuSUM128 = nullptr;
    QAction* mnuCRC16 = nullptr;

    QToolBar* tlbHex = nullptr; // the command bar; its "tag" property holds the mode number
    QToolButton* cmdClear = nullptr;
    QToolButton* cmdNAK = nullptr;
    QToolButton* cmdRenew = nullptr;
    QToolButton* cmdNon = nullptr;
    QToolButton* cmdLRC = nullptr;
    QToolButton* cmdSUM128 = nullptr;
    QToolButton* cmdCRC16 = nullptr;
    QToolButton* cmdClose = nullptr;

    QLineEdit* txtTotal = nullptr;
    QLineEdit* txtOK = nullptr;
    QLineEdit* txtNG = nullptr;
    QPushButton* cmdResetCount = nullptr; // the "Capture Image" picture button
    QPushButton* chkSave = nullptr;       // log switch, "non" / "Save"

    QLineEdit* txtLen = nullptr;
    QLineEdit* txtCharAdd = nullptr;
    QLineEdit* txtCharCalc = nullptr;
    QLabel* lblResult = nullptr;

    QFrame* fraLastFailure = nullptr;
    QLineEdit* txtLastLen = nullptr;
    QLineEdit* txtLastCharAdd = nullptr;
    QLineEdit* txtLastCharCalc = nullptr;

    std::array<QLabel*, HexCheck::kDumpRows> txtAddress{};
    std::array<QLabel*, HexCheck::kDumpRows> txtHex{};
    std::array<QLabel*, HexCheck::kDumpRows> txtAscii{};

    void buildMenus();
    void buildCommandBar();
    QWidget* buildPanel();
    void refreshAndCheck();
    void clearAll();
    void redrawDump();
    void showFields();
    void showCounters();
    bool handleFunctionKey(QKeyEvent* e);

    AppState& m_state;
    HexToolHost& m_host;
    HexChecker m_checker;
};
