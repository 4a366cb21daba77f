#include "mainwindow/frmterm.h"

#include "app/appstate.h"
#include "app/frmabout.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

frmTerm::frmTerm(AppState& state, QWidget* parent)
    : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmTerm"));
    setWindowTitle(QStringLiteral("Veltrim"));
    resize(1024, 720);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About..."));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmTerm::ShowAbout);

    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QStringLiteral("picTerm"));
    setCentralWidget(placeholder);
    Activate();
}

frmTerm::~frmTerm() = default;

void frmTerm::Activate()
{
}

void frmTerm::ShowAbout()
{
    const int family = m_state.settings.ModelFamily;
    frmAbout box(m_state.settings, this);
    box.exec();
    if (m_state.settings.ModelFamily != family)
        Activate();
}
