#pragma once

#include "app/codepage.h"
#include "network/readerconnection.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class IpAddressEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The reader rows of the multi-terminal and the IP search: per row a select button `optWS<i>`
// (its colour shows the state), a link icon `picWS<i>` (tag "OK"/"NG"; a click toggles the
// connection), an address entry `picRemoteIP<i>`, a port box `txtRemotePort<i>`, optionally an
// exclude box `chkWS<i>`, and the row's `ReaderConnection`. Rows are numbered from 1.
class ReaderRows : public QWidget {
    Q_OBJECT
public:
    static const QColor kPink;
    static const QColor kLightCyan;
    static const QColor kYellow;

    ReaderRows(int count, bool excludeBoxes, CodePage page, QWidget* parent = nullptr);
    ~ReaderRows() override;

    int count() const { return int(m_rows.size()); }
    ReaderConnection& connection(int row) const;

    QString address(int row) const; // "0.0.0.0" when empty
    bool hasAddress(int row) const; // not 0.0.0.0
    void setAddress(int row, const QString& address);
    QString port(int row) const;
    void setPort(int row, const QString& port);
    bool excluded(int row) const;
    void setExcluded(int row, bool on);
    QColor colour(int row) const;
    QString tag(int row) const;

    int selected() const { return m_selected; }
    // Shows the row as the selected one and recolours every row.
    void select(int row);
    // Single mode: only the selected row counts as addressed.
    void setSingleMode(bool single);
    bool singleMode() const { return m_single; }

    // Connects the row with `waitLimitMs` (<= 0: the default); an empty port is filled from
    // `defaultPort` when that is not empty, else the row stays down.
    void openRow(int row, const QString& delayText, const QString& defaultPort);
    void closeRow(int row);
    // The rows open-all and close-all act on: the selected one in single mode, else every row;
    // excluded rows never.
    QList<int> addressedRows() const;

signals:
    void rowClicked(int row);
    // Text as the reader sent it (the row's log has it already).
    void rowText(int row, const QString& text);
    void rowOpened(int row, bool up);
    void rowError(int row, const QString& description, int code);
    void rowStateChanged(int row);
    void iconClicked(int row);

private:
    struct Row {
        QPushButton* optWS = nullptr;
        QToolButton* picWS = nullptr;
        IpAddressEdit* address = nullptr;
        QLineEdit* port = nullptr;
        QCheckBox* exclude = nullptr;
        ReaderConnection* connection = nullptr;
        QColor colour;
    };
    const Row& at(int row) const { return m_rows.at(row - 1); }
    Row& at(int row) { return m_rows[row - 1]; }
    void showState(int row);
    void recolour(int row);

    QList<Row> m_rows;
    int m_selected = 1;
    bool m_single = false;
};

class QPlainTextEdit;

// Appends reader text to a view with the rows' text processing: a backspace at the start of the
// text replaces the view's last character, and the view keeps within the rows' log limit.
void AppendReaderView(QPlainTextEdit& view, const QString& text);
