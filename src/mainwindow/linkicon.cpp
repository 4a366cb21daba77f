#include "mainwindow/linkicon.h"

#include "app/appstate.h"

#include <QMouseEvent>

LinkIcon::LinkIcon(const TransferControl& transfers, QWidget* parent) : QLabel(parent), m_transfers(transfers)
{
    setObjectName(QStringLiteral("picComm"));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    installEventFilter(this);
    m_wait.setSingleShot(true);
    m_wait.setInterval(kDoubleClickMs);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (!m_doubleCame)
            emit clicked();
    });
}

void LinkIcon::addClickSource(QWidget* source)
{
    m_extraSource = source;
    source->installEventFilter(this);
}

bool LinkIcon::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter && watched == this) {
        emit hovered();
        return false;
    }
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    if (m_transfers.anyImageTransferBusy() || !isEnabled() || (watched == m_extraSource && !m_extraSource->isEnabled()))
        return true;
    auto* me = static_cast<QMouseEvent*>(e);
    if (m_wait.isActive()) {
        // The second click of a pair arrives as a press and then a double click; only the
        // first of them counts, and the timer runs out without reporting a single click.
        if (!m_doubleCame) {
            m_doubleCame = true;
            emit doubleClicked();
        }
    } else if (e->type() == QEvent::MouseButtonDblClick || me->button() != Qt::LeftButton) {
        emit doubleClicked();
    } else {
        m_doubleCame = false;
        emit pressed();
        m_wait.start();
    }
    return true;
}
