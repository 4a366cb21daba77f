/*
 * Edits a dotted IPv4 address as four digit boxes inside one sunken frame painted in the base
 * colour, so the boxes look like a single field. Each box is filtered by eventFilter: period,
 * space, Backspace and the arrow keys move between boxes, and focus-out caps the octet at 255. A
 * textEdited handler moves on after three digits and re-emits the edit. text() and setText()
 * convert between the boxes and a dotted string. Focus given to the frame goes to the first box.
 */
#include "mainwindow/ipaddressedit.h"

#include <QFocusEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    const QFontMetrics fm(font());
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("octet%1").arg(i));
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(3);
        // The validator allows 0 to 3 digits and nothing else, including in pasted text.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), box));
        // Each box is four digits wide plus 4 pixels.
        box->setFixedWidth(fm.horizontalAdvance(QStringLiteral("0000")) + 4);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            // Three digits complete an octet; typing runs on into the next one like the
            // system control does.
            if (t.size() == 3) {
                // Example: typing "300" shows "255", and then focus moves on.
                clampOctet(i);
                if (i < 3) {
                    m_octets[i + 1]->setFocus(Qt::TabFocusReason);
                    m_octets[i + 1]->selectAll();
                }
            }
            // Emitted on every edit, not only when an octet is complete.
            emit textEdited();
        });
        m_octets[i] = box;
        row->addWidget(box);
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            row->addWidget(dot);
        }
    }
    row->addStretch(1);
    setFocusProxy(m_octets[0]);
    setFocusPolicy(Qt::StrongFocus);
}

QString IpAddressEdit::text() const
{
    QStringList parts;
    for (const QLineEdit* box : m_octets)
        parts << QString::number(std::min(box->text().toInt(), 255));
    return parts.join(u'.');
}

void IpAddressEdit::setText(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^\\s*(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\s*$"));
    const auto m = dotted.match(text);
    if (!m.hasMatch()) {
        clear();
        return;
    }
    for (int i = 0; i < 4; ++i)
        m_octets[i]->setText(QString::number(std::min(m.captured(i + 1).toInt(), 255)));
}

void IpAddressEdit::clear()
{
    for (QLineEdit* box : m_octets)
        box->clear();
}

bool IpAddressEdit::isBlank() const
{
    return std::all_of(m_octets.begin(), m_octets.end(), [](const QLineEdit* b) { return b->text().isEmpty(); });
}

void IpAddressEdit::clampOctet(int i)
{
    QLineEdit* box = m_octets[i];
    if (box->text().isEmpty())
        return;
    // Also strips leading zeros: "007" is rewritten as "7" because the shown text differs.
    const int v = box->text().toInt();
    const QString shown = QString::number(std::min(v, 255));
    if (shown != box->text())
        box->setText(shown);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* e)
{
    const auto it = std::find(m_octets.begin(), m_octets.end(), watched);
    if (it == m_octets.end())
        return QFrame::eventFilter(watched, e);
    const int i = static_cast<int>(it - m_octets.begin());
    QLineEdit* box = *it;
    if (e->type() == QEvent::FocusOut) {
        clampOctet(i);
    } else if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A period is always consumed, even in an empty or last box; a space in an empty box goes
        // on to the box, where the validator refuses it.
        if (k->key() == Qt::Key_Period || (k->key() == Qt::Key_Space && !box->text().isEmpty())) {
            if (i < 3 && !box->text().isEmpty()) {
                m_octets[i + 1]->setFocus(Qt::TabFocusReason);
                m_octets[i + 1]->selectAll();
            }
            return true;
        }
        // Backspace at the start of a box moves to the end of the previous box without deleting
        // anything.
        if (k->key() == Qt::Key_Backspace && box->cursorPosition() == 0 && !box->hasSelectedText() && i > 0) {
            QLineEdit* prev = m_octets[i - 1];
            prev->setFocus(Qt::BacktabFocusReason);
            prev->setCursorPosition(static_cast<int>(prev->text().size()));
            return true;
        }
        if (k->key() == Qt::Key_Left && box->cursorPosition() == 0 && i > 0) {
            m_octets[i - 1]->setFocus(Qt::BacktabFocusReason);
            m_octets[i - 1]->setCursorPosition(static_cast<int>(m_octets[i - 1]->text().size()));
            return true;
        }
        // Right at the end of a box moves to the start of the next box.
        if (k->key() == Qt::Key_Right && box->cursorPosition() == box->text().size() && i < 3) {
            m_octets[i + 1]->setFocus(Qt::TabFocusReason);
            m_octets[i + 1]->setCursorPosition(0);
            return true;
        }
    }
    return QFrame::eventFilter(watched, e);
}
