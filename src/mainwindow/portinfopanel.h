#pragma once

#include "link/linkcontrol.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>
#include <array>

class QGroupBox;
class QLabel;

// `picComInfo`: the port information panel over the image area, with the response time.
class PortInfoPanel : public QFrame {
    Q_OBJECT
public:
    explicit PortInfoPanel(QWidget* parent = nullptr);

    void showInfo(const PortInfo& info);
    void showResponseTime(qint64 ms);

    QLabel* lblPortName = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblDevice = nullptr; // serial kinds: the device path behind the COM number
    QLabel* lblReason = nullptr; // while the link is down: why
    QLabel* lblDispTime = nullptr;
    QGroupBox* fraSettings = nullptr;    // "Port Settings"
    QGroupBox* fraDescription = nullptr; // "Port Description"
    QLabel* lblSpeed = nullptr;
    QLabel* lblParity = nullptr;
    QLabel* lblDataBits = nullptr;
    QLabel* lblStopBits = nullptr;
    std::array<QLabel*, 5> lblDriver{}; // Date, Descriptor, Version, Hardware ID, Provider

signals:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void drawResponseTime();

    static constexpr int kResponseRefreshMs = 50;
    qint64 m_responseMs = 0;
    bool m_responseWaiting = false; // a value arrived while the panel was hidden
    QElapsedTimer m_responseClock;
    QTimer m_responseTimer;
};
