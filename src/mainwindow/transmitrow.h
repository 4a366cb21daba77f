#pragma once

#include "link/framing.h"

#include <QWidget>
#include <array>

struct LinkFlags;
class FileDropFilter;
class HexKeyFilter;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;

// The transmit row: header boxes, the transmit box with its history, terminator boxes, the
// history list and the text/hex switch. It owns the framing bytes around every command
// (`HeaderText`, `TerminatorText` of the link flags) and reports what the user sends.
class TransmitRow : public QWidget {
    Q_OBJECT
public:
    TransmitRow(LinkFlags& link, QWidget* parent);

    // The Setup menu's "&Header" and "&Termnator" preset menus; right clicks on the framing
    // boxes open them too.
    QMenu* headerPresetMenu() const { return m_headerMenu; }
    QMenu* terminatorPresetMenu() const { return m_terminatorMenu; }
    // Room at the row's end for a neighbour (the image counter).
    void addTrailingWidget(QWidget* w);
    void watchDrops(FileDropFilter& drops);

    // Enter in the transmit box: history, then send in text or hex mode.
    void SubmitTransmitBox();
    // After one of the framing boxes lost the focus (`header` tells which group).
    void FramingBoxLeft(QLineEdit* box, bool header);
    void ApplyHeaderPreset(int index);
    void ApplyTerminatorPreset(int index);
    // "RxErr Stop" takes part in how the framing is recomputed.
    void setErrStop(bool on) { m_errStop = on; }

    bool hexMode() const { return m_hexMode; }
    const CommandHistory& history() const { return m_history; }

    // The transmit box as the rest of the window sees it.
    QString text() const;
    void setText(const QString& text);
    void appendTyped(const QString& text, bool takeFocus);
    void clearText();
    void focusBox();
    bool boxEnabled() const;
    bool isBox(const QObject* o) const;
    void setBoxFont(const QFont& font);
    // The TCP servers only receive: the row is disabled, and hidden while their list shows.
    void setServerMode(bool server, bool visible);
    // Keeps the row above the control-code view after the views were switched.
    void raiseAll();
    // All four header and terminator boxes are empty.
    bool framingBoxesEmpty() const;
    // While a file goes out: the transmit box read-only, the history and framing boxes off.
    void setSendLocked(bool locked);

signals:
    void commandEntered(const QString& text);
    void byteEntered(char byte);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void recomputeFraming(bool headerEdited);
    bool isFramingArea(const QObject* o, bool header) const;

    LinkFlags& m_link;
    QWidget* picHeader = nullptr;
    QWidget* picTerminater = nullptr;
    std::array<QLineEdit*, 2> txtHead{};
    std::array<QLineEdit*, 2> txtTerm{};
    QLineEdit* txtTxData = nullptr;
    QComboBox* cboTxData = nullptr;
    QToolButton* cmdTxASCII = nullptr;
    QMenu* m_headerMenu = nullptr;
    QMenu* m_terminatorMenu = nullptr;
    QHBoxLayout* m_row = nullptr;
    HexKeyFilter* m_hexTyping = nullptr;
    CommandHistory m_history;
    bool m_hexMode = false;
    bool m_errStop = false;
};
