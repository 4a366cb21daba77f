/*
 * Searches the local networks for readers by broadcast, fills up to kRows rows with the addresses
 * that answer, and opens each one. The user then picks one row for the caller's remote host and
 * port. search resets the rows and starts discovery on each adapter's directed broadcast, and
 * searchFound fills and opens the rows. Each rowOpened counts down m_opening until finishSearch
 * restores the buttons and selects a row. While m_searching is set, OK, closing the window and
 * reject do nothing, and row errors are not shown.
 */
#include "mainwindow/frmautoip.h"

#include "app/appstate.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/ipaddressedit.h"
#include "mainwindow/readerrows.h"
#include "network/adapters.h"
#include "network/readerdiscovery.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

frmAutoIP::frmAutoIP(LinkFlags& link, CodePage page, frmProperties& caller)
    : QDialog(&caller), m_link(link), m_page(page), m_caller(caller)
{
    setObjectName(QStringLiteral("frmAutoIP"));
    // Product name, a blank, the (empty) file description, then the title.
    setWindowTitle(QStringLiteral("Veltrim  - Search IP address"));
    m_link.HeaderText = "\r";
    m_link.TerminatorText = "\r";

    auto* top = new QHBoxLayout(this);
    m_rows = new ReaderRows(kRows, false, m_page, this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_rows);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(m_rows->sizeHint().width() + 24);
    top->addWidget(scroll);
    connect(m_rows, &ReaderRows::rowClicked, this, &frmAutoIP::selectRow);
    connect(m_rows, &ReaderRows::rowOpened, this, &frmAutoIP::rowOpened);
    // Clicking a row's icon toggles it: a row tagged "NG" is opened again, and any other row is
    // closed.
    connect(m_rows, &ReaderRows::iconClicked, this, [this](int row) {
        if (m_rows->tag(row) == QLatin1String("NG"))
            m_rows->openRow(row, QString(), QString());
        else
            m_rows->closeRow(row);
    });
    connect(m_rows, &ReaderRows::rowText, this, [this](int row, const QString& text) {
        // Only the selected row's text reaches the view. Switching rows reloads the view from that
        // row's log in selectRow.
        if (row == m_rows->selected())
            AppendReaderView(*txtRxData, text);
    });
    connect(m_rows, &ReaderRows::rowError, this, [this](int, const QString& description, int code) {
        // A reader that answered the queries but refuses TCP just stays down.
        if (!m_searching)
            QMessageBox::warning(this, windowTitle(), description + QLatin1Char(',') + QString::number(code));
    });

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    txtRxData = new QPlainTextEdit(this);
    txtRxData->setObjectName(QStringLiteral("txtRxData"));
    txtRxData->setReadOnly(true);
    txtRxData->setMinimumSize(320, 240);
    right->addWidget(txtRxData, 1);
    txtTxData = new QLineEdit(this);
    txtTxData->setObjectName(QStringLiteral("txtTxData"));
    connect(txtTxData, &QLineEdit::returnPressed, this, [this] {
        const QString text = txtTxData->text();
        if (text.isEmpty())
            return;
        ClickCommandMenu(text);
        txtTxData->clear();
    });
    right->addWidget(txtTxData);
    auto* buttons = new QHBoxLayout;
    cmdClose = new QPushButton(QStringLiteral("OK"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdPing = new QPushButton(QStringLiteral("Retry"), this);
    cmdPing->setObjectName(QStringLiteral("cmdPing"));
    cmdPingCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdPingCancel->setObjectName(QStringLiteral("cmdPingCancel"));
    cmdPingCancel->hide();
    // With autoDefault off, no button becomes the dialog's default, so Enter in the transmit box
    // only sends its text.
    for (QPushButton* b : {cmdClose, cmdPing, cmdPingCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        if (!m_searching)
            accept();
    });
    connect(cmdPing, &QPushButton::clicked, this, &frmAutoIP::search);
    connect(cmdPingCancel, &QPushButton::clicked, this, &frmAutoIP::cancelSearch);

    m_discovery = new ReaderDiscovery(kQuietMs, true, m_page, this);
    connect(m_discovery, &ReaderDiscovery::finished, this, &frmAutoIP::searchFound);
    QTimer::singleShot(kAutoSearchMs, this, &frmAutoIP::search);
}

frmAutoIP::~frmAutoIP()
{
    for (int i = 1; i <= kRows; ++i)
        m_rows->connection(i).disconnect(this);
}

void frmAutoIP::search()
{
    if (m_searching)
        return;
    m_searching = true;
    cmdPing->setEnabled(false);
    cmdPing->hide();
    cmdPingCancel->show();
    cmdPingCancel->setFocus();
    setCursor(Qt::BusyCursor);
    for (int row = 1; row <= kRows; ++row) {
        m_rows->closeRow(row);
        m_rows->setAddress(row, QString());
        m_rows->setPort(row, QString());
    }
    QStringList targets;
    // Adapters whose directed broadcast comes back empty are skipped. Discovery still starts even
    // when the target list is empty.
    for (const AdapterAddress& a : Adapters::local()) {
        const QString broadcast = Adapters::directedBroadcast(a.address, a.mask);
        if (!broadcast.isEmpty())
            targets.append(broadcast);
    }
    m_discovery->start(targets);
}

void frmAutoIP::searchFound()
{
    closeRows();
    int row = 1;
    for (const FoundReader& r : m_discovery->found()) {
        if (row > kRows)
            break;
        if (!r.address.contains(QLatin1Char('.')))
            continue;
        m_rows->setPort(row, r.port.trimmed());
        m_rows->setAddress(row, r.address);
        ++row;
    }
    m_fillRow = row;
    QList<int> rows;
    for (int i = 1; i < row; ++i)
        if (m_rows->hasAddress(i))
            rows.append(i);
    // The extra count is released by the direct rowOpened(0, false) call below, so finishSearch
    // cannot run while rows are still being opened. For example, two rows give 3, and the search
    // ends once both report plus that call. With no addresses, that call alone brings 1 to 0 and
    // ends the search.
    m_opening = int(rows.size()) + 1; // + 1 until every row has started
    for (int i : rows)
        m_rows->openRow(i, QString(), QString()); // no default port: an empty port stays down
    rowOpened(0, false);
}

void frmAutoIP::rowOpened(int, bool)
{
    // Reports that arrive outside a search, or after the count has reached zero, are ignored.
    if (!m_searching || m_opening <= 0)
        return;
    if (--m_opening == 0)
        finishSearch();
}

void frmAutoIP::finishSearch()
{
    if (m_fillRow >= 1 && m_fillRow < kRows && !m_rows->connection(m_fillRow).isUp())
        m_rows->setAddress(m_fillRow, QString());
    // The first open row with a non-blank port is selected, which passes its host and port to the
    // caller. If no row qualifies, nothing is selected.
    for (int row = 1; row <= kRows; ++row) {
        if (m_rows->connection(row).isUp() && !m_rows->port(row).trimmed().isEmpty()) {
            selectRow(row);
            break;
        }
    }
    m_searching = false;
    cmdPingCancel->hide();
    cmdPing->show();
    cmdPing->setEnabled(true);
    unsetCursor();
    cmdClose->setFocus();
    emit searchFinished();
}

void frmAutoIP::cancelSearch()
{
    cmdPingCancel->hide();
    // Cancel only hides its button and stops discovery if it is still running. m_searching stays
    // set until finishSearch runs.
    if (m_discovery->running())
        m_discovery->cancel();
}

void frmAutoIP::selectRow(int row)
{
    if (row != m_rows->selected()) {
        txtRxData->setPlainText(
            QString(m_rows->connection(row).log()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        txtRxData->moveCursor(QTextCursor::End);
    }
    m_rows->select(row);
    const QString address = m_rows->address(row);
    const bool hostWritten = address != QLatin1String("0.0.0.0");
    if (hostWritten)
        m_caller.setRemoteHost(0, address);
    const QString port = m_rows->port(row).trimmed();
    if (!port.isEmpty())
        m_caller.setRemotePort(0, port);
    if (hostWritten && !port.isEmpty())
        cmdClose->setFocus();
}

void frmAutoIP::ClickCommandMenu(const QString& key)
{
    if (key.isEmpty())
        return;
    // The key is converted once with the dialog's code page, and the same bytes go to every row.
    // Each row logs the key followed by a carriage return.
    const QByteArray bytes = m_page.toBytes(key);
    for (int row = 1; row <= kRows; ++row) {
        m_rows->connection(row).sendCommand(m_link, bytes);
        m_rows->connection(row).appendLog(key + QLatin1Char('\r'));
    }
    AppendReaderView(*txtRxData, key + QLatin1Char('\r'));
}

void frmAutoIP::keyPressEvent(QKeyEvent* e)
{
    // Esc closes only while the transmit box is enabled and no text box has the focus.
    if (e->key() == Qt::Key_Escape && (qobject_cast<QLineEdit*>(focusWidget()) || !txtTxData->isEnabled())) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmAutoIP::closeRows()
{
    for (int row = 1; row <= kRows; ++row)
        m_rows->closeRow(row);
}

void frmAutoIP::closeEvent(QCloseEvent* e)
{
    // During a search the close is refused and the rows stay open. Otherwise every row is closed
    // before the dialog goes.
    if (m_searching) {
        e->ignore();
        return;
    }
    closeRows();
    QDialog::closeEvent(e);
}

void frmAutoIP::reject()
{
    if (m_searching)
        return;
    closeRows();
    QDialog::reject();
}
