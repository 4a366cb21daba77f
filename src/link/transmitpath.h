#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

struct AppState;
class LinkControl;

// How text and bytes leave the main window for the reader over the current link. Every part
// of the program that talks to the reader over the main link goes through here.
class TransmitPath {
public:
    // `echo` shows text in both receive views (and the log).
    TransmitPath(AppState& state, LinkControl& link, std::function<void(const QString&)> echo);

    // Writes unchanged; on serial links returns once the output buffer is empty or the port closed.
    void SendRaw(const QByteArray& bytes);
    void SendRaw(const QString& text);
    // Stamps LastSendTime and writes header + text + terminator.
    void SendFramed(const QString& text);
    // Echoes text + CR, then sends it framed.
    void SendCommand(const QString& text);
    // Echoes text unchanged, then sends it raw.
    void fncTx(const QString& text);
    // Writes at once, without waiting and without showing anything.
    void fncTxChar(const QByteArray& bytes);
    void fncTxChar(const QString& text);

    QByteArray toAnsi(const QString& text) const;

private:
    void write(const QByteArray& bytes, bool wait);

    AppState& m_state;
    LinkControl& m_link;
    std::function<void(const QString&)> m_echo;
};
