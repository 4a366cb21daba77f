#pragma once

#include "app/codepage.h"

#include <QDialog>
#include <QString>

struct LinkFlags;
class frmProperties;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReaderDiscovery;
class ReaderRows;

// The IP search window: finds the readers on every subnet of the PC (the adapters, or
// VELTRIM_ADAPTERS), connects to each, and writes the chosen reader's address and port into the
// properties dialog that opened it. It searches once by itself 250 ms after opening; Retry
// searches again. All waits are timers and socket signals.
class frmAutoIP : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 48;
    static constexpr int kQuietMs = 250;
    static constexpr int kAutoSearchMs = 250;

    frmAutoIP(LinkFlags& link, CodePage page, frmProperties& caller);
    ~frmAutoIP() override;

    // The caller's current address; kept for the caller, nothing here reads it.
    QString szNetID;

    ReaderRows& rows() const { return *m_rows; }
    bool searching() const { return m_searching; }
    // Makes `row` the selected one and writes its address and port into the caller.
    void selectRow(int row);
    void ClickCommandMenu(const QString& key);

signals:
    void searchFinished();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void search();
    void searchFound();
    void rowOpened(int row, bool up);
    void finishSearch();
    void cancelSearch();
    void closeRows();

    LinkFlags& m_link;
    CodePage m_page;
    frmProperties& m_caller;
    ReaderRows* m_rows = nullptr;
    ReaderDiscovery* m_discovery = nullptr;
    QPlainTextEdit* txtRxData = nullptr;
    QLineEdit* txtTxData = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdPing = nullptr;
    QPushButton* cmdPingCancel = nullptr;
    bool m_searching = false;
    int m_opening = 0;
    int m_fillRow = 0;
};
