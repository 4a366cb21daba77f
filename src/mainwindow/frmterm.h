#pragma once

#include <QMainWindow>

struct AppState;
class QAction;
class QMenu;

// The main window: a terminal for one reader with an image area beside it. It is a façade
// over small components, one per concern, and offers the operations other windows call.
class frmTerm : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTerm(AppState& state, QWidget* parent = nullptr);
    ~frmTerm() override;

    AppState& state() { return m_state; }

    // Re-applies what depends on the model family, the link kind and the developer flags.
    void Activate();

    // Help "&About...": the version window, modal.
    void ShowAbout();

    QMenu* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;

private:
    AppState& m_state;
};
