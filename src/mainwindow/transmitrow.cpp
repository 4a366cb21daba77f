/*
 * Builds the transmit row and turns user input into signals. Enter in the transmit box sends the
 * text as commandEntered, or in hex mode each parsed byte as byteEntered. The two header and two
 * terminator boxes are normalised when they lose focus or are filled from a preset, and each
 * change hands the boxes to Framing::Recompute along with the link flags' framing text. One event
 * filter serves the transmit box, the framing boxes and their containers: Up and Down open the
 * history, focus-out normalises a box, and a right click opens the matching preset menu.
 */
#include "mainwindow/transmitrow.h"

#include "app/appstate.h"
#include "mainwindow/hexboxes.h"
#include "mainwindow/widgetevents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

TransmitRow::TransmitRow(LinkFlags& link, QWidget* parent) : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("picTransmitRow"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);

    picHeader = new QWidget(this);
    picHeader->setObjectName(QStringLiteral("picHeader"));
    auto* h = new QHBoxLayout(picHeader);
    h->setContentsMargins(0, 0, 0, 0);
    picTerminater = new QWidget(this);
    picTerminater->setObjectName(QStringLiteral("picTerminater"));
    auto* t = new QHBoxLayout(picTerminater);
    t->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        txtHead[i] = MakeHexBox(picHeader, QStringLiteral("txtHead%1").arg(i));
        h->addWidget(txtHead[i]);
        txtTerm[i] = MakeHexBox(picTerminater, QStringLiteral("txtTerm%1").arg(i));
        t->addWidget(txtTerm[i]);
        // Each framing box reports its focus-out to eventFilter, and its own context menu is off
        // so a right click reaches the preset menu instead.
        for (QLineEdit* box : {txtHead[i], txtTerm[i]}) {
            box->installEventFilter(this);
            box->setContextMenuPolicy(Qt::NoContextMenu);
        }
    }
    picHeader->installEventFilter(this);
    picTerminater->installEventFilter(this);
    picHeader->setToolTip(QStringLiteral("Header"));
    picTerminater->setToolTip(QStringLiteral("Terminator"));

    m_headerMenu = new QMenu(QStringLiteral("&Header"), this);
    m_headerMenu->setObjectName(QStringLiteral("mnuHeader"));
    // The action's index is captured by value and picks the preset when the action is triggered.
    for (int i = 0; i < static_cast<int>(Framing::kHeaderPresets.size()); ++i)
        connect(m_headerMenu->addAction(QString::fromLatin1(Framing::kHeaderPresets[i].caption)), &QAction::triggered,
                this, [this, i] { ApplyHeaderPreset(i); });
    m_terminatorMenu = new QMenu(QStringLiteral("&Termnator"), this);
    m_terminatorMenu->setObjectName(QStringLiteral("mnuTermnator"));
    for (int i = 0; i < static_cast<int>(Framing::kTerminatorPresets.size()); ++i)
        connect(m_terminatorMenu->addAction(QString::fromLatin1(Framing::kTerminatorPresets[i].caption)),
                &QAction::triggered, this, [this, i] { ApplyTerminatorPreset(i); });

    txtTxData = new QLineEdit(this);
    txtTxData->setObjectName(QStringLiteral("txtTxData"));
    txtTxData->setMinimumWidth(510 / 15);
    txtTxData->installEventFilter(this);
    // Hex key filtering starts off to match the text mode the row starts in; the ASC/HEX button
    // switches it together with m_hexMode.
    m_hexTyping = new HexKeyFilter(txtTxData, 0);
    m_hexTyping->active = false;
    connect(txtTxData, &QLineEdit::returnPressed, this, &TransmitRow::SubmitTransmitBox);

    cboTxData = new QComboBox(this);
    cboTxData->setObjectName(QStringLiteral("cboTxData"));
    cboTxData->setMinimumWidth(120);
    // Picking a history entry copies it into the transmit box and puts the cursor at its end.
    connect(cboTxData, &QComboBox::activated, this, [this](int i) {
        txtTxData->setText(cboTxData->itemText(i));
        txtTxData->setFocus();
        txtTxData->end(false);
    });

    cmdTxASCII = new QToolButton(this);
    cmdTxASCII->setObjectName(QStringLiteral("cmdTxASCII"));
    cmdTxASCII->setText(QStringLiteral("ASC"));
    cmdTxASCII->setToolTip(QStringLiteral("Text / hexadecimal transmit"));
    // Each click flips the mode, the key filter and the caption together, and clears the box.
    connect(cmdTxASCII, &QToolButton::clicked, this, [this] {
        m_hexMode = !m_hexMode;
        m_hexTyping->active = m_hexMode;
        cmdTxASCII->setText(m_hexMode ? QStringLiteral("HEX") : QStringLiteral("ASC"));
        txtTxData->clear();
        txtTxData->setFocus();
    });

    m_row->addWidget(picHeader);
    m_row->addWidget(txtTxData, 1);
    m_row->addWidget(picTerminater);
    m_row->addWidget(cboTxData);
    m_row->addWidget(cmdTxASCII);
}

void TransmitRow::addTrailingWidget(QWidget* w) { m_row->addWidget(w); }

// The transmit box and all four framing boxes take part in file drops.
void TransmitRow::watchDrops(FileDropFilter& drops)
{
    for (QWidget* w : {txtTxData, txtHead[0], txtHead[1], txtTerm[0], txtTerm[1]})
        drops.watch(w);
}

// Empty text is ignored. Otherwise the text enters the history, the list is rebuilt from it with
// no entry selected, and the box is cleared before anything is emitted.
void TransmitRow::SubmitTransmitBox()
{
    const QString text = txtTxData->text();
    if (text.isEmpty())
        return;
    m_history.add(text);
    cboTxData->clear();
    cboTxData->addItems(m_history.entries());
    cboTxData->setCurrentIndex(-1);
    txtTxData->clear();
    // Text mode sends the whole line as one command; hex mode emits one signal per byte that
    // Framing::BytesFromHexLine parses from the line.
    if (!m_hexMode) {
        emit commandEntered(text);
        return;
    }
    for (const char b : Framing::BytesFromHexLine(text))
        emit byteEntered(b);
}

void TransmitRow::FramingBoxLeft(QLineEdit* box, bool header)
{
    box->setText(Framing::NormaliseBox(box->text()));
    recomputeFraming(header);
}

// The four box texts, which group was edited and the RxErr Stop state go into Framing::Recompute
// together with the link flags' HeaderText and TerminatorText.
void TransmitRow::recomputeFraming(bool headerEdited)
{
    Framing::Recompute({txtHead[0]->text(), txtHead[1]->text()}, {txtTerm[0]->text(), txtTerm[1]->text()}, headerEdited,
                       m_errStop, m_link.HeaderText, m_link.TerminatorText);
}

// Fills both header boxes from the preset and recomputes as a header edit; focus returns to the
// transmit box only when that box is enabled, which it is not in server mode.
void TransmitRow::ApplyHeaderPreset(int index)
{
    const auto& p = Framing::kHeaderPresets[static_cast<size_t>(index)];
    txtHead[0]->setText(QString::fromLatin1(p.first));
    txtHead[1]->setText(QString::fromLatin1(p.second));
    recomputeFraming(true);
    if (txtTxData->isEnabled())
        txtTxData->setFocus();
}

void TransmitRow::ApplyTerminatorPreset(int index)
{
    const auto& p = Framing::kTerminatorPresets[static_cast<size_t>(index)];
    txtTerm[0]->setText(QString::fromLatin1(p.first));
    txtTerm[1]->setText(QString::fromLatin1(p.second));
    recomputeFraming(false);
    if (txtTxData->isEnabled())
        txtTxData->setFocus();
}

QString TransmitRow::text() const { return txtTxData->text(); }
void TransmitRow::setText(const QString& text) { txtTxData->setText(text); }
void TransmitRow::clearText() { txtTxData->clear(); }
void TransmitRow::focusBox() { txtTxData->setFocus(); }
bool TransmitRow::boxEnabled() const { return txtTxData->isEnabled(); }
bool TransmitRow::isBox(const QObject* o) const { return o == txtTxData; }
void TransmitRow::setBoxFont(const QFont& font) { txtTxData->setFont(font); }

// Appends to the box's text and puts the cursor at the end without selecting anything; focus moves
// only when takeFocus is set.
void TransmitRow::appendTyped(const QString& text, bool takeFocus)
{
    txtTxData->setText(txtTxData->text() + text);
    if (takeFocus)
        txtTxData->setFocus();
    txtTxData->end(false);
}

// Enabling and visibility are set separately: server mode disables the transmit box and both
// framing groups, and visible decides whether they and the history list show.
void TransmitRow::setServerMode(bool server, bool visible)
{
    txtTxData->setEnabled(!server);
    picHeader->setEnabled(!server);
    picTerminater->setEnabled(!server);
    for (QWidget* w : {picHeader, picTerminater, static_cast<QWidget*>(txtTxData), static_cast<QWidget*>(cboTxData)})
        w->setVisible(visible);
}

bool TransmitRow::framingBoxesEmpty() const
{
    for (const QLineEdit* box : {txtHead[0], txtHead[1], txtTerm[0], txtTerm[1]})
        if (!box->text().isEmpty())
            return false;
    return true;
}

// The transmit box becomes read-only rather than disabled, so boxEnabled still reports it as
// enabled.
void TransmitRow::setSendLocked(bool locked)
{
    txtTxData->setReadOnly(locked);
    cboTxData->setEnabled(!locked);
    for (QLineEdit* box : {txtHead[0], txtHead[1], txtTerm[0], txtTerm[1]})
        box->setEnabled(!locked);
}

void TransmitRow::raiseAll()
{
    for (QWidget* w : {picHeader, picTerminater, static_cast<QWidget*>(txtTxData), static_cast<QWidget*>(cboTxData)})
        w->raise();
}

bool TransmitRow::isFramingArea(const QObject* o, bool header) const
{
    return header ? (o == picHeader || o == txtHead[0] || o == txtHead[1])
                  : (o == picTerminater || o == txtTerm[0] || o == txtTerm[1]);
}

bool TransmitRow::eventFilter(QObject* watched, QEvent* e)
{
    // Up or Down without modifiers selects the history entry equal to the box's text (none if
    // findText returns -1), opens the list and consumes the key.
    if (watched == txtTxData && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && ke->modifiers() == Qt::NoModifier) {
            cboTxData->setCurrentIndex(cboTxData->findText(txtTxData->text(), Qt::MatchExactly));
            cboTxData->showPopup();
            return true;
        }
        return false;
    }
    // Focus-out is checked against every framing box so that the box just left is normalised; the
    // event still passes on.
    if (e->type() == QEvent::FocusOut) {
        for (int i = 0; i < 2; ++i) {
            if (watched == txtHead[i])
                FramingBoxLeft(txtHead[i], true);
            if (watched == txtTerm[i])
                FramingBoxLeft(txtTerm[i], false);
        }
        return false;
    }
    // A right click on a framing group opens its presets; the press itself is swallowed.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(e);
        const bool header = isFramingArea(watched, true);
        // Only right presses and double clicks on a framing group open a menu, at the click's
        // screen position; other buttons pass through.
        if ((header || isFramingArea(watched, false)) && me->button() == Qt::RightButton) {
            (header ? m_headerMenu : m_terminatorMenu)->popup(me->globalPosition().toPoint());
            return true;
        }
    }
    // All other events pass on to the watched object.
    return false;
}
