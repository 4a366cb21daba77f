#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The control-character panel `picChar`: a control character by name or code with Send, the
// NAK/ACK/CAN buttons, and the receive and pacing options of the link (ACK protocol, Tx Delay,
// Packed Tx, RxErr Stop).
class ControlCharPanel : public QWidget {
    Q_OBJECT
public:
    explicit ControlCharPanel(QWidget* parent);

    bool ackChecked() const;
    void setAckChecked(bool on);
    bool delayChecked() const;
    bool packedChecked() const;
    void setPacing(bool delay, bool packed);
    void setPacked(bool packed);
    bool errStopChecked() const;

signals:
    // A single byte the user sends as it is.
    void byteToSend(char byte);
    void ackToggled(bool on);
    void errStopToggled(bool on);
    // "Trim": the terminal colour sequences out of the receive views.
    void trimRequested();

private:
    QComboBox* cboChar = nullptr;
    QLineEdit* txtChar = nullptr;
    QCheckBox* chkACK = nullptr;
    QCheckBox* chkDelay = nullptr;
    QCheckBox* chkPacked = nullptr;
    QCheckBox* chkErrStop = nullptr;
};
