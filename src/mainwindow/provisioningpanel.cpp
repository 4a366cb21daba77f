/*
 * Builds the provisioning panel and drives its steps. The constructor lays out the MAC row, two
 * message labels, the network row, a multi-terminal button and the reader list, with all six step
 * buttons disabled. attach creates the steps object and enables every button except MAC Address,
 * which validateMac controls. A click goes through clickStep: it checks the inputs, calls lock to
 * disable the controls and show a wait cursor, and starts the step. The steps' finished signal
 * reaches stepEnded, which restores the controls, colours the button and moves focus to the likely
 * next step.
 */
#include "mainwindow/provisioningpanel.h"

#include "app/appstate.h"
#include "mainwindow/readerlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Restricts typing with the `allowed` pattern. The validator is parented to the box, so it is
// deleted with it.
QLineEdit* Box(QWidget* parent, const char* name, const char* allowed, int width)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(allowed)), box));
    box->setMaximumWidth(width);
    return box;
}

} // namespace

ProvisioningPanel::ProvisioningPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picProduct"));
    setAutoFillBackground(true);
    auto* product = new QVBoxLayout(this);
    // Creates cmdComm[0..2] and picCommnication0, so it must run before that row is added to the
    // layout.
    buildMacRow();
    product->addWidget(picCommnication0);
    lblProduct0 = new QLabel(this);
    lblProduct0->setObjectName(QStringLiteral("lblProduct0"));
    product->addWidget(lblProduct0);
    // Creates cmdComm[3..5]. After this call all six buttons exist, which the caption loop below
    // needs.
    buildNetworkRow();
    product->addWidget(picCommnication1);
    cmdMultiTerm = new QPushButton(QStringLiteral("Multi Term"), this);
    cmdMultiTerm->setObjectName(QStringLiteral("cmdMultiTerm"));
    connect(cmdMultiTerm, &QPushButton::clicked, this, &ProvisioningPanel::multiTermClicked);
    product->addWidget(cmdMultiTerm, 0, Qt::AlignLeft);
    lblProduct1 = new QLabel(this);
    lblProduct1->setObjectName(QStringLiteral("lblProduct1"));
    product->addWidget(lblProduct1);
    lvwZQIM7720NET = new ReaderList(this);
    lvwZQIM7720NET->installEventFilter(this);
    connect(lvwZQIM7720NET, &QTreeWidget::itemClicked, this, &ProvisioningPanel::PickReaderListRow);
    product->addWidget(lvwZQIM7720NET);

    const char* captions[] = {"RS-232C", "MAC Address", "RESET", "UDP Client", "TCP Client", "List Clear"};
    // Each index is also the number clickStep receives, so the order of the captions must match
    // the switch in clickStep.
    for (int i = 0; i < 6; ++i) {
        cmdComm[i]->setText(QString::fromLatin1(captions[i]));
        cmdComm[i]->setObjectName(QStringLiteral("cmdComm%1").arg(i));
        cmdComm[i]->setAutoDefault(true); // Enter and Space press the focused step
        connect(cmdComm[i], &QPushButton::clicked, this, [this, i] { clickStep(i); });
    }
    // The steps need a host first; "MAC Address" also a valid address.
    for (QPushButton* b : cmdComm)
        b->setEnabled(false);
    // Wide enough for the whole MAC row, the command prefix included.
    resize(std::max(560, sizeHint().width()), 240);
}

// lock pushes a wait cursor and stepEnded pops it. If the panel is destroyed while a step still
// runs, the cursor is popped here instead, so the application is not left with a wait cursor.
ProvisioningPanel::~ProvisioningPanel()
{
    if (m_cursor)
        QApplication::restoreOverrideCursor();
}

void ProvisioningPanel::buildMacRow()
{
    picCommnication0 = new QWidget(this);
    picCommnication0->setObjectName(QStringLiteral("picCommnication0"));
    auto* row = new QHBoxLayout(picCommnication0);
    row->setContentsMargins(0, 0, 0, 0);
    // The COM port box accepts digits only.
    txtComm0 = Box(picCommnication0, "txtComm0", "[0-9]*", 40);
    txtComm0->setToolTip(QStringLiteral("COM"));
    // One digit is a port number: the step's button is next.
    connect(txtComm0, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty())
            cmdComm[0]->setFocus();
    });
    cmdComm[0] = new QPushButton(picCommnication0);
    auto* lblComm0 = new QLabel(QString::fromLatin1(provisioning::kMacPrefix), picCommnication0);
    lblComm0->setObjectName(QStringLiteral("lblComm0"));
    // Accepts up to eight hex digits and dashes, the length of the "FF-FF-FF" form. setMaxLength
    // enforces the same limit in the widget.
    txtComm1 = Box(picCommnication0, "txtComm1", "[0-9A-Fa-f-]{0,8}", 90);
    txtComm1->setMaxLength(8);
    txtComm1->setPlaceholderText(QStringLiteral("FF-FF-FF"));
    txtComm1->installEventFilter(this);
    // Lower-case hex is raised to upper case, and the cursor position is saved and restored
    // because setText would move it to the end.
    connect(txtComm1, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int at = txtComm1->cursorPosition();
            txtComm1->setText(t.toUpper());
            txtComm1->setCursorPosition(at);
        }
        if (txtComm1->text().size() == 8)
            validateMac(); // a full address is judged at once
    });
    cmdComm[1] = new QPushButton(picCommnication0);
    // "&&" shows a literal ampersand, because a single & would mark a mnemonic. The box starts
    // checked, and its state is passed to the MAC Address step.
    chkComm0 = new QCheckBox(QStringLiteral("&& Default Settings"), picCommnication0);
    chkComm0->setObjectName(QStringLiteral("chkComm0"));
    chkComm0->setChecked(true);
    cmdComm[2] = new QPushButton(picCommnication0);
    // Minimum widths stop the row from squeezing the prefix label, the MAC box and the checkbox.
    // The MAC box gets 16 pixels of room beyond the width of its placeholder text.
    lblComm0->setMinimumWidth(lblComm0->sizeHint().width());
    txtComm1->setMinimumWidth(txtComm1->fontMetrics().horizontalAdvance(QStringLiteral("FF-FF-FF")) + 16);
    chkComm0->setMinimumWidth(chkComm0->sizeHint().width());
    row->addWidget(txtComm0);
    row->addWidget(cmdComm[0]);
    row->addWidget(lblComm0);
    row->addWidget(txtComm1);
    row->addWidget(cmdComm[1]);
    row->addWidget(chkComm0);
    row->addWidget(cmdComm[2]);
    // The stretch keeps the controls packed to the left.
    row->addStretch(1);
}

void ProvisioningPanel::buildNetworkRow()
{
    picCommnication1 = new QWidget(this);
    picCommnication1->setObjectName(QStringLiteral("picCommnication1"));
    auto* row = new QHBoxLayout(picCommnication1);
    row->setContentsMargins(0, 0, 0, 0);
    // The visual order of this row is UDP Client, List Clear, address box, port box, then TCP
    // Client, which differs from the index order.
    cmdComm[3] = new QPushButton(picCommnication1);
    cmdComm[5] = new QPushButton(picCommnication1);
    txtComm4 = Box(picCommnication1, "txtComm4", "[0-9A-Fa-f.]*", 140);
    txtComm4->setToolTip(QStringLiteral("IP Address"));
    txtComm5 = Box(picCommnication1, "txtComm5", "[0-9]*", 60);
    txtComm5->setToolTip(QStringLiteral("Port"));
    // Runs on every change to the address box, whether typed or filled by a reader pick. An empty
    // line from FactoryAddressLine leaves the status label as it was.
    connect(txtComm4, &QLineEdit::textChanged, this, [this] {
        const QString line = provisioning::FactoryAddressLine(txtComm4->text(), txtComm1->text());
        if (!line.isEmpty())
            lblProduct1->setText(line);
    });
    cmdComm[4] = new QPushButton(picCommnication1);
    row->addWidget(cmdComm[3]);
    row->addWidget(cmdComm[5]);
    // The address box takes twice the spare width of the port box.
    row->addWidget(txtComm4, 2);
    row->addWidget(txtComm5, 1);
    row->addWidget(cmdComm[4]);
}

// Replaces any earlier steps object, which the unique_ptr deletes. MAC Address is left out because
// it also needs an address that validateMac accepts.
void ProvisioningPanel::attach(ProvisioningHost& host, const ProgramSettings& settings, ReplyCaptureState& capture)
{
    m_steps = std::make_unique<ProvisioningSteps>(host, settings, capture);
    connect(m_steps.get(), &ProvisioningSteps::finished, this, &ProvisioningPanel::stepEnded);
    for (int i : {0, 2, 3, 4, 5})
        cmdComm[i]->setEnabled(true);
}

void ProvisioningPanel::applyReply(int mode, const QString& ip, const QString& text)
{
    lvwZQIM7720NET->applyReply(mode, ip, text);
}

void ProvisioningPanel::setMacRowVisible(bool visible) { picCommnication0->setVisible(visible); }

// Only the first selected row is used; with no selection nothing changes. The status line is
// written only when PickNetworkReader reports a change. Focus then goes to TCP Client, so Enter
// connects to the picked reader.
void ProvisioningPanel::PickReaderListRow()
{
    const QList<QTreeWidgetItem*> rows = lvwZQIM7720NET->selectedItems();
    if (rows.isEmpty())
        return;
    const QTreeWidgetItem* row = rows.first();
    const NetworkReaderPick pick = PickNetworkReader(row->text(ReaderList::IpAddress), row->text(ReaderList::Port),
                                                     row->text(ReaderList::Mac), txtComm1->text());
    txtComm4->setText(pick.tcpAddress);
    txtComm5->setText(pick.tcpPort);
    if (pick.statusChanged)
        lblProduct1->setText(pick.status);
    cmdComm[4]->setFocus();
}

// MAC Address is switched off first and comes back on only for a valid address, and then only once
// attach has created the steps.
void ProvisioningPanel::validateMac()
{
    cmdComm[1]->setEnabled(false);
    const provisioning::MacCheck check = provisioning::CheckMac(txtComm1->text());
    lblProduct0->setText(check.message);
    if (check.valid) {
        cmdComm[1]->setEnabled(m_steps != nullptr);
        cmdComm[1]->setFocus();
        return;
    }
    // A box being switched off (a step starting) is not sent back to.
    if (check.message.isEmpty() || !txtComm1->isEnabled() || (m_steps && m_steps->running()))
        return;
    // The refocus is queued with a zero-delay timer, so it runs after the current event, such as
    // the focus-out that called this, has finished. The timer's context is the box, so the call is
    // dropped if the box is gone.
    QTimer::singleShot(0, txtComm1, [box = txtComm1, check] {
        box->setFocus();
        if (check.selStart >= 0)
            box->setSelection(check.selStart, check.selLength);
    });
}

// An invalid colour means reset: the button gets a default palette and no background fill. A valid
// colour sets the Button role and turns on auto-fill so the colour shows.
void ProvisioningPanel::setColour(QPushButton* button, const QColor& colour)
{
    QPalette pal = button->palette();
    if (colour.isValid()) {
        pal.setColor(QPalette::Button, colour);
        button->setPalette(pal);
    } else {
        button->setPalette(QPalette()); // the button colour again
    }
    button->setAutoFillBackground(colour.isValid());
}

// Saves whether MAC Address was on so stepEnded can restore it. Every button is disabled and its
// result colour cleared, the COM box, MAC box and list are disabled, and a wait cursor is pushed.
// m_cursor records the push, so the cursor is popped exactly once.
void ProvisioningPanel::lock()
{
    m_macWasEnabled = cmdComm[1]->isEnabled();
    for (QPushButton* b : cmdComm) {
        b->setEnabled(false);
        setColour(b, QColor());
    }
    txtComm1->setEnabled(false);
    txtComm0->setEnabled(false);
    lvwZQIM7720NET->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursor = true;
}

// Nothing happens without steps, while a step is running, or for an index outside 0..5. Every step
// that starts calls lock first; List Clear only empties the list and does not lock.
void ProvisioningPanel::clickStep(int index)
{
    if (!m_steps || m_steps->running() || index < 0 || index > 5)
        return;
    switch (index) {
    case 0: {
        // A COM box that is empty or not a number gives a message and starts nothing. Otherwise
        // the previous run's MAC, list and TCP entries are wiped. m_macWasEnabled is cleared after
        // lock has saved it, so MAC Address stays off after this step until a new address is
        // validated.
        bool ok = false;
        const int com = txtComm0->text().toInt(&ok);
        if (!ok) {
            emit message(QStringLiteral("Input Port Number"));
            return;
        }
        lock();
        lblProduct0->clear();
        lblProduct1->clear();
        m_macWasEnabled = false;
        txtComm1->clear();
        lvwZQIM7720NET->clear();
        txtComm4->clear();
        txtComm5->clear();
        m_steps->rs232c(com);
        return;
    }
    case 1:
        lock();
        m_steps->macAddress(txtComm1->text(), chkComm0->isChecked());
        return;
    case 2:
        lock();
        m_steps->reset();
        return;
    case 3:
        lock();
        m_steps->udpClient();
        return;
    case 4: {
        // A non-numeric port such as "abc" converts to 0. So an empty address or a port that is
        // not a nonzero number gives a message instead of a connect.
        const int port = txtComm5->text().toInt();
        if (txtComm4->text().isEmpty() || port == 0) {
            emit message(QStringLiteral("Input TCP Address"));
            return;
        }
        lock();
        m_steps->tcpClient(txtComm4->text(), port);
        return;
    }
    case 5: lvwZQIM7720NET->clear(); return;
    }
}

// Reopens all the buttons and boxes, then sets MAC Address back to what lock saw, or to off after
// RS-232C. The wait cursor is popped only if lock pushed it.
void ProvisioningPanel::stepEnded(ProvisioningSteps::Step step, ProvisioningSteps::Outcome outcome)
{
    using Step = ProvisioningSteps::Step;
    for (QPushButton* b : cmdComm)
        b->setEnabled(true);
    cmdComm[1]->setEnabled(m_macWasEnabled);
    txtComm0->setEnabled(true);
    txtComm1->setEnabled(true);
    lvwZQIM7720NET->setEnabled(true);
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
    // Any step not named before TcpClient also falls to index 4, the TCP Client button.
    const int button = step == Step::Rs232c       ? 0
                       : step == Step::MacAddress ? 1
                       : step == Step::Reset      ? 2
                       : step == Step::UdpClient  ? 3
                                                  : 4;
    // Done leaves the button in its plain colour. Success gives successColour, and any other
    // outcome gives failureColour.
    if (outcome != ProvisioningSteps::Outcome::Done)
        setColour(cmdComm[button], outcome == ProvisioningSteps::Outcome::Success ? successColour() : failureColour());
    switch (step) {
    case Step::Rs232c: txtComm1->setFocus(); break;
    case Step::MacAddress: cmdComm[2]->setFocus(); break;
    case Step::Reset:
        picCommnication1->setEnabled(true);
        cmdComm[3]->setFocus();
        break;
    // After UDP Client the list gets focus.
    case Step::UdpClient:
        // The first reader is chosen, so Enter picks it straight away.
        if (lvwZQIM7720NET->topLevelItemCount() > 0 && lvwZQIM7720NET->selectedItems().isEmpty())
            lvwZQIM7720NET->setCurrentItem(lvwZQIM7720NET->topLevelItem(0));
        lvwZQIM7720NET->setFocus();
        break;
    // After TCP Client, focus goes back to the COM box when it holds a nonzero port, ready for
    // another RS-232C run. Otherwise it goes to UDP Client.
    case Step::TcpClient:
        if (txtComm0->text().toInt() != 0)
            txtComm0->setFocus();
        else
            cmdComm[3]->setFocus();
        break;
    }
}

// For the MAC box, only focus loss is acted on, and the event is never consumed. For the reader
// list, only key presses are handled: Up and Down pass through to move the selection, F1 to F12
// are re-emitted for the window, and every other key is consumed.
bool ProvisioningPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtComm1) {
        if (e->type() == QEvent::FocusOut)
            validateMac();
        return false;
    }
    if (watched != lvwZQIM7720NET || e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)
        return false;
    if (ke->key() >= Qt::Key_F1 && ke->key() <= Qt::Key_F12) {
        emit functionKey(ke->key(), ke->modifiers());
        return true;
    }
    // The modifiers are encoded as bits: Shift 1, Ctrl 2, Alt 4. For example, Ctrl+Shift gives 3.
    int shift = 0;
    if (ke->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (ke->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (ke->modifiers() & Qt::AltModifier)
        shift |= 4;
    // Letters and digits have the same codes as the key codes the message names.
    const int code = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ? 13
                     : ke->key() < 0x100                                         ? ke->key()
                                         : static_cast<int>(ke->nativeVirtualKey());
    bool pick = false;
    // Enter comes back as a pick and is handled here directly. Any other key comes back as a
    // "KeyCode:…" text for the window to show.
    const QString message = NetworkReaderListKey(code, shift, &pick);
    if (pick)
        PickReaderListRow();
    else if (!message.isEmpty())
        emit keyMessage(message);
    return true;
}
