/*
 * Builds the "Hex Dump" window and keeps its widgets in step with a HexChecker that holds all the
 * tool's data. Every menu item and command button stores its command key in the "tag" property,
 * and all of them end in RunKey. For the mode keys and Refresh, RunKey sets the checker's mode,
 * copies the whole capture stream from AppState into the checker's buffer, redraws the dump, runs
 * the check and mirrors the result fields and counters. An event filter on the window and each
 * child sends F1–F12 to the host. Show and hide events report capturing, because capturing is the
 * same as being visible.
 */
#include "hextool/frmhex.h"

#include "app/appstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Dynamic property name that holds a command key on each action and button, and the current mode
// tag on the command bar.
const char* const kKeyProperty = "tag";

// Makes an output field that can only be written by code. NoFocus keeps the keyboard focus on the
// command bar, which RunKey and handleFunctionKey give it back to.
QLineEdit* Box(const QString& name, int width, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

frmHEX::frmHEX(AppState& state, HexToolHost& host, QWidget* parent) : QMainWindow(parent), m_state(state), m_host(host)
{
    setObjectName(QStringLiteral("frmHEX"));
    // The log line's code page comes from this copy, which is read only here.
    m_checker.japaneseSetting = state.settings.JapaneseSystem;
    setWindowTitle(QStringLiteral("Hex Dump"));
    // The window is hidden and shown by the main window; a close box would invite closing a
    // tool that must stay loaded.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);

    buildMenus();
    buildCommandBar();
    setCentralWidget(buildPanel());

    // Starts from an empty buffer and zero counters, so the fields show "0" and the dump rows are
    // blank before the first refresh.
    m_checker.clear();
    m_checker.resetCounters();
    showFields();
    showCounters();
    redrawDump();

    // F1–F12 belong to the main window wherever the focus sits in here.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter, so this must stay after the build
    // calls above.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void frmHEX::buildMenus()
{
    // Each action reads its key back from its own property when it is triggered, so menu items and
    // buttons with the same key run the same path through RunKey.
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QString& key) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setProperty(kKeyProperty, key);
        connect(a, &QAction::triggered, this, [this, a] { RunKey(a->property(kKeyProperty).toString()); });
        return a;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuClose = item(mnuFile, "mnuClose", QStringLiteral("&Close"), QStringLiteral("##Close##"));
    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuClear = item(mnuView, "mnuClear", QStringLiteral("&Clear"), QStringLiteral("##Clear##"));
    mnuNAK = item(mnuView, "mnuNAK", QStringLiteral("&NAK"), QStringLiteral("##NAK##"));
    mnuRefresh = item(mnuView, "mnuRefresh", QStringLiteral("&Refresh"), QStringLiteral("##Renew##"));
    mnuTool = menuBar()->addMenu(QStringLiteral("&Tool"));
    mnuTool->setObjectName(QStringLiteral("mnuTool"));
    mnuNone = item(mnuTool, "mnuNone", QStringLiteral("&none"), QStringLiteral("##non##"));
    mnuLRC = item(mnuTool, "mnuLRC", QStringLiteral("&LRC(BCC)"), QStringLiteral("##LRC##"));
    mnuSUM128 = item(mnuTool, "mnuSUM128", QStringLiteral("&SUM128"), QStringLiteral("##SUM128##"));
    mnuCRC16 = item(mnuTool, "mnuCRC16", QStringLiteral("&CRC16"), QStringLiteral("##CRC16##"));
}

void frmHEX::buildCommandBar()
{
    tlbHex = addToolBar(QStringLiteral("Command"));
    tlbHex->setObjectName(QStringLiteral("tlbHex"));
    tlbHex->setMovable(false);
    tlbHex->setFloatable(false);
    tlbHex->setFocusPolicy(Qt::StrongFocus);
    // Starts empty, like the checker's modeTag; an empty tag reads as Mode::None.
    tlbHex->setProperty(kKeyProperty, QString());
    tlbHex->installEventFilter(this);

    auto button = [this](const char* name, const QString& text, const QString& key, const QString& tip,
                         bool checkable) {
        auto* b = new QToolButton(tlbHex);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setCheckable(checkable);
        b->setProperty(kKeyProperty, key);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A pressed mode button shows the mode; the click itself must not flip it.
        connect(b, &QToolButton::clicked, this, [this, b] { RunKey(b->property(kKeyProperty).toString()); });
        tlbHex->addWidget(b);
        return b;
    };
    cmdClear = button("cmdClear", QStringLiteral("Clear"), QStringLiteral("##Clear##"), QStringLiteral("Clear"), false);
    cmdNAK = button("cmdNAK", QStringLiteral("NAK"), QStringLiteral("##NAK##"), QStringLiteral("NAK"), false);
    cmdRenew =
        button("cmdRenew", QStringLiteral("Refresh"), QStringLiteral("##Renew##"), QStringLiteral("Refresh"), false);
    tlbHex->addSeparator();
    cmdNon = button("cmdNon", QStringLiteral("non"), QStringLiteral("##non##"), QStringLiteral("non"), true);
    cmdLRC = button("cmdLRC", QStringLiteral("LRC"), QStringLiteral("##LRC##"), QStringLiteral("LRC(BBC)"), true);
    cmdSUM128 =
        button("cmdSUM128", QStringLiteral("SUM128"), QStringLiteral("##SUM128##"), QStringLiteral("SUM128"), true);
    cmdCRC16 = button("cmdCRC16", QStringLiteral("CRC16"), QStringLiteral("##CRC16##"), QStringLiteral("CRC16"), true);
    cmdClose = button("cmdClose", QStringLiteral("Close"), QStringLiteral("##Close##"), QStringLiteral("Close"), false);
    // Matches the starting mode: ModeFromTag turns the empty tag into 0 and then into None.
    cmdNon->setChecked(true);
}

QWidget* frmHEX::buildPanel()
{
    auto* panel = new QWidget(this);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(2);

    // Counters and results.
    auto* info = new QHBoxLayout;
    auto caption = [panel](const QString& text) { return new QLabel(text, panel); };
    cmdResetCount = new QPushButton(QStringLiteral("0"), panel);
    cmdResetCount->setObjectName(QStringLiteral("cmdResetCount"));
    cmdResetCount->setToolTip(QStringLiteral("Capture Image"));
    cmdResetCount->setFocusPolicy(Qt::NoFocus);
    // Zeroes only TOTAL, OK and NG; the last-failure fields and the result fields stay.
    connect(cmdResetCount, &QPushButton::clicked, this, [this] {
        m_checker.resetCounters();
        showCounters();
    });
    info->addWidget(cmdResetCount);
    info->addWidget(caption(QStringLiteral("TOTAL")));
    info->addWidget(txtTotal = Box(QStringLiteral("txtTotal"), 60, panel));
    info->addWidget(caption(QStringLiteral("OK")));
    info->addWidget(txtOK = Box(QStringLiteral("txtOK"), 60, panel));
    info->addWidget(caption(QStringLiteral("NG")));
    info->addWidget(txtNG = Box(QStringLiteral("txtNG"), 60, panel));
    chkSave = new QPushButton(QStringLiteral("non"), panel);
    chkSave->setObjectName(QStringLiteral("chkSave"));
    chkSave->setCheckable(true);
    chkSave->setFocusPolicy(Qt::NoFocus);
    // The checker reads logEnabled only when a check ends NG, so switching it on logs later
    // failures, not earlier ones.
    connect(chkSave, &QPushButton::toggled, this, [this](bool on) {
        chkSave->setText(on ? QStringLiteral("Save") : QStringLiteral("non"));
        m_checker.logEnabled = on;
    });
    info->addWidget(chkSave);
    info->addStretch(1);
    outer->addLayout(info);

    auto* result = new QHBoxLayout;
    result->addWidget(caption(QStringLiteral("Len.")));
    result->addWidget(txtLen = Box(QStringLiteral("txtLen"), 70, panel));
    result->addWidget(caption(QStringLiteral("Char. (add)")));
    result->addWidget(txtCharAdd = Box(QStringLiteral("txtCharAdd"), 50, panel));
    result->addWidget(caption(QStringLiteral("Char. (calc.)")));
    result->addWidget(txtCharCalc = Box(QStringLiteral("txtCharCalc"), 50, panel));
    lblResult = new QLabel(panel);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setMinimumWidth(110);
    result->addWidget(lblResult);
    result->addStretch(1);
    outer->addLayout(result);

    fraLastFailure = new QFrame(panel);
    fraLastFailure->setObjectName(QStringLiteral("fraLastFailure"));
    auto* last = new QHBoxLayout(fraLastFailure);
    last->setContentsMargins(0, 0, 0, 0);
    last->addWidget(new QLabel(QStringLiteral("Len."), fraLastFailure));
    last->addWidget(txtLastLen = Box(QStringLiteral("txtLastLen"), 70, fraLastFailure));
    last->addWidget(new QLabel(QStringLiteral("Char. (add)"), fraLastFailure));
    last->addWidget(txtLastCharAdd = Box(QStringLiteral("txtLastCharAdd"), 50, fraLastFailure));
    last->addWidget(new QLabel(QStringLiteral("Char. (calc.)"), fraLastFailure));
    last->addWidget(txtLastCharCalc = Box(QStringLiteral("txtLastCharCalc"), 50, fraLastFailure));
    last->addStretch(1);
    // Stays hidden until showFields finds lastFailureShown, which is set by the first NG.
    fraLastFailure->hide();
    outer->addWidget(fraLastFailure);

    // Heading row and the 20 dump rows, in the window colour without borders.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    // A fixed-pitch font keeps the two-character hex columns under the heading. The text can be
    // selected so it can be copied.
    auto cell = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(name);
        l->setFont(fixed);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    grid->addWidget(cell(QStringLiteral("lblHeadAddress"), QStringLiteral("ADDRESS")), 0, 0);
    // Sixteen two-character columns with a colon after the eighth, the same layout Row builds for
    // each dump line.
    grid->addWidget(cell(QStringLiteral("lblHeadHex"), QStringLiteral("+0+1+2+3+4+5+6+7:+8+9+A+B+C+D+E+F")), 0, 1);
    grid->addWidget(cell(QStringLiteral("lblHeadAscii"), QStringLiteral("ASCII")), 0, 2);
    // Dump row r goes to grid row r + 1 because grid row 0 holds the headings.
    for (int r = 0; r < HexCheck::kDumpRows; ++r) {
        txtAddress[r] = cell(QStringLiteral("txtAddress%1").arg(r), QString());
        txtHex[r] = cell(QStringLiteral("txtHex%1").arg(r), QString());
        txtAscii[r] = cell(QStringLiteral("txtAscii%1").arg(r), QString());
        grid->addWidget(txtAddress[r], r + 1, 0);
        grid->addWidget(txtHex[r], r + 1, 1);
        grid->addWidget(txtAscii[r], r + 1, 2);
    }
    // The empty fourth column takes all spare width, so the three dump columns stay packed on the
    // left.
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    return panel;
}

void frmHEX::CaptureChunk(const QByteArray& chunk)
{
    // Nothing is kept while the tool is hidden, so the stream holds only what arrived while it was
    // shown since the last clear.
    if (IsCapturing() && !chunk.isEmpty())
        m_state.HexCaptureStream.append(chunk);
}

void frmHEX::RunKey(const QString& key)
{
    // The command bar is unusable while a command runs and is enabled again at the end of every
    // path.
    tlbHex->setEnabled(false);
    // Only the four mode keys change the mode, so "##Renew##" runs the check again in the current
    // mode.
    if (key == QLatin1String("##non##"))
        m_checker.setMode(HexCheck::Mode::None);
    else if (key == QLatin1String("##LRC##"))
        m_checker.setMode(HexCheck::Mode::Lrc);
    else if (key == QLatin1String("##SUM128##"))
        m_checker.setMode(HexCheck::Mode::Sum128);
    else if (key == QLatin1String("##CRC16##"))
        m_checker.setMode(HexCheck::Mode::Crc16);

    if (key == QLatin1String("##non##") || key == QLatin1String("##LRC##") || key == QLatin1String("##SUM128##") ||
        key == QLatin1String("##CRC16##") || key == QLatin1String("##Renew##")) {
        // The command bar's tag mirrors the checker's mode number, "5" to "8".
        tlbHex->setProperty(kKeyProperty, m_checker.modeTag);
        refreshAndCheck();
    } else if (key == QLatin1String("##Clear##")) {
        clearAll();
    } else if (key == QLatin1String("##NAK##")) {
        // Sends the single ASCII NAK control byte 0x15 over the host's link.
        m_host.fncTxChar(QByteArray(1, '\x15'));
    } else if (key == QLatin1String("##Close##")) {
        // Hiding first runs hideEvent, which reports that capturing has stopped before the stream
        // is emptied.
        hide();
        clearAll();
    }
    tlbHex->setEnabled(true);
    // After Close the window is hidden, so the focus is left alone.
    if (isVisible())
        tlbHex->setFocus();
}

void frmHEX::refreshAndCheck()
{
    // There is no early return, so the wait cursor is always restored at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const HexCheck::Mode mode = m_checker.mode();
    cmdNon->setChecked(mode == HexCheck::Mode::None);
    cmdLRC->setChecked(mode == HexCheck::Mode::Lrc);
    cmdSUM128->setChecked(mode == HexCheck::Mode::Sum128);
    cmdCRC16->setChecked(mode == HexCheck::Mode::Crc16);

    // The buffer becomes a copy of everything captured since the last Clear, and the check treats
    // it as one message. Each Refresh therefore checks the whole capture again.
    m_checker.buffer = fncBUpdate(m_state);
    redrawDump();
    // Each call that ends OK or NG adds to the counters, so two Refreshes over the same bytes
    // count twice.
    m_checker.check();
    showFields();
    showCounters();
    QApplication::restoreOverrideCursor();
}

void frmHEX::clearAll()
{
    // The capture stream and the checker's buffer and result fields are emptied. The counters and
    // the last failure do not change, so the counters are not redrawn.
    fncBClear(m_state);
    m_checker.clear();
    showFields();
    redrawDump();
}

void frmHEX::redrawDump()
{
    // Always 20 rows; rows past the data have an address but blank hex and ASCII text.
    const auto rows = m_checker.dump();
    for (int r = 0; r < HexCheck::kDumpRows; ++r) {
        txtAddress[r]->setText(rows[r].address);
        txtHex[r]->setText(rows[r].hex);
        txtAscii[r]->setText(rows[r].ascii);
    }
    // Shows the buffer size at once. showFields later writes the checker's len, which check sets
    // to the same number.
    txtLen->setText(QString::number(m_checker.buffer.size()));
}

void frmHEX::showFields()
{
    txtLen->setText(m_checker.len);
    txtCharAdd->setText(m_checker.charAdd);
    txtCharCalc->setText(m_checker.charCalc);
    lblResult->setText(m_checker.resultText);
    // Starts from the parent's palette each time, so the Normal colour gives back the usual text
    // colour after blue or red.
    QPalette pal = lblResult->parentWidget()->palette();
    if (m_checker.resultColour == HexChecker::Colour::Blue)
        pal.setColor(QPalette::WindowText, Qt::blue);
    else if (m_checker.resultColour == HexChecker::Colour::Red)
        pal.setColor(QPalette::WindowText, Qt::red);
    lblResult->setPalette(pal);
    txtLastLen->setText(m_checker.lastLen);
    txtLastCharAdd->setText(m_checker.lastAdd);
    txtLastCharCalc->setText(m_checker.lastCalc);
    fraLastFailure->setVisible(m_checker.lastFailureShown);
}

void frmHEX::showCounters()
{
    txtTotal->setText(QString::number(m_checker.total));
    txtOK->setText(QString::number(m_checker.ok));
    txtNG->setText(QString::number(m_checker.ng));
}

bool frmHEX::handleFunctionKey(QKeyEvent* e)
{
    // Other keys return false so they go on to Qt's normal handling.
    if (e->key() < Qt::Key_F1 || e->key() > Qt::Key_F12)
        return false;
    m_host.FunctionKey(e->key(), e->modifiers());
    // The host's key handling may activate the main window. A visible tool takes the activation
    // back and puts the focus on its command bar.
    if (isVisible()) {
        activateWindow();
        tlbHex->setFocus();
    }
    return true;
}

bool frmHEX::eventFilter(QObject* watched, QEvent* e)
{
    // Key presses in the window or any child reach this point, so F1–F12 are consumed here
    // wherever the focus is.
    if (e->type() == QEvent::KeyPress && handleFunctionKey(static_cast<QKeyEvent*>(e)))
        return true;
    // A double click on the command bar hides the tool and hands the focus to the main window.
    // Unlike Close, it keeps the captured bytes and the fields.
    if (watched == tlbHex && e->type() == QEvent::MouseButtonDblClick) {
        hide();
        m_host.ActivateMainWindow();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmHEX::keyPressEvent(QKeyEvent* e)
{
    // Catches function keys that reach the window itself; other keys get the base handling.
    if (!handleFunctionKey(e))
        QMainWindow::keyPressEvent(e);
}

void frmHEX::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Emitted after the base handler, when isVisible is true.
    emit capturingChanged(IsCapturing());
}

void frmHEX::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
    // Reports the current IsCapturing value to whatever listens on capturingChanged.
    emit capturingChanged(IsCapturing());
}

void frmHEX::closeEvent(QCloseEvent* e)
{
    // A window manager close (there is no close box) ends like "##Close##".
    clearAll();
    // Accepting lets the close go ahead, after the same clearing that "##Close##" does.
    e->accept();
}
