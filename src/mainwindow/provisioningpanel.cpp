#include "mainwindow/provisioningpanel.h"

#include "mainwindow/readerlist.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProvisioningPanel::ProvisioningPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picProduct"));
    setAutoFillBackground(true);
    auto* product = new QVBoxLayout(this);
    picCommnication0 = new QWidget(this);
    picCommnication0->setObjectName(QStringLiteral("picCommnication0"));
    auto* macRow = new QHBoxLayout(picCommnication0);
    macRow->setContentsMargins(0, 0, 0, 0);
    txtComm1 = new QLineEdit(picCommnication0);
    txtComm1->setObjectName(QStringLiteral("txtComm1"));
    txtComm1->setMaxLength(8);
    txtComm1->setPlaceholderText(QStringLiteral("MAC"));
    macRow->addWidget(txtComm1);
    product->addWidget(picCommnication0);

    auto* tcpRow = new QHBoxLayout;
    txtComm4 = new QLineEdit(this);
    txtComm4->setObjectName(QStringLiteral("txtComm4"));
    txtComm5 = new QLineEdit(this);
    txtComm5->setObjectName(QStringLiteral("txtComm5"));
    cmdComm4 = new QPushButton(QStringLiteral("TCP Client"), this);
    cmdComm4->setObjectName(QStringLiteral("cmdComm4"));
    cmdComm4->setEnabled(false); // the provisioning steps come later
    tcpRow->addWidget(txtComm4, 2);
    tcpRow->addWidget(txtComm5, 1);
    tcpRow->addWidget(cmdComm4);
    cmdMultiTerm = new QPushButton(QStringLiteral("Multi Term"), this);
    cmdMultiTerm->setObjectName(QStringLiteral("cmdMultiTerm"));
    connect(cmdMultiTerm, &QPushButton::clicked, this, &ProvisioningPanel::multiTermClicked);
    tcpRow->addWidget(cmdMultiTerm);
    product->addLayout(tcpRow);

    lblProduct1 = new QLabel(this);
    lblProduct1->setObjectName(QStringLiteral("lblProduct1"));
    product->addWidget(lblProduct1);
    lvwZQIM7720NET = new ReaderList(this);
    lvwZQIM7720NET->installEventFilter(this);
    connect(lvwZQIM7720NET, &QTreeWidget::itemClicked, this, &ProvisioningPanel::PickReaderListRow);
    product->addWidget(lvwZQIM7720NET);
    resize(420, 180);
}

void ProvisioningPanel::applyReply(int mode, const QString& ip, const QString& text)
{
    lvwZQIM7720NET->applyReply(mode, ip, text);
}

void ProvisioningPanel::setMacRowVisible(bool visible) { picCommnication0->setVisible(visible); }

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
    cmdComm4->setFocus();
}

bool ProvisioningPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != lvwZQIM7720NET || e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)
        return false;
    if (ke->key() >= Qt::Key_F1 && ke->key() <= Qt::Key_F12) {
        emit functionKey(ke->key(), ke->modifiers());
        return true;
    }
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
    const QString message = NetworkReaderListKey(code, shift, &pick);
    if (pick)
        PickReaderListRow();
    else if (!message.isEmpty())
        emit keyMessage(message);
    return true;
}
