#include "mainwindow/portinfopanel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
QLabel* Field(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

PortInfoPanel::PortInfoPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picComInfo"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);

    auto* top = new QFormLayout;
    lblPortName = Field(this, "lblPortName");
    lblState = Field(this, "lblState");
    lblAddress = Field(this, "lblAddress");
    top->addRow(QStringLiteral("Port"), lblPortName);
    top->addRow(QStringLiteral("State"), lblState);
    top->addRow(QStringLiteral("Address"), lblAddress);
    lblDevice = Field(this, "lblDevice");
    top->addRow(QStringLiteral("Device"), lblDevice);
    layout->addLayout(top);
    lblReason = Field(this, "lblReason");
    // A long system message wraps inside the panel instead of stretching it across the pictures.
    lblReason->setWordWrap(true);
    lblReason->setMaximumWidth(320);
    lblReason->setStyleSheet(QStringLiteral("color: #a00000;"));
    lblReason->hide();
    layout->addWidget(lblReason);

    fraSettings = new QGroupBox(QStringLiteral("Port Settings"), this);
    fraSettings->setObjectName(QStringLiteral("fraSettings"));
    auto* s = new QFormLayout(fraSettings);
    lblSpeed = Field(fraSettings, "lblSpeed");
    lblParity = Field(fraSettings, "lblParity");
    lblDataBits = Field(fraSettings, "lblDataBits");
    lblStopBits = Field(fraSettings, "lblStopBits");
    s->addRow(QStringLiteral("Speed"), lblSpeed);
    s->addRow(QStringLiteral("Parity"), lblParity);
    s->addRow(QStringLiteral("Data bits"), lblDataBits);
    s->addRow(QStringLiteral("Stop bits"), lblStopBits);
    layout->addWidget(fraSettings);

    fraDescription = new QGroupBox(QStringLiteral("Port Description"), this);
    fraDescription->setObjectName(QStringLiteral("fraDescription"));
    auto* d = new QFormLayout(fraDescription);
    const char* captions[5] = {"Date", "Descriptor", "Version", "Hardware ID", "Provider"};
    for (int i = 0; i < 5; ++i) {
        lblDriver[i] = Field(fraDescription, QStringLiteral("lblDriver%1").arg(i).toLatin1().constData());
        d->addRow(QString::fromLatin1(captions[i]), lblDriver[i]);
    }
    layout->addWidget(fraDescription);

    m_responseTimer.setSingleShot(true);
    connect(&m_responseTimer, &QTimer::timeout, this, &PortInfoPanel::drawResponseTime);
    lblDispTime = Field(this, "lblDispTime");
    lblDispTime->hide();
    layout->addWidget(lblDispTime);
}

void PortInfoPanel::showInfo(const PortInfo& info)
{
    lblPortName->setText(info.portName);
    lblState->setText(info.state);
    lblAddress->setText(info.address);
    lblSpeed->setText(info.speed);
    lblParity->setText(info.parity);
    lblDataBits->setText(info.dataBits);
    lblStopBits->setText(info.stopBits);
    const QString driver[5] = {info.driverDate, info.driverDescriptor, info.driverVersion, info.hardwareId,
                               info.provider};
    for (int i = 0; i < 5; ++i)
        lblDriver[i]->setText(driver[i]);
    fraSettings->setVisible(info.serialFramesVisible);
    fraDescription->setVisible(info.serialFramesVisible);
    lblAddress->setVisible(!info.serialFramesVisible);
    lblDevice->setText(info.device);
    lblDevice->setVisible(info.serialFramesVisible);
    lblReason->setText(info.reason);
    lblReason->setVisible(!info.reason.isEmpty());
}

void PortInfoPanel::showResponseTime(qint64 ms)
{
    // A stream of chunks would repaint the label for each; show the latest value at most
    // every few tens of milliseconds, the first one at once.
    m_responseMs = ms;
    if (m_responseClock.isValid() && m_responseClock.elapsed() < kResponseRefreshMs) {
        if (!m_responseTimer.isActive())
            m_responseTimer.start(kResponseRefreshMs);
        return;
    }
    drawResponseTime();
}

void PortInfoPanel::drawResponseTime()
{
    // The panel is hidden most of the time a stream runs, and a selectable label lays its text
    // out as a document on every change: keep only the value until the panel is shown.
    if (!isVisible()) {
        m_responseWaiting = true;
        return;
    }
    m_responseWaiting = false;
    m_responseClock.start();
    const QString text = QStringLiteral("Response time : ") + QString::number(m_responseMs) + QStringLiteral(" ms");
    lblDispTime->setText(text);
    // Resizing the panel for every value costs more than the chunk itself; grow it only when
    // the text no longer fits.
    if (lblDispTime->isHidden() ||
        lblDispTime->fontMetrics().horizontalAdvance(text) > lblDispTime->contentsRect().width()) {
        lblDispTime->show();
        adjustSize();
    }
}

void PortInfoPanel::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    if (m_responseWaiting)
        drawResponseTime();
}

void PortInfoPanel::mousePressEvent(QMouseEvent* e)
{
    emit clicked(e->modifiers());
    QFrame::mousePressEvent(e);
}
