/*
 * Builds a grid of numbered reader rows. Each row has a select button, a link icon, an address
 * box, a port box, an optional exclude box and its own ReaderConnection, and each connection's
 * signals are re-emitted with the row number. Rows are numbered from 1 and every accessor goes
 * through at(row). A row's colour follows its connection and the selection: light cyan when up and
 * selected, yellow when up elsewhere outside single mode, and pink otherwise. AppendReaderView
 * adds received text to a log view and trims the oldest text once it passes a limit.
 */
#include "mainwindow/readerrows.h"

#include "mainwindow/ipaddressedit.h"
#include "mainwindow/linkpictures.h"
#include "network/readertext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QToolButton>

const QColor ReaderRows::kPink(255, 192, 192);
const QColor ReaderRows::kLightCyan(192, 255, 255);
const QColor ReaderRows::kYellow(255, 255, 0);

ReaderRows::ReaderRows(int count, bool excludeBoxes, CodePage page, QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(1);
    const QIcon down(LinkPictures::link(LinkPicture::Down));
    for (int i = 1; i <= count; ++i) {
        Row r;
        // The caption is the row number padded to two digits, so 1 becomes "01".
        r.optWS = new QPushButton(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), this);
        r.optWS->setObjectName(QStringLiteral("optWS%1").arg(i));
        r.optWS->setCheckable(true);
        r.optWS->setAutoDefault(false);
        r.optWS->setFixedWidth(36);
        r.picWS = new QToolButton(this);
        r.picWS->setObjectName(QStringLiteral("picWS%1").arg(i));
        r.picWS->setIcon(down);
        // The tag mirrors the icon. It starts as "NG", showState switches it between "OK" and
        // "NG", and tag() reads it back.
        r.picWS->setProperty("tag", QStringLiteral("NG"));
        r.picWS->setAutoRaise(true);
        r.address = new IpAddressEdit(this);
        r.address->setObjectName(QStringLiteral("picRemoteIP%1").arg(i));
        r.port = new QLineEdit(this);
        r.port->setObjectName(QStringLiteral("txtRemotePort%1").arg(i));
        r.port->setMaxLength(5);
        r.port->setFixedWidth(56);
        grid->addWidget(r.optWS, i - 1, 0);
        grid->addWidget(r.picWS, i - 1, 1);
        grid->addWidget(r.address, i - 1, 2);
        grid->addWidget(r.port, i - 1, 3);
        // Without excludeBoxes, the exclude box stays null; excluded and setExcluded check for
        // that before using it.
        if (excludeBoxes) {
            r.exclude = new QCheckBox(this);
            r.exclude->setObjectName(QStringLiteral("chkWS%1").arg(i));
            grid->addWidget(r.exclude, i - 1, 4);
        }
        r.connection = new ReaderConnection(i, page, this);
        // Each lambda captures its own i, so the emitted signals carry the 1-based row number.
        connect(r.optWS, &QPushButton::clicked, this, [this, i] { emit rowClicked(i); });
        connect(r.picWS, &QToolButton::clicked, this, [this, i] { emit iconClicked(i); });
        // The row's icon, boxes and colour are refreshed before the signal is emitted, so
        // listeners see the row already updated.
        connect(r.connection, &ReaderConnection::stateChanged, this, [this, i] {
            showState(i);
            emit rowStateChanged(i);
        });
        connect(r.connection, &ReaderConnection::opened, this, [this, i](bool up) { emit rowOpened(i, up); });
        connect(r.connection, &ReaderConnection::textReceived, this,
                [this, i](const QString& text) { emit rowText(i, text); });
        connect(r.connection, &ReaderConnection::socketError, this,
                [this, i](const QString& d, int code) { emit rowError(i, d, code); });
        m_rows.append(r);
    }
    // Row 1 starts selected. With a count of 0, select ignores the call because 1 is out of range.
    select(1);
}

ReaderRows::~ReaderRows() = default;

ReaderConnection& ReaderRows::connection(int row) const { return *at(row).connection; }

QString ReaderRows::address(int row) const { return at(row).address->text(); }

bool ReaderRows::hasAddress(int row) const { return address(row) != QLatin1String("0.0.0.0"); }

void ReaderRows::setAddress(int row, const QString& address)
{
    // An empty address clears the box rather than setting empty text.
    if (address.isEmpty())
        at(row).address->clear();
    else
        at(row).address->setText(address);
}

QString ReaderRows::port(int row) const { return at(row).port->text(); }

void ReaderRows::setPort(int row, const QString& port) { at(row).port->setText(port); }

bool ReaderRows::excluded(int row) const { return at(row).exclude && at(row).exclude->isChecked(); }

void ReaderRows::setExcluded(int row, bool on)
{
    if (at(row).exclude)
        at(row).exclude->setChecked(on);
}

QColor ReaderRows::colour(int row) const { return at(row).colour; }

QString ReaderRows::tag(int row) const { return at(row).picWS->property("tag").toString(); }

void ReaderRows::select(int row)
{
    // An out-of-range row is ignored and the selection is kept. Every row is recoloured, because
    // each row's colour depends on which row is selected.
    if (row < 1 || row > count())
        return;
    m_selected = row;
    for (int i = 1; i <= count(); ++i) {
        at(i).optWS->setChecked(i == row);
        recolour(i);
    }
}

void ReaderRows::setSingleMode(bool single)
{
    m_single = single;
    for (int i = 1; i <= count(); ++i)
        recolour(i);
}

void ReaderRows::openRow(int row, const QString& delayText, const QString& defaultPort)
{
    ReaderConnection& c = connection(row);
    // The wait limit is computed before the port check, so the failing open below gets it too.
    const int limit = ReaderConnection::ConnectWaitLimit(delayText, c.socketOpen());
    // A blank port takes the default, and the default stays in the box afterwards.
    if (port(row).trimmed().isEmpty() && !defaultPort.isEmpty())
        setPort(row, defaultPort);
    bool ok = false;
    // For example, "8080" is accepted, while "", "0" and "70000" are rejected.
    const uint p = port(row).trimmed().toUInt(&ok);
    if (!ok || p == 0 || p > 65535) {
        // No port: the row cannot be tried.
        c.open(QString(), 0, limit);
        return;
    }
    c.open(address(row), quint16(p), limit);
}

void ReaderRows::closeRow(int row) { connection(row).close(); }

// In single mode only the selected row counts, and excluded rows never count. For example, with
// three rows, row 2 excluded and single mode off, the result is {1, 3}.
QList<int> ReaderRows::addressedRows() const
{
    QList<int> rows;
    for (int i = 1; i <= count(); ++i)
        if ((!m_single || i == m_selected) && !excluded(i))
            rows.append(i);
    return rows;
}

void ReaderRows::showState(int row)
{
    Row& r = at(row);
    const bool up = r.connection->isUp();
    r.picWS->setProperty("tag", up ? QStringLiteral("OK") : QStringLiteral("NG"));
    r.picWS->setIcon(QIcon(LinkPictures::link(up ? LinkPicture::Up : LinkPicture::Down)));
    // While the link is up, the address cannot be edited and the port is read-only, so the boxes
    // keep showing what the connection was opened with.
    r.address->setEnabled(!up);
    r.port->setReadOnly(up);
    recolour(row);
}

void ReaderRows::recolour(int row)
{
    Row& r = at(row);
    const bool up = r.connection->isUp();
    QColor c = kPink;
    if (up && row == m_selected)
        c = kLightCyan;
    else if (up && !m_single)
        c = kYellow;
    r.colour = c;
    r.optWS->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

void AppendReaderView(QPlainTextEdit& view, const QString& text)
{
    const ReaderTextPiece piece = ReaderText::process(text);
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    // Selects eraseBefore characters back from the end, so the insert below replaces them.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, piece.eraseBefore);
    // The document keeps a line break as one character.
    QString shown = piece.text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(shown);
    // characterCount includes the document's final paragraph separator, hence the minus one. Text
    // is dropped from the start in whole blocks: an overflow of 1 removes one block, and an
    // overflow of one block plus 1 removes two.
    const int over = view.document()->characterCount() - 1 - ReaderText::kLogLimit;
    if (over > 0) {
        const int blocks = (over + ReaderText::kLogDropBlock - 1) / ReaderText::kLogDropBlock;
        QTextCursor head(view.document());
        head.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, blocks * ReaderText::kLogDropBlock);
        head.removeSelectedText();
    }
    // Moving the view's cursor to the end keeps the newest text in sight.
    view.moveCursor(QTextCursor::End);
}
