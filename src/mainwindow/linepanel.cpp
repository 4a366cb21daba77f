/*
 * Builds a row of four lamps, each followed by its caption, and repaints them from line states.
 * The loop index doubles as the Lamp enum value, so `names[i]` and `m_lamps[i]` line up with DSR,
 * DTR, CTS and RTS. Only the DTR and RTS lamps react to a left press, reporting their index
 * through outputClicked. showInputs repaints DSR and CTS alone, and showLines adds the two
 * outputs.
 */
#include "mainwindow/linepanel.h"

#include "mainwindow/linkpictures.h"
#include "mainwindow/widgetevents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

LinePanel::LinePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picLine0"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Kept in enum order, because `m_lamps[DTR]` and the others index by enum value.
    const char* names[4] = {"DSR", "DTR", "CTS", "RTS"};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(names[i]), this);
        m_lamps[i] = new QLabel(this);
        m_lamps[i]->setObjectName(QStringLiteral("lamp") + QString::fromLatin1(names[i]));
        m_lamps[i]->setPixmap(LinkPictures::lamp(false));
        // Only the two lamps whose lines the program drives get a press handler; the input lamps
        // stay passive.
        if (i == DTR || i == RTS)
            OnMousePress(m_lamps[i], [this, i](QMouseEvent* me) {
                if (me->button() == Qt::LeftButton)
                    emit outputClicked(i);
            });
        row->addWidget(m_lamps[i]);
        row->addWidget(caption);
    }
}

void LinePanel::showLines(bool dsr, bool dtr, bool cts, bool rts)
{
    showInputs(dsr, cts);
    m_lamps[DTR]->setPixmap(LinkPictures::lamp(dtr));
    m_lamps[RTS]->setPixmap(LinkPictures::lamp(rts));
}

void LinePanel::showInputs(bool dsr, bool cts)
{
    m_lamps[DSR]->setPixmap(LinkPictures::lamp(dsr));
    m_lamps[CTS]->setPixmap(LinkPictures::lamp(cts));
}
