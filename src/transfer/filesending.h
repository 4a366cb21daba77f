#pragma once

#include "transfer/filesend.h"
#include "transfer/transferservice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct MacroState;
class MenuRegistry;
class DropRouter;
class FileSendJob;
class SendLink;

// What file sending needs of the window around it.
class FileSendHost {
public:
    virtual ~FileSendHost() = default;
    // An open dialog on an existing file; empty when the user cancels.
    virtual QString askFileToSend(const QString& title, const QStringList& filters, int filterIndex) = 0;
    // The framing of every line; `boxesEmpty` when all four header and terminator boxes are.
    struct Framing {
        QByteArray header;
        QByteArray terminator;
        bool boxesEmpty = false;
    };
    virtual Framing framing() const = 0;
    virtual bool packedChecked() const = 0;
    virtual bool txDelayChecked() const = 0;
    // The transmit box, its history and the framing boxes stay locked while a file goes out.
    virtual void lockTransmitArea(bool locked) = 0;
    // The main link for a send that starts now.
    virtual std::unique_ptr<SendLink> openLink() = 0;
    // A send started from a command key or menu ended (the busy look is put back).
    virtual void commandSendEnded() = 0;
};

// Text and command files line by line, and any file byte for byte, over the main link. Each
// send runs inside a transfer scope (Cancel, progress, menu lock) and reports its outcome.
class FileSending : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(filesend::Outcome)>;

    FileSending(FileSendHost& host, TransferService& transfers, MacroState& macro, QString programFolder,
                QObject* parent = nullptr);
    ~FileSending() override;

    // Registers "$$Send File$$" (File menu "&Transfer"), "###Send Text###", "$$LoadConfig$$"
    // (Tools menu "&Load Imager Config", a configuration tool), "###Send Binary###" and the
    // dropped-file kinds.
    void registerWith(MenuRegistry& menus, DropRouter& drops);

    // An empty `path` asks for the file first (filter index as the dialogs number them:
    // 1 all files, 2 hex/exe files, 3 S-files/bin files; 3 also picks the configuration
    // title). `byMacro`: a macro started the send; stopping the macro stops it, and a serial
    // link uses RTS/CTS while it runs. `done` is called once, also when nothing could start.
    void sendTextFile(const QString& path, int filterIndex, bool byMacro, Done done = {});
    void sendBinaryFile(const QString& path, int filterIndex, bool byMacro, Done done = {});

    bool running() const { return m_job != nullptr; }
    // The last outcome, for callers that only look afterwards.
    std::optional<filesend::Outcome> lastOutcome() const { return m_lastOutcome; }

    static QStringList textFilters();
    static QStringList binaryFilters();

signals:
    void sendFinished(filesend::Outcome outcome);
    // How a send ended, in one line for the status bar ("Sent cmds.txt, 28 bytes").
    void outcomeLine(const QString& text);

private:
    void send(bool text, const QString& path, int filterIndex, bool byMacro, Done done);
    void end(filesend::Outcome outcome);

    FileSendHost& m_host;
    TransferService& m_transfers;
    MacroState& m_macro;
    QString m_programFolder;

    // The send that runs, with everything it holds until it ends.
    std::unique_ptr<QIODevice> m_file;
    std::unique_ptr<SendLink> m_link;
    std::unique_ptr<FileSendJob> m_job;
    std::optional<TransferService::Scope> m_scope;
    Done m_done;
    int m_savedHandshaking = -1;
    QString m_path;
    qint64 m_total = 0;
    qint64 m_sent = 0;
    std::optional<filesend::Outcome> m_lastOutcome;
};
