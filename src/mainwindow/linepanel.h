#pragma once

#include <QWidget>
#include <array>

class QLabel;

// The serial line lamps `picLine0`: DSR, DTR, CTS and RTS. DTR and RTS are the program's
// outputs, so a left click on their lamp asks to switch them.
class LinePanel : public QWidget {
    Q_OBJECT
public:
    enum Lamp { DSR = 0, DTR = 1, CTS = 2, RTS = 3 };
    explicit LinePanel(QWidget* parent);

    void showLines(bool dsr, bool dtr, bool cts, bool rts);
    // The inputs alone, as a line event reports them.
    void showInputs(bool dsr, bool cts);

signals:
    void outputClicked(int lamp);

private:
    std::array<QLabel*, 4> m_lamps{};
};
