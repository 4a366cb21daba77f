#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class ReaderList;

// The provisioning panel `picProduct`: the MAC-address row, the TCP client address and port
// the network reader list fills, a status line and the reader list itself.
class ProvisioningPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProvisioningPanel(QWidget* parent);

    // A discovery reply (mode 2 "?netstat", 3 "?who") from `ip`.
    void applyReply(int mode, const QString& ip, const QString& text);
    // A click or Enter on a reader: its address and port into the TCP boxes, and the status
    // line says whether it still has its factory address.
    void PickReaderListRow();
    void setMacRowVisible(bool visible);

signals:
    // A function key pressed in the reader list: the window's keys work there too.
    void functionKey(int key, Qt::KeyboardModifiers modifiers);
    // Any other key in the list is named in a message box.
    void keyMessage(const QString& text);
    // The multi-terminal button.
    void multiTermClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* picCommnication0 = nullptr;
    QLineEdit* txtComm1 = nullptr;
    QLineEdit* txtComm4 = nullptr;
    QLineEdit* txtComm5 = nullptr;
    QPushButton* cmdComm4 = nullptr;
    QPushButton* cmdMultiTerm = nullptr;
    QLabel* lblProduct1 = nullptr;
    ReaderList* lvwZQIM7720NET = nullptr;
};
