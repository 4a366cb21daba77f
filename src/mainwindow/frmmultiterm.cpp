/*
 * Implements the MultiTerm dialog: a scrolling list of reader connections (ReaderRows) beside
 * panels for searching, connection details, bulk buttons, command-file sending, macros and a text
 * log. Typed or menu commands are turned into bytes with the code page and sent to the selected
 * row or to every row; text from the selected row is appended to the log view. A search either
 * fills rows from the UDP discovery results and then opens them all, or probes one TCP address at
 * a time, with rowOpened driving probeNext. openAll counts the rows that have not yet reported in
 * m_opening and then runs a continuation. m_busy blocks overlapping searches and reconnects, and
 * also blocks closing the window.
 */
#include "mainwindow/frmmultiterm.h"

#include "app/appstate.h"
#include "app/programpaths.h"
#include "transfer/filesend.h"
#include "transfer/filesendjob.h"
#include "transfer/filesending.h"
#include "transfer/sendlink.h"
#include "mainwindow/ipaddressedit.h"
#include "mainwindow/readerrows.h"
#include "mainwindow/windowmacrohost.h"
#include "network/adapters.h"
#include "network/readerdiscovery.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTime>
#include <QProgressBar>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// Passed as the first argument of the ReaderDiscovery built in the constructor.
constexpr int kQuietMs = 25;

// Auto-default is turned off, so Return pressed in a line edit reaches the dialog without clicking
// one of these buttons.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A line edit with a fixed width and an object name.
QLineEdit* Box(const QString& text, const char* name, QWidget* parent, int width)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(width);
    return e;
}

} // namespace

// The rows as one link for the file sender: a write goes to the selected row (single mode) or
// to every connected row; the link is up while any of those is.
class RowsSendLink : public SendLink {
public:
    // The signals are wired once, for rows 1..count, when the link is built. Each row's drained is
    // forwarded as is. A closed row reports lost only when none of the current target rows is
    // still up.
    RowsSendLink(ReaderRows& rows, QObject* parent) : SendLink(parent), m_rows(rows)
    {
        for (int row = 1; row <= m_rows.count(); ++row) {
            connect(&m_rows.connection(row), &ReaderConnection::drained, this, &SendLink::drained);
            connect(&m_rows.connection(row), &ReaderConnection::closed, this, [this] {
                if (!isUp())
                    emit lost();
            });
        }
    }
    LinkKind kind() const override { return LinkKind::TcpClient; }
    bool isUp() const override
    {
        // Up when at least one target row is up. In all mode this covers every row, addressed or
        // not.
        const QList<int> rows = targets();
        return std::any_of(rows.begin(), rows.end(), [this](int r) { return m_rows.connection(r).isUp(); });
    }
    void write(const QByteArray& bytes) override
    {
        for (int row : targets())
            m_rows.connection(row).write(bytes);
    }
    // The largest backlog among the targets, so the sender sees the slowest row. For example,
    // queues of 100, 0 and 40 bytes give 100.
    qint64 queued() const override
    {
        qint64 most = 0;
        for (int row : targets())
            most = std::max(most, m_rows.connection(row).queued());
        return most;
    }
    // Always reports clear to send.
    bool cts() const override { return true; }

private:
    // Single mode targets only the selected row. All mode targets every row from 1 to count,
    // whatever its state.
    QList<int> targets() const
    {
        if (m_rows.singleMode())
            return {m_rows.selected()};
        QList<int> all;
        for (int row = 1; row <= m_rows.count(); ++row)
            all.append(row);
        return all;
    }
    ReaderRows& m_rows;
};

// The order matters. The framing is set before anything can send, build() creates m_rows and every
// widget the later calls use, and selectRow(1) needs both.
frmMultiTerm::frmMultiTerm(LinkFlags& link, CodePage page, QWidget* parent)
    : QDialog(parent), m_link(link), m_page(page)
{
    setObjectName(QStringLiteral("frmMultiTerm"));
    setWindowTitle(QStringLiteral("MultiTerm"));
    // The rows' framing is CR and CR, shared with the main window's senders.
    m_link.HeaderText = "\r";
    m_link.TerminatorText = "\r";
    build();
    m_discovery = new ReaderDiscovery(kQuietMs, false, m_page, this);
    connect(m_discovery, &ReaderDiscovery::finished, this, &frmMultiTerm::searchFound);
    // Fills the info frame from row 1. The log view is reloaded only if row 1 was not already
    // selected.
    selectRow(1);
}

// Stops the view timer and detaches every row's connection from this window, so no row signal
// reaches a slot while the window is being destroyed.
frmMultiTerm::~frmMultiTerm()
{
    tmrView.stop();
    for (int i = 1; i <= kRows; ++i)
        m_rows->connection(i).disconnect(this);
}

void frmMultiTerm::build()
{
    auto* top = new QHBoxLayout(this);

    m_rows = new ReaderRows(kRows, true, m_page, this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_rows);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(m_rows->sizeHint().width() + 24);
    top->addWidget(scroll);
    connect(m_rows, &ReaderRows::rowClicked, this, &frmMultiTerm::selectRow);
    connect(m_rows, &ReaderRows::iconClicked, this, &frmMultiTerm::iconClicked);
    connect(m_rows, &ReaderRows::rowText, this, &frmMultiTerm::rowText);
    connect(m_rows, &ReaderRows::rowError, this, &frmMultiTerm::rowError);
    connect(m_rows, &ReaderRows::rowOpened, this, &frmMultiTerm::rowOpened);
    // A state change refreshes the info frame only when it belongs to the selected row.
    connect(m_rows, &ReaderRows::rowStateChanged, this, [this](int row) {
        if (row == m_rows->selected())
            showInfo();
    });

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);

    // Search settings
    auto* search = new QGroupBox(QStringLiteral("Search"), this);
    auto* sg = new QGridLayout(search);
    m_network = new IpAddressEdit(search);
    m_network->setObjectName(QStringLiteral("picRemoteIP0"));
    m_network->setText(QStringLiteral("192.168.209.0"));
    m_mask = new IpAddressEdit(search);
    m_mask->setObjectName(QStringLiteral("picSubnetMask"));
    m_mask->setText(QStringLiteral("255.255.255.0"));
    txtRemotePort0 = Box(QStringLiteral("27110"), "txtRemotePort0", search, 56);
    txtRemoteAdr0 = Box(QStringLiteral("1"), "txtRemoteAdr0", search, 40);
    // The default probe range is octets 1 to 254. clampRange keeps both boxes within 1..255.
    txtRemoteAdr1 = Box(QStringLiteral("254"), "txtRemoteAdr1", search, 40);
    // Left empty, the delay reads as 0. A search then clears the rows first, and a reconnect
    // reopens at once.
    txtDelayTime = Box(QString(), "txtDelayTime", search, 56);
    chkSearch = new QCheckBox(QStringLiteral("use UDP Protocol"), search);
    chkSearch->setObjectName(QStringLiteral("chkSearch"));
    // Checked selects the UDP discovery in search(); unchecked selects TCP probing over the range.
    chkSearch->setChecked(true);
    chkDelay = new QCheckBox(QStringLiteral("Tx Delay (1ms)"), search);
    chkDelay->setObjectName(QStringLiteral("chkDelay"));
    chkDelay->setChecked(true);
    sg->addWidget(new QLabel(QStringLiteral("Network"), search), 0, 0);
    sg->addWidget(m_network, 0, 1, 1, 3);
    sg->addWidget(new QLabel(QStringLiteral("Mask"), search), 1, 0);
    sg->addWidget(m_mask, 1, 1, 1, 3);
    sg->addWidget(new QLabel(QStringLiteral("Port"), search), 2, 0);
    sg->addWidget(txtRemotePort0, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("Range"), search), 3, 0);
    sg->addWidget(txtRemoteAdr0, 3, 1);
    sg->addWidget(txtRemoteAdr1, 3, 2);
    sg->addWidget(new QLabel(QStringLiteral("Delay (ms)"), search), 4, 0);
    sg->addWidget(txtDelayTime, 4, 1);
    sg->addWidget(chkSearch, 5, 0, 1, 2);
    sg->addWidget(chkDelay, 5, 2, 1, 2);
    right->addWidget(search);
    connect(txtRemoteAdr0, &QLineEdit::editingFinished, this, &frmMultiTerm::clampRange);
    connect(txtRemoteAdr1, &QLineEdit::editingFinished, this, &frmMultiTerm::clampRange);

    // Info frames: the selected row's two ends
    auto* info = new QGroupBox(QStringLiteral("Remote / Local"), this);
    auto* ig = new QGridLayout(info);
    // Index 0 shows the remote end and index 1 the local end. Both are display only.
    for (int i = 0; i < 2; ++i) {
        m_info[size_t(i)] = new IpAddressEdit(info);
        m_info[size_t(i)]->setObjectName(QStringLiteral("picInfoIP%1").arg(i));
        m_info[size_t(i)]->setEnabled(false);
        ig->addWidget(m_info[size_t(i)], i, 0);
    }
    lblPortInfo0 = new QLabel(info);
    lblPortInfo0->setObjectName(QStringLiteral("lblPortInfo0"));
    lblPortInfo1 = new QLabel(info);
    lblPortInfo1->setObjectName(QStringLiteral("lblPortInfo1"));
    ig->addWidget(lblPortInfo0, 0, 1);
    ig->addWidget(lblPortInfo1, 1, 1);
    right->addWidget(info);

    // Buttons
    auto* buttons = new QGridLayout;
    cmdALLSend = Button(QStringLiteral("ALL"), "cmdALLSend", this);
    // The tag mirrors the send mode: "0" for all and "1" for single (toggleSendMode sets it).
    cmdALLSend->setProperty("tag", QStringLiteral("0"));
    cmdALLOpen = Button(QStringLiteral("Open all"), "cmdALLOpen", this);
    cmdALLClose = Button(QStringLiteral("Close all"), "cmdALLClose", this);
    cmdTimer = Button(QStringLiteral("Reconnect"), "cmdTimer", this);
    cmdPing = Button(QStringLiteral("Search"), "cmdPing", this);
    cmdPingCancel = Button(QStringLiteral("Cancel"), "cmdPingCancel", this);
    // Shares its grid cell with cmdPing. search() and endSearch() swap which of the two is
    // visible.
    cmdPingCancel->hide();
    cmdLogClear = Button(QStringLiteral("clear"), "cmdLogClear", this);
    chkView = new QCheckBox(QStringLiteral("View"), this);
    chkView->setObjectName(QStringLiteral("chkView"));
    txtView = Box(QStringLiteral("1500"), "txtView", this, 56);
    buttons->addWidget(cmdALLSend, 0, 0);
    buttons->addWidget(cmdALLOpen, 0, 1);
    buttons->addWidget(cmdALLClose, 0, 2);
    buttons->addWidget(cmdTimer, 1, 0);
    buttons->addWidget(cmdPing, 1, 1);
    buttons->addWidget(cmdPingCancel, 1, 1);
    buttons->addWidget(cmdLogClear, 1, 2);
    buttons->addWidget(chkView, 2, 0);
    buttons->addWidget(txtView, 2, 1);
    right->addLayout(buttons);
    connect(cmdALLSend, &QPushButton::clicked, this, &frmMultiTerm::toggleSendMode);
    // No continuation is given, so finishOpenAll clears the busy state itself.
    connect(cmdALLOpen, &QPushButton::clicked, this, [this] { openAll({}); });
    connect(cmdALLClose, &QPushButton::clicked, this, &frmMultiTerm::fncTCPALLClose);
    connect(cmdTimer, &QPushButton::clicked, this, &frmMultiTerm::reconnect);
    connect(cmdPing, &QPushButton::clicked, this, &frmMultiTerm::search);
    connect(cmdPingCancel, &QPushButton::clicked, this, &frmMultiTerm::cancelSearch);
    connect(cmdLogClear, &QPushButton::clicked, this, &frmMultiTerm::clearLogs);
    // The interval is read from txtView only when the box is ticked; editing it later has no
    // effect until it is ticked again. An empty, zero or non-numeric value gives 1 ms.
    connect(chkView, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            tmrView.start(qMax(1, txtView->text().toInt()));
        else
            tmrView.stop();
    });
    connect(&tmrView, &QTimer::timeout, this, &frmMultiTerm::cycleView);

    // Command-file sending
    auto* sendRow = new QHBoxLayout;
    cmdTextFileSend = Button(QStringLiteral("Send File"), "cmdTextFileSend", this);
    cmdCancelSend = Button(QStringLiteral("Cancel"), "cmdCancelSend", this);
    // The cancel button, progress bar and count appear only while a file is being sent.
    cmdCancelSend->hide();
    prgSend = new QProgressBar(this);
    prgSend->setObjectName(QStringLiteral("prgSend"));
    prgSend->hide();
    lblSent = new QLabel(this);
    lblSent->setObjectName(QStringLiteral("lblSent"));
    sendRow->addWidget(cmdTextFileSend);
    sendRow->addWidget(cmdCancelSend);
    sendRow->addWidget(prgSend, 1);
    sendRow->addWidget(lblSent);
    right->addLayout(sendRow);
    connect(cmdTextFileSend, &QPushButton::clicked, this, [this] { fncSendTextFile(); });
    // This only asks the job to stop. Clean-up happens in endSend when the job reports finished.
    connect(cmdCancelSend, &QPushButton::clicked, this, [this] {
        if (m_send)
            m_send->cancel();
    });

    // Macro
    cmdMacroExecute = Button(QStringLiteral("Macro"), "cmdMacroExecute", this);
    // Stays hidden until setMacroHost is given a host.
    cmdMacroExecute->hide();
    sendRow->addWidget(cmdMacroExecute);
    picMacro = new QWidget(this);
    picMacro->setObjectName(QStringLiteral("picMacro"));
    auto* macroRow = new QHBoxLayout(picMacro);
    macroRow->setContentsMargins(0, 0, 0, 0);
    cmdMacro = Button(QStringLiteral("Stop Macro"), "cmdMacro", picMacro);
    lblMacroTime = new QLabel(picMacro);
    lblMacroTime->setObjectName(QStringLiteral("lblMacroTime"));
    macroRow->addWidget(cmdMacro);
    macroRow->addWidget(lblMacroTime, 1);
    picMacro->hide();
    right->addWidget(picMacro);
    connect(cmdMacroExecute, &QPushButton::clicked, this, &frmMultiTerm::runMacro);
    connect(cmdMacro, &QPushButton::clicked, this, &frmMultiTerm::stopMacro);
    // Every 500 ms macroTick checks whether the interpreter is still running and updates the
    // elapsed time.
    tmrMacro.setInterval(500);
    connect(&tmrMacro, &QTimer::timeout, this, &frmMultiTerm::macroTick);

    // Text view, transmit box, status line
    txtRxData = new QPlainTextEdit(this);
    txtRxData->setObjectName(QStringLiteral("txtRxData"));
    txtRxData->setReadOnly(true);
    txtRxData->setMinimumSize(360, 240);
    right->addWidget(txtRxData, 1);
    txtTxData = new QLineEdit(this);
    txtTxData->setObjectName(QStringLiteral("txtTxData"));
    // Return in the transmit box sends the line through txReturn.
    connect(txtTxData, &QLineEdit::returnPressed, this, &frmMultiTerm::txReturn);
    right->addWidget(txtTxData);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    right->addWidget(lblStatus);
}

// The raw text of the delay box; each caller parses it itself.
QString frmMultiTerm::delayText() const { return txtDelayTime->text(); }

QString frmMultiTerm::prefix() const
{
    const QString net = m_network->text();
    return net.left(net.lastIndexOf(QLatin1Char('.')) + 1);
}

QList<FoundReader> frmMultiTerm::foundReaders() const { return m_discovery->found(); }

// Greys out the open, close, reconnect and search buttons and shows the busy cursor. m_busy also
// gates search, reconnect, file sending, closing and the error boxes.
void frmMultiTerm::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* b : {cmdALLOpen, cmdALLClose, cmdTimer, cmdPing})
        b->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// --- rows ---

void frmMultiTerm::selectRow(int row)
{
    // The log is reloaded only when the selection changes. CR LF pairs become LF, and the cursor
    // moves to the end so the newest text shows.
    if (row != m_rows->selected()) {
        txtRxData->setPlainText(
            QString(m_rows->connection(row).log()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        txtRxData->moveCursor(QTextCursor::End);
    }
    // Must follow the comparison above, which needs the previous selection.
    m_rows->select(row);
    showInfo();
}

void frmMultiTerm::showInfo()
{
    // When the selected row is down, all four fields are blanked.
    const ReaderConnection& c = m_rows->connection(m_rows->selected());
    m_info[0]->setText(c.isUp() ? c.peerAddress() : QString());
    m_info[1]->setText(c.isUp() ? c.localAddress() : QString());
    lblPortInfo0->setText(c.isUp() ? QString::number(c.peerPort()) : QString());
    lblPortInfo1->setText(c.isUp() ? QString::number(c.localPort()) : QString());
}

void frmMultiTerm::toggleSendMode()
{
    // The caption shows the mode now in effect: "Single" after switching to single mode, "ALL"
    // after switching back.
    const bool single = !m_rows->singleMode();
    cmdALLSend->setProperty("tag", single ? QStringLiteral("1") : QStringLiteral("0"));
    cmdALLSend->setText(single ? QStringLiteral("Single") : QStringLiteral("ALL"));
    m_rows->setSingleMode(single);
}

void frmMultiTerm::iconClicked(int row)
{
    // A row tagged "NG" is opened; any other tag closes it, so the icon toggles the row.
    if (m_rows->tag(row) == QLatin1String("NG"))
        fncTCPOpen(row);
    else
        fncTCPClose(row);
}

void frmMultiTerm::fncTCPOpen(int row)
{
    // A row without an address cannot be opened and is closed instead.
    if (!m_rows->hasAddress(row)) {
        fncTCPClose(row);
        return;
    }
    // The row gets the delay text and the port box. Focus returns to the transmit box so typing
    // can go on.
    m_rows->openRow(row, delayText(), txtRemotePort0->text());
    txtTxData->setFocus();
}

void frmMultiTerm::fncTCPClose(int row)
{
    m_rows->closeRow(row);
    txtTxData->setFocus();
}

void frmMultiTerm::fncTCPALLOpen() { openAll({}); }

void frmMultiTerm::fncTCPALLClose()
{
    // Only rows with an address are closed.
    for (int row : m_rows->addressedRows())
        fncTCPClose(row);
}

void frmMultiTerm::openAll(std::function<void()> then)
{
    // Every pending row is recorded before any is opened. A row that fails inside openRow reports
    // through rowOpened at once; if it were not yet in the set, the remove would miss it and the
    // wait would never end.
    setBusy(true);
    m_afterOpen = std::move(then);
    m_opening.clear();
    const QList<int> rows = m_rows->addressedRows();
    for (int row : rows) {
        if (m_rows->hasAddress(row))
            m_opening.insert(row);
    }
    // A row can fail inside its open call (no port): the end is judged once all have started.
    m_startingAll = true;
    for (int row : rows) {
        if (m_rows->hasAddress(row))
            m_rows->openRow(row, delayText(), txtRemotePort0->text());
        else
            m_rows->closeRow(row);
    }
    m_startingAll = false;
    // Also covers the case of no addressed rows, or of every row failing inside its open call: the
    // finish runs here, once.
    if (m_opening.isEmpty())
        finishOpenAll();
}

void frmMultiTerm::finishOpenAll()
{
    // The continuation is moved out and the member is cleared before it runs, so a continuation
    // that starts another openAll does not lose its new m_afterOpen. A continuation is responsible
    // for clearing the busy state itself.
    auto then = std::move(m_afterOpen);
    m_afterOpen = nullptr;
    if (then) {
        then();
    } else {
        setBusy(false);
    }
    // Emitted after the continuation, so searchFinished or reconnectFinished comes first.
    emit allOpened();
}

void frmMultiTerm::rowOpened(int row, bool up)
{
    // While probing, only a report for the probed row counts. An up row keeps its address and the
    // probe moves on to the next row that is not excluded. A failed row is reused for the next
    // octet. Either way the octet advances: with range 1..3, a refusal at .1 makes row 1 try .2,
    // and if .2 is up, row 2 tries .3.
    if (m_probing && row == m_probeRow) {
        if (up)
            ++m_probeRow;
        while (m_probeRow <= kRows && m_rows->excluded(m_probeRow))
            ++m_probeRow;
        ++m_probeOctet;
        // On the next turn: a refusal can arrive inside the open call itself.
        QTimer::singleShot(0, this, &frmMultiTerm::probeNext);
        return;
    }
    // Outside probing, only rows still pending in an open-all count. Reports from single opens,
    // such as an icon click, are ignored.
    if (!m_opening.remove(row))
        return;
    // While the start loop in openAll is still running, finishing is left to it.
    if (m_opening.isEmpty() && !m_startingAll)
        finishOpenAll();
}

void frmMultiTerm::rowText(int row, const QString& text)
{
    if (row == m_rows->selected())
        AppendReaderView(*txtRxData, text);
}

void frmMultiTerm::rowError(int, const QString& description, int code)
{
    // While readers are searched for, a refusal only means "no reader here".
    if (m_busy)
        return;
    // The description and the code are shown joined by a comma.
    QMessageBox::warning(this, windowTitle(), description + QLatin1Char(',') + QString::number(code));
}

// --- typing ---

void frmMultiTerm::fncTxData(const QString& command)
{
    // Converted with the window's code page. In all mode every one of the kRows rows is handed the
    // command with the shared link's framing.
    const QByteArray bytes = m_page.toBytes(command);
    // A row that is down is skipped without a word.
    if (m_rows->singleMode()) {
        m_rows->connection(m_rows->selected()).sendCommand(m_link, bytes);
        return;
    }
    for (int row = 1; row <= kRows; ++row)
        m_rows->connection(row).sendCommand(m_link, bytes);
}

void frmMultiTerm::fncDispMsg(const QString& text)
{
    // The echo goes into the selected row's log, or into every row's log in all mode. It is
    // appended to the view once in either case.
    if (m_rows->singleMode()) {
        m_rows->connection(m_rows->selected()).appendLog(text);
    } else {
        for (int row = 1; row <= kRows; ++row)
            m_rows->connection(row).appendLog(text);
    }
    AppendReaderView(*txtRxData, text);
}

// The sent command is echoed with a CR appended.
void frmMultiTerm::fncTxLog(const QString& command) { fncDispMsg(command + QLatin1Char('\r')); }

void frmMultiTerm::ClickCommandMenu(const QString& key)
{
    // An empty key sends nothing. Otherwise the command is sent first and then echoed to the logs.
    if (key.isEmpty())
        return;
    fncTxData(key);
    fncTxLog(key);
}

void frmMultiTerm::txReturn()
{
    const QString text = txtTxData->text();
    // An empty line sends nothing. The box is cleared only after a send.
    if (text.isEmpty())
        return;
    ClickCommandMenu(text);
    txtTxData->clear();
}

void frmMultiTerm::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // A single character from space to '}' (codes 32..125), typed while no line edit has focus, is
    // appended to the transmit box. Focus moves there with the cursor at the end. All other keys,
    // such as Escape, go to QDialog.
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() <= 125 && !qobject_cast<QLineEdit*>(focusWidget())) {
        txtTxData->setText(txtTxData->text() + t);
        txtTxData->setFocus();
        txtTxData->end(false);
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmMultiTerm::clearLogs()
{
    // Clears the view and the log of every row.
    txtRxData->clear();
    for (int row = 1; row <= kRows; ++row)
        m_rows->connection(row).clearLog();
}

// --- command files ---

bool frmMultiTerm::sending() const { return m_send != nullptr; }

void frmMultiTerm::fncSendTextFile(const QString& path)
{
    // Nothing starts while a file is already being sent or a search, probe or reconnect runs.
    if (m_send || m_busy)
        return;
    QString name = path;
    if (name.isEmpty()) {
        const QStringList filters = FileSending::textFilters();
        // The second filter is preselected; with fewer than two filters, value(1) is empty.
        // Cancelling the dialog returns without emitting fileSendFinished.
        QString chosen = filters.value(1);
        name = QFileDialog::getOpenFileName(this, QStringLiteral("Send Text File"), QString(),
                                            filters.join(QStringLiteral(";;")), &chosen);
        if (name.isEmpty())
            return;
    }
    auto file = std::make_unique<QFile>(name);
    // A file that cannot be opened ends at once, with fileSendFinished(false).
    if (!file->open(QIODevice::ReadOnly)) {
        emit fileSendFinished(false);
        return;
    }
    filesend::TextOptions options;
    options.kind = LinkKind::TcpClient;
    options.packed = true; // packets of 700 characters or more
    options.txDelay = chkDelay->isChecked();
    options.header = m_link.HeaderText;
    options.terminator = m_link.TerminatorText;
    const qint64 total = file->size();
    // The machine refers to the file, so the file must outlive the job. It is released into
    // m_sendFile, parented to the window, and closed and deleted in endSend.
    auto machine = std::make_unique<filesend::TextSendMachine>(*file, total, options);
    m_sendFile = file.release();
    m_sendFile->setParent(this);
    // Built once and reused for every later send. It wires the row signals when it is built.
    if (!m_sendLink)
        m_sendLink = new RowsSendLink(*m_rows, this);
    m_send = new FileSendJob(std::move(machine), *m_sendLink, this);

    setCursor(Qt::BusyCursor);
    cmdTextFileSend->hide();
    cmdCancelSend->show();
    txtTxData->setEnabled(false);
    // QProgressBar takes int, so both the range and the value are capped at INT_MAX.
    prgSend->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    prgSend->setValue(0);
    prgSend->show();
    lblStatus->setText(filesend::SendCaption(name, ProgramPaths::programFolder()));
    // The English locale groups digits, for example "1,234 Bytes / 5,678 Bytes".
    lblSent->setText(QLocale(QLocale::English).toString(0) + QStringLiteral(" Bytes / ") +
                     QLocale(QLocale::English).toString(total) + QStringLiteral(" Bytes"));
    connect(m_send, &FileSendJob::progressed, this, [this, total](qint64 done) {
        prgSend->setValue(int(std::min<qint64>(done, INT_MAX)));
        lblSent->setText(QLocale(QLocale::English).toString(done) + QStringLiteral(" Bytes / ") +
                         QLocale(QLocale::English).toString(total) + QStringLiteral(" Bytes"));
    });
    connect(m_send, &FileSendJob::finished, this,
            [this](filesend::Outcome outcome) { endSend(outcome == filesend::Outcome::Sent); });
    m_send->start();
}

void frmMultiTerm::endSend(bool sent)
{
    // Every way out restores the window the same way, without a message.
    if (m_send) {
        // Deleted later because endSend runs from the job's own finished signal.
        m_send->deleteLater();
        m_send = nullptr;
    }
    if (m_sendFile) {
        m_sendFile->close();
        m_sendFile->deleteLater();
        m_sendFile = nullptr;
    }
    unsetCursor();
    prgSend->hide();
    lblStatus->clear();
    cmdCancelSend->hide();
    cmdTextFileSend->show();
    txtTxData->setEnabled(true);
    txtTxData->setFocus();
    emit fileSendFinished(sent);
}

// --- macro ---

void frmMultiTerm::setMacroHost(WindowMacroHost* host)
{
    m_macroHost = host;
    // A null host hides the macro button.
    cmdMacroExecute->setVisible(host != nullptr);
}

void frmMultiTerm::runMacro()
{
    // Refused without a host, while a macro is already running, or while a file is being sent.
    if (!m_macroHost || m_macroRunning || m_send)
        return;
    cmdMacroExecute->hide();
    cmdTextFileSend->hide();
    picMacro->show();
    txtTxData->clear();
    lblMacroTime->clear();
    QString name;
    // The file dialog repeats, with its third filter preselected, until it is cancelled or names a
    // file that exists. A name that does not exist brings a warning and another dialog.
    for (;;) {
        QString filter = WindowMacroHost::kDialogFilter.split(QStringLiteral(";;")).value(2);
        name = QFileDialog::getOpenFileName(this, WindowMacroHost::kDialogTitle, QString(),
                                            WindowMacroHost::kDialogFilter, &filter);
        if (name.isEmpty() || QFileInfo::exists(name))
            break;
        QMessageBox::warning(this, windowTitle(), name + WindowMacroHost::kNotFound);
    }
    // A cancel, or a file the host refuses to run, restores the buttons and leaves the macro state
    // unchanged.
    if (name.isEmpty() || !m_macroHost->RunMacroFile(name)) {
        picMacro->hide();
        cmdMacroExecute->show();
        cmdTextFileSend->show();
        return;
    }
    m_macroRunning = true;
    m_macroClock.start();
    // The label first shows the time of day the macro started; macroTick then replaces it with the
    // elapsed time.
    lblMacroTime->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    tmrMacro.start();
}

void frmMultiTerm::macroTick()
{
    // While the interpreter runs, the label shows the elapsed time as mm:ss. For example, 65000 ms
    // shows "01:05"; minutes beyond an hour wrap.
    if (m_macroHost && m_macroHost->interpreter().running()) {
        lblMacroTime->setText(QTime(0, 0).addMSecs(int(m_macroClock.elapsed())).toString(QStringLiteral("mm:ss")));
        return;
    }
    // Once the interpreter stops, the timer ends and the macro and send buttons return.
    tmrMacro.stop();
    m_macroRunning = false;
    picMacro->hide();
    cmdMacroExecute->show();
    cmdTextFileSend->show();
}

void frmMultiTerm::stopMacro()
{
    // While a file send is showing its cancel button, this button cancels the send instead of
    // stopping the macro.
    if (cmdCancelSend->isVisible()) {
        cmdCancelSend->click();
        return;
    }
    if (m_macroHost)
        m_macroHost->StopMacro();
}

// --- search ---

void frmMultiTerm::clampRange()
{
    // Text that is not a number reads as 0 and becomes 1. Values are bound to 1..255, and a
    // reversed pair is swapped. For example, "300" and "20" become "255" and "20", then "20" and
    // "255".
    auto clamp = [](QLineEdit* box) {
        const int v = box->text().toInt();
        box->setText(QString::number(qBound(1, v, 255)));
    };
    clamp(txtRemoteAdr0);
    clamp(txtRemoteAdr1);
    if (txtRemoteAdr0->text().toInt() > txtRemoteAdr1->text().toInt()) {
        const QString from = txtRemoteAdr0->text();
        txtRemoteAdr0->setText(txtRemoteAdr1->text());
        txtRemoteAdr1->setText(from);
    }
}

void frmMultiTerm::search()
{
    if (m_busy)
        return;
    clampRange();
    // With an empty or zero delay, every row that is not excluded is closed and loses its address,
    // so the search fills from a clean list. With a non-zero delay, rows keep their addresses
    // until the search overwrites them.
    if (delayText().trimmed().toInt() == 0) {
        for (int row = 1; row <= kRows; ++row) {
            if (m_rows->excluded(row))
                continue;
            m_rows->closeRow(row);
            m_rows->setAddress(row, QString());
        }
    }
    setBusy(true);
    m_cancel = false;
    cmdPing->hide();
    cmdPingCancel->show();
    if (chkSearch->isChecked()) {
        // The directed broadcast of the network box under the mask box.
        const QString broadcast = Adapters::directedBroadcast(m_network->text(), m_mask->text());
        // An empty broadcast address starts the discovery with an empty list.
        m_discovery->start(broadcast.isEmpty() ? QStringList() : QStringList{broadcast});
        return;
    }
    // Probing begins at the first row that is not excluded and walks the octets of the range
    // boxes. Each result comes back through rowOpened.
    m_probing = true;
    m_probeRow = 1;
    while (m_probeRow <= kRows && m_rows->excluded(m_probeRow))
        ++m_probeRow;
    m_probeOctet = txtRemoteAdr0->text().toInt();
    m_probeTo = txtRemoteAdr1->text().toInt();
    probeNext();
}

void frmMultiTerm::searchFound()
{
    // Rows from any earlier connection are closed before they are refilled.
    fncTCPALLClose();
    const int from = txtRemoteAdr0->text().toInt(), to = txtRemoteAdr1->text().toInt();
    int row = 1;
    // The found readers fill rows that are not excluded, in order. Addresses without a dot, or
    // whose last octet falls outside the range, are skipped. For example, with range 10..20 and
    // readers at .5, .12 and .15, rows 1 and 2 get .12 and .15, and m_searchRow becomes 3.
    for (const FoundReader& r : m_discovery->found()) {
        while (row <= kRows && m_rows->excluded(row))
            ++row;
        if (row > kRows)
            break;
        if (!r.address.contains(QLatin1Char('.')))
            continue;
        const int octet = r.address.mid(r.address.lastIndexOf(QLatin1Char('.')) + 1).toInt();
        if (octet < from || octet > to)
            continue;
        m_rows->setPort(row, r.port.trimmed());
        m_rows->setAddress(row, r.address);
        ++row;
    }
    m_searchRow = row;
    // The search ends only after every filled row has reported; endSearch runs as the
    // continuation.
    openAll([this] { endSearch(); });
}

void frmMultiTerm::probeNext()
{
    if (!m_probing)
        return;
    // Probing stops on cancel, when the rows run out, or when the octet passes the end of the
    // range. The row reached is passed to endSearch.
    if (m_cancel || m_probeRow > kRows || m_probeOctet > m_probeTo) {
        m_probing = false;
        m_searchRow = m_probeRow;
        endSearch();
        return;
    }
    const int row = m_probeRow;
    const QString port = m_rows->port(row).trimmed();
    // A row without a usable port gets the one from the port box.
    if (port.isEmpty() || port.toInt() == 0)
        m_rows->setPort(row, txtRemotePort0->text());
    m_rows->setAddress(row, prefix() + QString::number(m_probeOctet));
    m_rows->openRow(row, delayText(), txtRemotePort0->text());
}

void frmMultiTerm::endSearch()
{
    // The row the search stopped at, if it is within 1..kRows-1 and not up, loses its address.
    // This way a failed last probe leaves no stale address.
    if (m_searchRow >= 1 && m_searchRow < kRows && !m_rows->connection(m_searchRow).isUp())
        m_rows->setAddress(m_searchRow, QString());
    cmdPingCancel->hide();
    cmdPing->show();
    setBusy(false);
    txtTxData->setFocus();
    emit searchFinished();
}

void frmMultiTerm::cancelSearch()
{
    // cmdPing stays hidden until endSearch. Probing sees the flag at its next step, and a running
    // discovery is cancelled.
    cmdPingCancel->hide();
    m_cancel = true;
    if (m_discovery->running())
        m_discovery->cancel();
}

// --- reconnect and cycle view ---

void frmMultiTerm::reconnect()
{
    if (m_busy)
        return;
    // Every addressed row is closed first. After the delay (empty or negative counts as 0), all
    // are opened again and the busy state ends with reconnectFinished.
    setBusy(true);
    fncTCPALLClose();
    const int delay = qMax(0, delayText().trimmed().toInt());
    // From two seconds up a single shot is coarse and may fire 5 % early; the delay is the
    // least time the readers get to come back, so it is kept to the millisecond.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this] {
        openAll([this] {
            setBusy(false);
            emit reconnectFinished();
        });
    });
}

void frmMultiTerm::cycleView()
{
    // Moves to the next row after the selected one that has an address, wrapping around; the
    // selected row itself is not revisited. With 31 rows, from row 31, step 1 gives (30 + 1) % 31
    // + 1 = 1. If no other row has an address, the selection stays.
    const int from = m_rows->selected();
    for (int step = 1; step < kRows; ++step) {
        const int row = (from - 1 + step) % kRows + 1;
        if (m_rows->hasAddress(row)) {
            selectRow(row);
            return;
        }
    }
}

// --- closing ---

void frmMultiTerm::closeEvent(QCloseEvent* e)
{
    // The window refuses to close during a search, probe, open-all, reconnect, file send or macro.
    // Otherwise the view timer stops and every row is closed.
    if (m_busy || m_send || m_macroRunning) {
        e->ignore();
        return;
    }
    tmrView.stop();
    for (int row = 1; row <= kRows; ++row)
        m_rows->closeRow(row);
    QDialog::closeEvent(e);
}

void frmMultiTerm::reject()
{
    // Escape goes through here, with the same guard and the same clean-up as a close.
    if (m_busy || m_send || m_macroRunning)
        return;
    tmrView.stop();
    for (int row = 1; row <= kRows; ++row)
        m_rows->closeRow(row);
    QDialog::reject();
}
