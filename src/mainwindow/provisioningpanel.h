#pragma once

#include "commands/provisioning.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReaderList;
struct ProgramSettings;
struct ReplyCaptureState;

// The provisioning panel `picProduct`: the steps that prepare a network reader (RS-232C, MAC
// address, RESET, UDP Client, TCP Client, List Clear) with their boxes, two message lines and
// the network reader list. While a step runs the button row and the boxes are off; every
// step's end turns them on again.
class ProvisioningPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProvisioningPanel(QWidget* parent);
    ~ProvisioningPanel() override;

    // The steps work once the panel has a host (the window's link and dispatcher).
    void attach(ProvisioningHost& host, const ProgramSettings& settings, ReplyCaptureState& capture);
    ProvisioningSteps* steps() const { return m_steps.get(); }

    // A discovery reply (mode 2 "?netstat", 3 "?who") from `ip`.
    void applyReply(int mode, const QString& ip, const QString& text);
    // A click or Enter on a reader: its address and port into the TCP boxes, and the status
    // line says whether it still has its factory address.
    void PickReaderListRow();
    void setMacRowVisible(bool visible);

    // Button index 0..5 as the technician presses it.
    void clickStep(int index);

    // The colours a step leaves on its button.
    static QColor successColour() { return QColor(192, 255, 255); }
    static QColor failureColour() { return QColor(255, 192, 192); }

signals:
    // A function key pressed in the reader list: the window's keys work there too.
    void functionKey(int key, Qt::KeyboardModifiers modifiers);
    // Any other key in the list is named in a message box.
    void keyMessage(const QString& text);
    // "Input Port Number", "Input TCP Address".
    void message(const QString& text);
    // The multi-terminal button.
    void multiTermClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMacRow();
    void buildNetworkRow();
    void validateMac();
    void lock();
    void stepEnded(ProvisioningSteps::Step step, ProvisioningSteps::Outcome outcome);
    void setColour(QPushButton* button, const QColor& colour);

    std::unique_ptr<ProvisioningSteps> m_steps;
    bool m_macWasEnabled = false;
    bool m_cursor = false;

    QWidget* picCommnication0 = nullptr;
    QWidget* picCommnication1 = nullptr;
    QLineEdit* txtComm0 = nullptr;
    QLineEdit* txtComm1 = nullptr;
    QLineEdit* txtComm4 = nullptr;
    QLineEdit* txtComm5 = nullptr;
    std::array<QPushButton*, 6> cmdComm{};
    QCheckBox* chkComm0 = nullptr;
    QLabel* lblProduct0 = nullptr;
    QPushButton* cmdMultiTerm = nullptr;
    QLabel* lblProduct1 = nullptr;
    ReaderList* lvwZQIM7720NET = nullptr;
};
