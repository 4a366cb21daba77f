/*
 * Holds a modal Qt dialog that edits how the program reaches its reader: the interface kind (USB,
 * RS-232C or LAN), the serial port, speed, frame and flow control, the TCP/UDP client addresses
 * and the TCP server ports, limits and timeouts. The constructor builds every widget first and
 * then fills them from AppState settings and LinkControl fields. The kind buttons, socket buttons
 * and tabs show, hide or enable groups, and an event filter range-checks the number boxes as they
 * lose focus. The auto-scan button runs a BaudScan over a serial port from an injected factory and
 * locks the serial controls until it reports. OK writes the widgets back into LinkControl and the
 * settings and opens the link unless a value was refused; Cancel closes the link; both set
 * m_finishing before done() so closeEvent lets the dialog go.
 */
#include "mainwindow/frmproperties.h"

#include "app/appstate.h"
#include "link/comports.h"
#include "link/linkcontrol.h"
#include "mainwindow/ipaddressedit.h"
#include "mainwindow/linkpictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Speeds offered in the editable speed list; other digit-only speeds can still be typed, since the
// list is editable.
const char* const kSpeeds[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// The two tab captions double as the tab widget's tooltip, which tabChanged switches to match the
// current tab.
const QString kClientTab = QStringLiteral("Client(TCP/UDP)");
const QString kServerTab = QStringLiteral("TCP Server");
// The warning shown when OK meets a value no timer or port can take.
const QString kInvalidValue = QStringLiteral("Invalid property value");

// Accepts only digit strings, the empty string included, so a box can be left blank; boxValue then
// counts it as 0. The validator is parented to the widget and goes away with it.
QValidator* digitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The value of a digits-only box; anything else counts 0. Digit strings too long for any number
// count as `huge`, so an absurd entry is corrected like any other large one.
qulonglong boxValue(const QString& text, bool* huge = nullptr)
{
    // Tells an overflowing digit string from other text: "99999999999999999999999" fails
    // toULongLong but matches here, so it is flagged huge, while "" or "abc" is just 0.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok);
    if (huge)
        *huge = !ok && digits.match(t).hasMatch();
    return ok ? v : 0;
}

// A fixed-width line edit that takes digits only; the validator is owned by the box itself.
QLineEdit* numberBox(QWidget* parent, const QString& name, int width)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setValidator(digitsOnly(box));
    box->setFixedWidth(width);
    return box;
}

// A radio button with its object name set, parented to the given group or page.
QRadioButton* radio(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The dialog keeps references to state and link, so both must outlive it.
frmProperties::frmProperties(AppState& state, LinkControl& link, QWidget* parent)
    : QDialog(parent), m_state(state), m_link(link)
{
    setObjectName(QStringLiteral("frmProperties"));
    // Title bar without a close button: the dialog ends through OK or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // build must run before load, because load writes into the widgets build creates.
    build();
    load();
}

frmProperties::~frmProperties()
{
    // The scan ends before the widgets it reports to go away.
    m_scan.reset();
}

void frmProperties::build()
{
    auto* main = new QVBoxLayout(this);

    // Kind buttons.
    fraKind = new QGroupBox(this);
    fraKind->setObjectName(QStringLiteral("fraKind"));
    auto* kindRow = new QHBoxLayout(fraKind);
    // The kind buttons sit at indices 0, 1 and 3, the same numbers kindClicked and
    // selectedKindButton use; index 2 is not filled and nothing here reads it.
    optPort[0] = radio(fraKind, QStringLiteral("&USB"), QStringLiteral("optPort0"));
    optPort[1] = radio(fraKind, QStringLiteral("&RS-232C"), QStringLiteral("optPort1"));
    optPort[3] = radio(fraKind, QStringLiteral("&LAN"), QStringLiteral("optPort3"));
    for (int k : {0, 1, 3}) {
        kindRow->addWidget(optPort[k]);
        connect(optPort[k], &QRadioButton::clicked, this, [this, k] { kindClicked(k); });
    }
    main->addWidget(fraKind);

    // Serial page: port, speed, frame and flow.
    auto* serial = new QHBoxLayout;
    fraPort = new QGroupBox(QStringLiteral("Port"), this);
    fraPort->setObjectName(QStringLiteral("fraPort"));
    auto* portCol = new QHBoxLayout(fraPort);
    cboPort = new QComboBox(fraPort);
    cboPort->setObjectName(QStringLiteral("cboPort"));
    // With AUTO at index 0, list index n is "Comn", so a stored port number is also a list index;
    // load and kindClicked rely on this when they clamp, and selectedPortNumber reads the number
    // back from the text.
    cboPort->addItem(QStringLiteral("AUTO (USB only)"));
    // Our serial layer reaches every port number, so the list always runs to the top.
    for (int n = 1; n <= ComPorts::kMaxPortNumber; ++n)
        cboPort->addItem(QStringLiteral("Com") + QString::number(n));
    // The filter watches the port list for a focus loss while AUTO is chosen under RS-232C.
    cboPort->installEventFilter(this);
    portCol->addWidget(cboPort);
    picComm = new QToolButton(fraPort);
    picComm->setObjectName(QStringLiteral("picComm"));
    picComm->setToolTip(QStringLiteral("Auto Scan (Baud, Frame)"));
    picComm->setAutoRaise(true);
    picComm->setIconSize(QSize(24, 24));
    // The tag records the scan state: "NG" before a scan or after a failed or stopped one, empty
    // while scanning, "OK" after a find.
    picComm->setProperty("tag", QStringLiteral("NG"));
    connect(picComm, &QToolButton::clicked, this, &frmProperties::autoScanClicked);
    portCol->addWidget(picComm);
    serial->addWidget(fraPort);

    fraBaud = new QGroupBox(QStringLiteral("Baud"), this);
    fraBaud->setObjectName(QStringLiteral("fraBaud"));
    auto* baudCol = new QVBoxLayout(fraBaud);
    cboSpeed = new QComboBox(fraBaud);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    cboSpeed->setEditable(true);
    // Typed speeds are not added to the list; the text is read back through currentText by
    // BuildSettings.
    cboSpeed->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : kSpeeds)
        cboSpeed->addItem(QString::fromLatin1(s));
    cboSpeed->setValidator(digitsOnly(cboSpeed));
    baudCol->addWidget(cboSpeed);
    serial->addWidget(fraBaud);

    fraFrame = new QGroupBox(QStringLiteral("Frame"), this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    auto* frameGrid = new QGridLayout(fraFrame);
    cboDataBits = new QComboBox(fraFrame);
    cboDataBits->setObjectName(QStringLiteral("cboDataBits"));
    cboDataBits->addItems({QStringLiteral("7"), QStringLiteral("8")});
    cboParity = new QComboBox(fraFrame);
    cboParity->setObjectName(QStringLiteral("cboParity"));
    cboParity->addItems({QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("None")});
    cboStopBits = new QComboBox(fraFrame);
    cboStopBits->setObjectName(QStringLiteral("cboStopBits"));
    cboStopBits->addItems({QStringLiteral("1"), QStringLiteral("2")});
    const char* const frameCaptions[] = {"Data", "Parity", "Stop"};
    for (int i = 0; i < 3; ++i) {
        // The labels are kept so lockedWhileScanning can disable them with the lists.
        m_frameLabels[i] = new QLabel(QString::fromLatin1(frameCaptions[i]), fraFrame);
        frameGrid->addWidget(m_frameLabels[i], 0, i);
    }
    frameGrid->addWidget(cboDataBits, 1, 0);
    frameGrid->addWidget(cboParity, 1, 1);
    frameGrid->addWidget(cboStopBits, 1, 2);
    serial->addWidget(fraFrame);

    fraFlow = new QGroupBox(QStringLiteral("Flow Control"), this);
    fraFlow->setObjectName(QStringLiteral("fraFlow"));
    auto* flowCol = new QVBoxLayout(fraFlow);
    const char* const flows[] = {"Non", "Xon/Xoff", "RTS", "Xon/RTS"};
    for (int i = 0; i < 4; ++i) {
        optFlow[i] = radio(fraFlow, QString::fromLatin1(flows[i]), QStringLiteral("optFlow%1").arg(i));
        flowCol->addWidget(optFlow[i]);
        // The flow choice lives in m_flow, set by clicks here and by load; OK writes m_flow, not
        // the button states.
        connect(optFlow[i], &QRadioButton::clicked, this, [this, i] { m_flow = i; });
    }
    serial->addWidget(fraFlow);
    main->addLayout(serial);

    // Network tabs.
    tabNet = new QTabWidget(this);
    tabNet->setObjectName(QStringLiteral("tabNet"));
    auto* client = new QWidget(tabNet);
    auto* cg = new QGridLayout(client);
    optSock[0] = radio(client, QStringLiteral("&TCP"), QStringLiteral("optSock0"));
    optSock[1] = radio(client, QStringLiteral("&UDP"), QStringLiteral("optSock1"));
    cg->addWidget(new QLabel(QStringLiteral("Remote IP"), client), 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Port"), client), 0, 2);
    for (int i = 0; i < 2; ++i) {
        // The holder wraps the address entry, so sockClicked disabling the holder disables the
        // entry inside it too.
        picRemoteIP[i] = new QWidget(client);
        picRemoteIP[i]->setObjectName(QStringLiteral("picRemoteIP%1").arg(i));
        auto* holder = new QHBoxLayout(picRemoteIP[i]);
        holder->setContentsMargins(0, 0, 0, 0);
        m_remoteIp[i] = new IpAddressEdit(picRemoteIP[i]);
        m_remoteIp[i]->setObjectName(QStringLiteral("ipRemoteIP%1").arg(i));
        // Typing in the entry drops any kept host name, so hostFromEntry returns what the entry
        // now shows.
        connect(m_remoteIp[i], &IpAddressEdit::textEdited, this, [this, i] { m_keptHost[i].clear(); });
        holder->addWidget(m_remoteIp[i]);
        // Focus given to the holder goes on to its entry (Qt skips disabled holders anyway).
        picRemoteIP[i]->setFocusProxy(m_remoteIp[i]);
        txtRemotePort[i] = numberBox(client, QStringLiteral("txtRemotePort%1").arg(i), 70);
        // Through the filter, a remote port box selects all on focus, is capped on focus loss, and
        // turns Enter into a move to OK.
        txtRemotePort[i]->installEventFilter(this);
        cg->addWidget(optSock[i], i + 1, 0);
        cg->addWidget(picRemoteIP[i], i + 1, 1);
        cg->addWidget(txtRemotePort[i], i + 1, 2);
        connect(optSock[i], &QRadioButton::clicked, this, [this, i] { sockClicked(i); });
    }
    cmdSearch = new QPushButton(QStringLiteral("Search"), client);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Without this, Enter in the client page could press Search as the auto-default button.
    cmdSearch->setAutoDefault(false);
    connect(cmdSearch, &QPushButton::clicked, this, &frmProperties::searchClicked);
    cg->addWidget(cmdSearch, 1, 3);
    chkLSize = new QCheckBox(QStringLiteral("USB compat."), client);
    chkLSize->setObjectName(QStringLiteral("chkLSize"));
    // The box stays hidden but still carries a value: load sets it from ImageBlockSize and OK
    // turns it into 128 or 1280 for TCP.
    chkLSize->hide();
    cg->addWidget(chkLSize, 3, 1);
    tabNet->addTab(client, kClientTab);

    auto* server = new QWidget(tabNet);
    auto* sg = new QGridLayout(server);
    sg->addWidget(new QLabel(QStringLiteral("Barcode"), server), 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Image"), server), 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("Port"), server), 1, 0);
    sg->addWidget(new QLabel(QStringLiteral("Max"), server), 2, 0);
    for (int i = 0; i < 2; ++i) {
        txtLocalPort[i] = numberBox(server, QStringLiteral("txtLocalPort%1").arg(i), 70);
        txtLocalMax[i] = numberBox(server, QStringLiteral("txtLocalMax%1").arg(i), 70);
        // These defaults are overwritten by load from the link's current values.
        txtLocalMax[i]->setText(QStringLiteral("64"));
        chkTimeout[i] = new QCheckBox(QStringLiteral("Time Out"), server);
        chkTimeout[i]->setObjectName(QStringLiteral("chkTimeout%1").arg(i));
        txtTimeout[i] = numberBox(server, QStringLiteral("txtTimeout%1").arg(i), 70);
        txtTimeout[i]->setText(i == 0 ? QStringLiteral("4000") : QStringLiteral("8000"));
        for (QLineEdit* box : {txtLocalPort[i], txtLocalMax[i], txtTimeout[i]})
            box->installEventFilter(this);
        auto* to = new QHBoxLayout;
        to->addWidget(chkTimeout[i]);
        to->addWidget(txtTimeout[i]);
        to->addWidget(new QLabel(QStringLiteral("ms"), server));
        sg->addWidget(txtLocalPort[i], 1, i + 1);
        sg->addWidget(txtLocalMax[i], 2, i + 1);
        sg->addLayout(to, 3, i + 1);
    }
    chServ[0] = new QCheckBox(QStringLiteral("Date, Time"), server);
    chServ[1] = new QCheckBox(QStringLiteral("Remote IP"), server);
    for (int i = 0; i < 2; ++i) {
        chServ[i]->setObjectName(QStringLiteral("chServ%1").arg(i));
        sg->addWidget(chServ[i], 4, i + 1);
    }
    tabNet->addTab(server, kServerTab);
    tabNet->setToolTip(kClientTab);
    // The network tabs stay hidden until kindClicked selects LAN.
    tabNet->hide();
    // kindClicked's setCurrentIndex also emits currentChanged, so the tooltip, ACK box and focus
    // follow a tab change made in code too.
    connect(tabNet, &QTabWidget::currentChanged, this, &frmProperties::tabChanged);
    main->addWidget(tabNet);

    // ACK, save-on-connect and the buttons.
    auto* bottom = new QHBoxLayout;
    chkACK = new QCheckBox(QStringLiteral("&A"), this);
    chkACK->setObjectName(QStringLiteral("chkACK"));
    chkACK->setToolTip(QStringLiteral("ACK Protocol"));
    chkCmd = new QCheckBox(QStringLiteral("C"), this);
    chkCmd->setObjectName(QStringLiteral("chkCmd"));
    chkCmd->setToolTip(QStringLiteral("Save Command Files"));
    // The box cannot be changed here, but load still sets it and OK still saves its state.
    chkCmd->setEnabled(false);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter and Esc are routed by keyPressEvent, not by the dialog's default-button logic.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmProperties::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProperties::cancelClicked);
    bottom->addWidget(chkACK);
    bottom->addWidget(chkCmd);
    bottom->addStretch(1);
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    main->addLayout(bottom);
    // A fixed-size constraint makes the dialog shrink and grow as kindClicked shows and hides the
    // serial groups and the tabs.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // setChecked emits no clicked signal, so sockClicked is called directly to set the client
    // rows' enabled state.
    optSock[0]->setChecked(true);
    sockClicked(0);
}

// Fills the widgets from LinkControl and the settings. InterfaceKind maps to a kind button: 1 to
// USB, 3 to LAN with TCP, 4 to LAN with UDP, 5 to LAN (kindClicked then opens the server tab),
// anything else to RS-232C. The serial frame is shown before the port is chosen, and kindClicked
// runs last so visibility and defaults match the chosen kind.
void frmProperties::load()
{
    const ProgramSettings& s = m_state.settings;
    txtLocalMax[0]->setText(QString::number(m_link.barcodeMaxConnections));
    txtLocalMax[1]->setText(QString::number(m_link.imageMaxConnections));
    // Picture 3 (opening) when the stored kind is 0, otherwise 1 (down); see setAutoScanPicture
    // for the codes.
    setAutoScanPicture(s.InterfaceKind == 0 ? 3 : 1);

    loadHost(0, m_link.tcpRemoteHost);
    txtRemotePort[0]->setText(QString::number(m_link.tcpRemotePort));
    loadHost(1, m_link.udpRemoteHost);
    txtRemotePort[1]->setText(QString::number(m_link.udpRemotePort));

    txtLocalPort[0]->setText(QString::number(m_link.barcodePort));
    txtTimeout[0]->setText(QString::number(m_link.barcodeTimeoutMs));
    chkTimeout[0]->setChecked(m_link.barcodeTimeoutOn);
    txtLocalPort[1]->setText(QString::number(m_link.imagePort));
    txtTimeout[1]->setText(QString::number(m_link.imageTimeoutMs));
    chkTimeout[1]->setChecked(m_link.imageTimeoutOn);

    chkLSize->setChecked(s.ImageBlockSize == 128);
    // Bit 0 is the date-and-time box and bit 1 the remote-IP box; OK rebuilds the same bits, e.g.
    // both checked gives 3.
    chServ[0]->setChecked((s.ServerInfoFlags & 1) != 0);
    chServ[1]->setChecked((s.ServerInfoFlags & 2) != 0);

    ShowSettings(s.SerialSettings);
    // A stored number outside the list is pulled to its ends: -1 shows AUTO, a number past the
    // last port shows the last one.
    cboPort->setCurrentIndex(std::clamp(s.ComPortNumber, 0, static_cast<int>(cboPort->count()) - 1));

    // An open RS-232C port's own handshaking wins over the saved value. A value outside 0 to 3
    // checks no flow button, yet m_flow keeps it and OK writes it back.
    m_flow = m_link.comRS232C() ? m_link.comRS232C()->handshaking() : s.FlowControl;
    if (m_flow >= 0 && m_flow <= 3)
        optFlow[m_flow]->setChecked(true);
    chkCmd->setChecked(s.SaveConfigOnConnect != 0);

    int kind = 1;
    switch (s.InterfaceKind) {
    case 1: kind = 0; break;
    case 3:
        kind = 3;
        optSock[0]->setChecked(true);
        sockClicked(0);
        break;
    case 4:
        kind = 3;
        optSock[1]->setChecked(true);
        sockClicked(1);
        break;
    case 5: kind = 3; break;
    default: kind = 1; break;
    }
    // setChecked emits no clicked signal, so kindClicked is called by hand to apply that kind's
    // groups and defaults.
    optPort[kind]->setChecked(true);
    kindClicked(kind);
    chkACK->setChecked(s.AckEnabled);
    updateCaption();
}

// The kept host is cleared first; otherwise a name kept from earlier would survive a new dotted
// address, because loadHost only ever sets it.
void frmProperties::setRemote(int i, const QString& host, const QString& port)
{
    m_keptHost[size_t(i)].clear();
    loadHost(i, host);
    txtRemotePort[size_t(i)]->setText(port);
}

void frmProperties::setRemoteHost(int i, const QString& host)
{
    m_keptHost[size_t(i)].clear();
    loadHost(i, host);
}

// Index 0 is the TCP row and 1 the UDP row, as for the other remote accessors.
void frmProperties::setRemotePort(int i, const QString& port) { txtRemotePort[size_t(i)]->setText(port); }

QString frmProperties::remotePort(int i) const { return txtRemotePort[size_t(i)]->text(); }

// An entry that stays blank after setText did not take the host, as with a name; the trimmed text
// is kept so OK can write it back unchanged.
void frmProperties::loadHost(int i, const QString& host)
{
    m_remoteIp[i]->setText(host);
    if (m_remoteIp[i]->isBlank() && !host.trimmed().isEmpty())
        m_keptHost[i] = host.trimmed();
}

QString frmProperties::hostFromEntry(int i) const
{
    // A host name from the settings ("reader.local") has no dotted form to show; OK without
    // touching the entry must not turn it into 0.0.0.0.
    if (!m_keptHost[i].isEmpty() && m_remoteIp[i]->isBlank())
        return m_keptHost[i];
    return m_remoteIp[i]->text();
}

// Reads a "speed,parity,data,stop" string by fixed positions after the first comma. For
// "9600,E,7,1" the comma is at 4: speed "9600", parity "E" at 5, data "7" at 7, stop "1" from 9
// on. A stop field other than exactly "1" shows 2.
void frmProperties::ShowSettings(const QString& settings)
{
    const int comma = static_cast<int>(settings.indexOf(u','));
    if (comma < 0) {
        // No frame at all: only a speed to show.
        cboSpeed->setCurrentText(settings);
        return;
    }
    cboSpeed->setCurrentText(settings.left(comma));
    const QString parity = settings.mid(comma + 1, 1).toUpper();
    if (parity == QLatin1String("E"))
        cboParity->setCurrentIndex(cboParity->findText(QStringLiteral("Even")));
    else if (parity == QLatin1String("O"))
        cboParity->setCurrentIndex(cboParity->findText(QStringLiteral("Odd")));
    else if (parity == QLatin1String("N"))
        cboParity->setCurrentIndex(cboParity->findText(QStringLiteral("None")));
    // Data bits the list does not offer leave the choice alone, like an unknown parity.
    const int data = cboDataBits->findText(settings.mid(comma + 3, 1));
    if (data >= 0)
        cboDataBits->setCurrentIndex(data);
    cboStopBits->setCurrentIndex(cboStopBits->findText(
        settings.mid(comma + 5) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2")));
}

// The reverse of ShowSettings, using the parity name's first letter: 9600, Even, 8, 1 gives
// "9600,E,8,1", which ShowSettings reads back at the same positions.
QString frmProperties::BuildSettings() const
{
    return cboSpeed->currentText().trimmed() + u',' + cboParity->currentText().left(1) + u',' +
           cboDataBits->currentText().trimmed() + u',' + cboStopBits->currentText().trimmed();
}

// AUTO (index 0) gives 0; otherwise the number after "Com", e.g. "Com12" gives 12.
int frmProperties::selectedPortNumber() const
{
    if (cboPort->currentIndex() <= 0)
        return 0;
    return cboPort->currentText().mid(3).toInt();
}

// RS-232C is also the answer when no kind button is checked.
int frmProperties::selectedKindButton() const
{
    if (optPort[0]->isChecked())
        return 0;
    if (optPort[3]->isChecked())
        return 3;
    return 1;
}

// Picture codes: 2 shows the link up, 3 opening, any other value down; the code is kept in
// m_scanPicture.
void frmProperties::setAutoScanPicture(int picture)
{
    m_scanPicture = picture;
    const auto which = picture == 2   ? LinkPictures::Link::Up
                       : picture == 3 ? LinkPictures::Link::Opening
                                      : LinkPictures::Link::Down;
    picComm->setIcon(QIcon(LinkPictures::link(which)));
}

// The factory and reply wait are used only by autoScanClicked; without a factory the scan button
// just reports that it is not available.
void frmProperties::setScanPorts(SerialPortFactory ports, BaudScan::WaitForSpeed replyWait)
{
    m_scanPorts = std::move(ports);
    m_scanWaits = std::move(replyWait);
}

// The scan button itself is left out, so a second click can still stop a running scan.
QList<QWidget*> frmProperties::lockedWhileScanning() const
{
    QList<QWidget*> out = {optPort[0], optPort[1],  optPort[3], cmdOK,       cmdCancel, cboPort,
                           cboSpeed,   cboDataBits, cboParity,  cboStopBits, chkACK};
    for (QRadioButton* b : optFlow)
        out << b;
    for (QLabel* l : m_frameLabels)
        out << l;
    return out;
}

// Starts or stops a baud scan. The current frame is saved in m_beforeScan so a failed or stopped
// scan can restore it. The serial port comes from the factory on the first scan only and is reused
// afterwards.
void frmProperties::autoScanClicked()
{
    if (!m_scanPorts) {
        tellNotAvailable(picComm, QStringLiteral("Auto scan"));
        return;
    }
    if (scanning()) {
        // A second click stops the scan; it reports and restores the lists at once.
        picComm->setProperty("tag", QStringLiteral("NG"));
        m_scan->stop();
        return;
    }
    setAutoScanPicture(3);
    picComm->setProperty("tag", QString());
    for (QWidget* w : lockedWhileScanning())
        w->setEnabled(false);
    m_beforeScan = BuildSettings();

    // The previous scan object is destroyed before a new one takes the same port.
    m_scan.reset();
    if (!m_scanPort)
        m_scanPort = m_scanPorts();
    // The probe sent at each speed is the header text, "?ver" and the terminator text.
    m_scan = std::make_unique<BaudScan>(*m_scanPort, m_state.HeaderText + "?ver" + m_state.TerminatorText);
    m_scan->setReplyWait(m_scanWaits);
    // Each probed setting is shown in the lists while they are locked, so the user sees what is
    // being tried.
    connect(m_scan.get(), &BaudScan::probing, this, [this](int, const QString& settings) { ShowSettings(settings); });
    connect(m_scan.get(), &BaudScan::finished, this, &frmProperties::scanFinished);
    m_scan->start(selectedPortNumber());
}

// A find shows the found frame, the up picture and focus on OK; any other outcome restores the
// frame from before the scan and focuses the port list. Either way the kind moves to RS-232C.
void frmProperties::scanFinished(BaudScan::Outcome outcome, const QString& settings)
{
    const bool found = outcome == BaudScan::Outcome::Found;
    setAutoScanPicture(found ? 2 : 1);
    picComm->setProperty("tag", found ? QStringLiteral("OK") : QStringLiteral("NG"));
    ShowSettings(found ? settings : m_beforeScan);
    for (QWidget* w : lockedWhileScanning())
        w->setEnabled(true);
    if (!optPort[1]->isChecked()) {
        optPort[1]->setChecked(true);
        // setChecked emits no clicked signal, so kindClicked applies the RS-232C groups itself.
        kindClicked(1);
    }
    if (found)
        cmdOK->setFocus();
    else
        cboPort->setFocus();
}

// The mnemonic ampersand is dropped, so "&LAN" gives "LAN Property".
void frmProperties::updateCaption()
{
    const int kind = selectedKindButton();
    setWindowTitle(optPort[kind]->text().remove(u'&') + QStringLiteral(" Property"));
}

void frmProperties::kindClicked(int kind)
{
    // The kind in force when the dialog opened decides the defaults: USB keeps a fixed port
    // only if it was USB already, LAN opens on the server tab only if the server was running.
    const int current = m_state.settings.InterfaceKind;
    if (kind == 0 || kind == 1) {
        for (QGroupBox* f : {fraPort, fraBaud, fraFrame, fraFlow})
            f->show();
        tabNet->hide();
        // Serial kinds start with ACK off; LAN turns it on only for the server tab.
        chkACK->setChecked(false);
        if (kind == 0) {
            if (current != 1)
                cboPort->setCurrentIndex(0);
            fraFrame->setEnabled(false);
            fraBaud->setEnabled(false);
            // USB works at a fixed 9600 with the speed and frame lists disabled.
            cboSpeed->setCurrentText(QStringLiteral("9600"));
        } else {
            // RS-232C cannot use AUTO: it takes the stored port, or Com1 if the stored number is
            // 0; e.g. stored 5 gives Com5.
            if (cboPort->currentIndex() == 0) {
                const int n = std::clamp(m_state.settings.ComPortNumber, 0, static_cast<int>(cboPort->count()) - 1);
                cboPort->setCurrentIndex(n == 0 ? 1 : n);
            }
            fraFrame->setEnabled(true);
            fraBaud->setEnabled(true);
        }
    } else {
        tabNet->show();
        const int tab = current == 5 ? 1 : 0;
        if (tabNet->currentIndex() != tab)
            tabNet->setCurrentIndex(tab);
        // Set here as well, because setCurrentIndex to the tab already shown emits no
        // currentChanged and tabChanged would not run.
        chkACK->setChecked(tabNet->currentIndex() == 1);
        for (QGroupBox* f : {fraPort, fraBaud, fraFrame, fraFlow})
            f->hide();
    }
    // Auto scan is offered only for RS-232C.
    picComm->setVisible(kind == 1);
    updateCaption();
}

// Keeps the tooltip and ACK box in step with the tab: the server tab turns ACK on, the client tab
// off.
void frmProperties::tabChanged(int index)
{
    tabNet->setToolTip(index == 1 ? kServerTab : kClientTab);
    chkACK->setChecked(index == 1);
    cmdOK->setFocus();
}

// TCP enables row 0 with its USB compat. box and Search; UDP enables only row 1.
void frmProperties::sockClicked(int index)
{
    const bool tcp = index == 0;
    picRemoteIP[0]->setEnabled(tcp);
    txtRemotePort[0]->setEnabled(tcp);
    chkLSize->setEnabled(tcp);
    cmdSearch->setEnabled(tcp);
    picRemoteIP[1]->setEnabled(!tcp);
    txtRemotePort[1]->setEnabled(!tcp);
}

void frmProperties::tellNotAvailable(QWidget* control, const QString& what)
{
    // Said at the control itself: a box would stack a second modal window on this one.
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())),
                       what + QStringLiteral(" is not available in this version"), control);
}

// The search callback is optional. click() emits clicked, so choosing TCP here also runs
// sockClicked. The buttons are disabled for the call and enabled again as soon as the callback
// returns; the callback gets at most 16 characters of the TCP entry.
void frmProperties::searchClicked()
{
    if (!showIpSearch) {
        tellNotAvailable(cmdSearch, QStringLiteral("IP search"));
        return;
    }
    optSock[0]->click();
    for (QPushButton* b : {cmdOK, cmdCancel, cmdSearch})
        b->setEnabled(false);
    showIpSearch(m_remoteIp[0]->text().left(16));
    for (QPushButton* b : {cmdOK, cmdCancel, cmdSearch})
        b->setEnabled(true);
    cmdOK->setFocus();
}

// Caps a remote port at 65535, e.g. "70000" or a huge string becomes "65535"; blank or 0 is left
// as it is.
void frmProperties::checkRemotePort(QLineEdit* box)
{
    bool huge = false;
    const qulonglong v = boxValue(box->text(), &huge);
    if (huge || v > 65535)
        box->setText(QStringLiteral("65535"));
}

// Like checkRemotePort, but a blank box also becomes "0"; text with a value, such as "007", is
// left alone.
void frmProperties::checkLocalPort(QLineEdit* box)
{
    bool huge = false;
    const qulonglong v = boxValue(box->text(), &huge);
    if (huge || v > 65535)
        box->setText(QStringLiteral("65535"));
    else if (v == 0 && box->text() != QLatin1String("0"))
        box->setText(QStringLiteral("0"));
}

// Keeps a connection limit in 1 to 64: "100" becomes "64", "0" or blank becomes "1".
void frmProperties::checkLimit(QLineEdit* box)
{
    bool huge = false;
    const qulonglong v = boxValue(box->text(), &huge);
    const QString fixed = huge || v > 64 ? QStringLiteral("64") : v < 1 ? QStringLiteral("1") : QString();
    if (!fixed.isEmpty())
        box->setText(fixed);
}

void frmProperties::checkAllFields()
{
    // The checks normally run as a box loses the focus; OK pressed without a focus change
    // (a shortcut, a program) must not apply an unchecked value.
    for (int i = 0; i < 2; ++i) {
        // The timeout boxes are not corrected here; okClicked refuses an oversized timeout
        // instead.
        checkRemotePort(txtRemotePort[i]);
        checkLocalPort(txtLocalPort[i]);
        checkLimit(txtLocalMax[i]);
    }
}

// Watches the port list and the number boxes. Enter in a box only moves the focus to OK, which in
// turn runs that box's focus-out check; it does not press OK. Every event is passed on to QDialog
// afterwards.
bool frmProperties::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cboPort) {
        // Leaving the list on AUTO means USB, the only kind that can find its port itself.
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
            optPort[1]->isChecked() && cboPort->currentIndex() == 0)
            optPort[0]->click();
        return QDialog::eventFilter(watched, e);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, e);
    const bool remote = box == txtRemotePort[0] || box == txtRemotePort[1];
    const bool local = box == txtLocalPort[0] || box == txtLocalPort[1];
    const bool limit = box == txtLocalMax[0] || box == txtLocalMax[1];
    switch (e->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdOK->setFocus(Qt::TabFocusReason);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (remote)
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut:
        if (remote)
            checkRemotePort(box);
        else if (local)
            checkLocalPort(box);
        else if (limit)
            checkLimit(box);
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, e);
}

// Enter clicks OK and Esc clicks Cancel, unless Shift is held or the button is disabled; the key
// is consumed either way.
void frmProperties::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!shift && cmdOK->isEnabled())
            cmdOK->click();
        return;
    case Qt::Key_Escape:
        if (!shift && cmdCancel->isEnabled())
            cmdCancel->click();
        return;
    default: QDialog::keyPressEvent(e);
    }
}

void frmProperties::hideEvent(QHideEvent* e)
{
    // However the dialog goes, a scan does not outlive it on screen: the port closes with it.
    if (m_scan)
        m_scan->stop();
    QDialog::hideEvent(e);
}

// Stopping here also covers an accept or reject that does not come through hideEvent first.
void frmProperties::done(int result)
{
    if (m_scan)
        m_scan->stop();
    QDialog::done(result);
}

// m_finishing is set only by okClicked and cancelClicked, just before their done() call.
void frmProperties::closeEvent(QCloseEvent* e)
{
    if (m_scan)
        m_scan->stop();
    // No Close command: a window-manager close (Alt+F4) is refused like the missing button.
    if (m_finishing)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

// Applies the dialog. The number boxes are corrected first, then LAN fields are written only for
// the LAN kind, while port number, frame, flow and ACK are written for every kind. A refused value
// is reported and the link is not opened, but the dialog still closes as accepted.
void frmProperties::okClicked()
{
    checkAllFields();
    ProgramSettings& s = m_state.settings;
    s.SaveConfigOnConnect = chkCmd->isChecked() ? 1 : 0;
    setEnabled(false);

    // Every step runs; the first refusal is reported and keeps the link closed.
    QString error;
    const auto refuse = [&error](const QString& text) {
        if (error.isEmpty())
            error = text;
    };
    // Out-of-range ports are capped, not refused: "70000" gives 65535, blank gives 0.
    const auto port = [](QLineEdit* box) {
        return static_cast<quint16>(std::min<qulonglong>(boxValue(box->text()), 65535));
    };
    // "" gives 1 and "100" gives 64.
    const auto limit = [](QLineEdit* box) {
        return static_cast<int>(std::clamp<qulonglong>(boxValue(box->text()), 1, 64));
    };

    if (optPort[3]->isChecked()) {
        m_link.barcodeMaxConnections = limit(txtLocalMax[0]);
        m_link.imageMaxConnections = limit(txtLocalMax[1]);

        // hostFromEntry returns a kept host name when the entry could not show it.
        m_link.tcpRemoteHost = hostFromEntry(0);
        m_link.tcpRemotePort = port(txtRemotePort[0]);
        m_link.udpRemoteHost = hostFromEntry(1);
        m_link.udpRemotePort = port(txtRemotePort[1]);
        s.TcpRemoteAddress = m_link.tcpRemoteHost;
        s.TcpRemotePort = m_link.tcpRemotePort;
        s.UdpRemoteAddress = m_link.udpRemoteHost;

        m_link.barcodePort = port(txtLocalPort[0]);
        m_link.imagePort = port(txtLocalPort[1]);
        s.BarcodeServerPort = m_link.barcodePort;
        s.ImageServerPort = m_link.imagePort;
        int* const timeouts[] = {&m_link.barcodeTimeoutMs, &m_link.imageTimeoutMs};
        bool* const switches[] = {&m_link.barcodeTimeoutOn, &m_link.imageTimeoutOn};
        for (int i = 0; i < 2; ++i) {
            // A timer interval is a 16-bit count of milliseconds; larger values are refused.
            bool huge = false;
            // "4000" is stored; "70000" is refused and the link keeps its previous timeout; the
            // on/off switch is stored either way.
            const qulonglong ms = boxValue(txtTimeout[i]->text(), &huge);
            if (huge || ms > 65535)
                refuse(kInvalidValue);
            else
                *timeouts[i] = static_cast<int>(ms);
            *switches[i] = chkTimeout[i]->isChecked();
        }

        s.ServerInfoFlags = (chServ[0]->isChecked() ? 1 : 0) + (chServ[1]->isChecked() ? 2 : 0);

        // The server tab wins over the socket choice: server 5, UDP 4, TCP 3; only TCP also stores
        // the block size, 128 for USB compat. and 1280 otherwise.
        if (tabNet->currentIndex() == 1) {
            s.InterfaceKind = 5;
        } else if (optSock[1]->isChecked()) {
            s.InterfaceKind = 4;
        } else {
            s.InterfaceKind = 3;
            s.ImageBlockSize = chkLSize->isChecked() ? 128 : 1280;
        }
    } else {
        // USB stores 1 and RS-232C 0, the values load maps back to those buttons.
        s.InterfaceKind = optPort[0]->isChecked() ? 1 : 0;
    }

    // The serial choices are stored even when LAN is chosen, so they are still there when the user
    // returns to a serial kind.
    s.ComPortNumber = selectedPortNumber();
    s.SerialSettings = BuildSettings();
    s.FlowControl = m_flow;

    s.AckEnabled = chkACK->isChecked();
    // The callback is optional; without it only the setting changes.
    if (setMainAck)
        setMainAck(s.AckEnabled);
    // The flow choice is applied to whichever serial ports exist right now.
    for (SerialPort* p : {m_link.comUSB(), m_link.comRS232C()}) {
        if (p)
            p->setHandshaking(m_flow);
    }

    if (!error.isEmpty()) {
        // A warning callback, when one is set, takes the place of the message box.
        if (showWarning)
            showWarning(error);
        else
            QMessageBox::warning(parentWidget(), m_link.executableTitle(), error);
    } else {
        m_link.fncComm_Open();
    }
    m_finishing = true;
    done(QDialog::Accepted);
}

// Nothing from the dialog is written to the settings or the link; the link is only closed.
void frmProperties::cancelClicked()
{
    setEnabled(false);
    // Closing the current kind again puts its Setup check mark (and only its) back.
    m_link.fncComm_Close();
    m_finishing = true;
    done(QDialog::Rejected);
}
