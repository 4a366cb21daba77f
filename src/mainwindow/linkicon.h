#pragma once

#include <QLabel>
#include <QTimer>

struct TransferControl;

// The link icon `picComm`. A single click toggles the link and a double click opens the
// communication properties; as the two can only be told apart once the double-click time has
// passed, a single click is reported only then (a timer, not a wait, so nothing runs nested).
// The program's name plate can be given as a second place to click.
class LinkIcon : public QLabel {
    Q_OBJECT
public:
    LinkIcon(const TransferControl& transfers, QWidget* parent);

    void addClickSource(QWidget* source);

    static constexpr int kDoubleClickMs = 400;

signals:
    // The first press: the icon may show "opening" while the click is being told apart.
    void pressed();
    void clicked();
    void doubleClicked();
    void hovered();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    const TransferControl& m_transfers;
    QWidget* m_extraSource = nullptr;
    QTimer m_wait;
    bool m_doubleCame = false;
};
