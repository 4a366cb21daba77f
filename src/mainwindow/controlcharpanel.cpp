/*
 * Builds the row of controls for sending a single control character and for the transmit options.
 * Choosing a name in the combo box writes its byte into the hex box. The Send button sends the hex
 * box's byte, while NAK, ACK and CAN send fixed bytes, and every send leaves through byteToSend.
 * Callers read and set the check boxes through the getters and setters. ACK and RxErr Stop also
 * report each toggle as a signal, and Trim only emits trimRequested.
 */
#include "mainwindow/controlcharpanel.h"

#include "link/framing.h"
#include "mainwindow/hexboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Pads the control-character box to two digits when it loses the focus.
class PadOnLeave : public QObject {
public:
    // The filter is made a child of the box, so it is deleted with the box.
    explicit PadOnLeave(QLineEdit* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            m_box->setText((QStringLiteral("00") + m_box->text()).right(2));
        // The event is never consumed, so the box still loses the focus normally.
        return false;
    }

private:
    QLineEdit* m_box;
};

} // namespace

ControlCharPanel::ControlCharPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picChar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    cboChar = new QComboBox(this);
    cboChar->setObjectName(QStringLiteral("cboChar"));
    for (const char* name : Framing::kControlNames)
        cboChar->addItem(QString::fromLatin1(name));
    // The combo index is the byte value, so index 3 matches the box's starting text "03".
    cboChar->setCurrentIndex(3);
    txtChar = MakeHexBox(this, QStringLiteral("txtChar"));
    txtChar->setText(QStringLiteral("03"));
    new PadOnLeave(txtChar);
    connect(cboChar, &QComboBox::activated, this,
            [this](int i) { txtChar->setText(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper()); });
    row->addWidget(cboChar);
    row->addWidget(txtChar);

    const struct {
        const char* caption;
        const char* name;
        int byte;
    } buttons[] = {
        {"Send", "cmdChar", -1},
        {"NAK", "cmdNAK", 0x15},
        {"ACK", "cmdACK", 0x06},
        {"CAN", "cmdCAN", 0x18},
    };
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(QString::fromLatin1(b.caption), this);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setAutoDefault(false);
        btn->setMaximumWidth(56);
        const int byte = b.byte;
        connect(btn, &QPushButton::clicked, this, [this, byte] {
            // -1 marks the Send button, which reads the hex box; every other button sends its
            // fixed byte.
            if (byte >= 0) {
                emit byteToSend(static_cast<char>(byte));
                return;
            }
            bool ok = false;
            const uint v = Framing::NormaliseBox(txtChar->text()).toUInt(&ok, 16);
            // Box text that is not hex sends 0, and a value above 0xFF is cut to its low byte by
            // the char conversion.
            emit byteToSend(static_cast<char>(ok ? v : 0));
        });
        row->addWidget(btn);
    }
    chkACK = new QCheckBox(QStringLiteral("ACK"), this);
    chkACK->setObjectName(QStringLiteral("chkACK"));
    chkACK->setToolTip(QStringLiteral("protcol"));
    connect(chkACK, &QCheckBox::toggled, this, &ControlCharPanel::ackToggled);
    chkDelay = new QCheckBox(QStringLiteral("Tx Delay (1ms)"), this);
    chkDelay->setObjectName(QStringLiteral("chkDelay"));
    chkPacked = new QCheckBox(QStringLiteral("Packed Tx"), this);
    chkPacked->setObjectName(QStringLiteral("chkPacked"));
    chkErrStop = new QCheckBox(QStringLiteral("RxErr Stop"), this);
    chkErrStop->setObjectName(QStringLiteral("chkErrStop"));
    connect(chkErrStop, &QCheckBox::toggled, this, &ControlCharPanel::errStopToggled);
    for (QCheckBox* c : {chkACK, chkDelay, chkPacked, chkErrStop})
        row->addWidget(c);
    auto* cmdTrim = new QPushButton(QStringLiteral("Trim"), this);
    cmdTrim->setObjectName(QStringLiteral("cmdTrim"));
    cmdTrim->setAutoDefault(false);
    cmdTrim->setMaximumWidth(44);
    cmdTrim->setToolTip(QStringLiteral("Remove escape sequences"));
    connect(cmdTrim, &QPushButton::clicked, this, &ControlCharPanel::trimRequested);
    row->addWidget(cmdTrim);
    row->addStretch(1);
}

bool ControlCharPanel::ackChecked() const { return chkACK->isChecked(); }
void ControlCharPanel::setAckChecked(bool on) { chkACK->setChecked(on); }
bool ControlCharPanel::delayChecked() const { return chkDelay->isChecked(); }
bool ControlCharPanel::packedChecked() const { return chkPacked->isChecked(); }
bool ControlCharPanel::errStopChecked() const { return chkErrStop->isChecked(); }
void ControlCharPanel::setPacked(bool packed) { chkPacked->setChecked(packed); }

// Sets both pacing boxes together; this panel connects no signal to either box, so nothing else
// runs here.
void ControlCharPanel::setPacing(bool delay, bool packed)
{
    chkDelay->setChecked(delay);
    chkPacked->setChecked(packed);
}
