#pragma once

#include "app/codepage.h"

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QFile;
class QWidget;

// The log file of the main window: everything the plain receive view shows is also written,
// raw and in the ANSI code page, to one open file. The window owns the caption, the "&Log..."
// check mark and the toolbar buttons; it follows openChanged() and captionSuffixChanged().
class LogFile : public QObject {
    Q_OBJECT
public:
    // Every question the log asks goes through here so tests can answer without dialogs.
    struct Ui {
        // Save dialog; an empty result means Cancel.
        std::function<QString(const QString& title, const QString& filter)> chooseSaveFile;
        // Question box about an existing file; Yes, No or Cancel.
        std::function<QMessageBox::StandardButton(const QString& text)> askAppend;
        // Error box of a failed write; true for Retry, false for Cancel.
        std::function<bool(const QString& text)> askRetry;
    };
    // Real dialogs and message boxes over `parent`.
    static Ui standardUi(QWidget* parent);

    static inline const QString kSaveTitle = QStringLiteral("Save Log-File");
    // "TEXT (*.TXT)|*.TXT|ALL (*.*)|*.*" in Qt's filter notation; Qt's own dialog matches
    // the patterns regardless of case, so "log.txt" shows under "*.TXT".
    static inline const QString kSaveFilter = QStringLiteral("TEXT (*.TXT);;ALL (*.*)");
    static inline const QString kLogSaveKey = QStringLiteral("$$LogSave$$");
    static inline const QString kLogClearKey = QStringLiteral("$$LogClear$$");

    enum class ButtonPicture { LogOff, LogOn };

    LogFile(CodePage codePage, Ui ui, QObject* parent = nullptr);
    ~LogFile() override;

    void setUi(Ui ui) { m_ui = std::move(ui); }
    void setCodePage(CodePage codePage) { m_codePage = codePage; }

    // Closes any open log, then opens `path` (asking with the save dialog when empty) for
    // appending. Returns whether a log is open afterwards. Failures are silent.
    bool fncLogOpen(const QString& path = QString());
    // Closes the log if open and announces the closed state in any case.
    void close();
    // The "$$LogSave$$" command: opens with the dialog when no log is open, else closes.
    void toggle();

    bool isOpen() const;
    QString path() const { return m_path; }
    // " - " + path while open, else empty; the caption is the application title + this.
    QString captionSuffix() const { return m_suffix; }

    // Writes text exactly as the plain view shows it (see shownText), converted to the ANSI
    // code page. A failing write asks Retry/Cancel; Cancel closes the log. Returns whether the
    // log is still open afterwards.
    bool write(const QString& shownText);
    bool write(const QByteArray& bytes);

    // What the plain view appends for received `text`: NUL and LF dropped, LF after each CR.
    static QString shownText(QString text);

    // Command-toolbar buttons keyed "$$LogSave$$" or "$$LogClear$$" belong to the log: they
    // carry the picture of buttonPicture() and, after every open or close, the key
    // logButtonKey().
    static bool isLogButtonKey(const QString& key) { return key == kLogSaveKey || key == kLogClearKey; }
    static QString logButtonKey() { return kLogSaveKey; }
    ButtonPicture buttonPicture() const { return isOpen() ? ButtonPicture::LogOn : ButtonPicture::LogOff; }

signals:
    // After every open and close (also a close of an already closed log), so the window can
    // set the "&Log..." check and the log buttons' key and picture.
    void openChanged(bool open);
    void captionSuffixChanged(const QString& suffix);

protected:
    // The one place bytes reach the disk; returns the count written or -1, with the system's
    // message in `error` when short.
    virtual qint64 writeToFile(const char* data, qint64 size, QString& error);

private:
    void dropFile();
    void setSuffix(const QString& suffix);

    CodePage m_codePage;
    Ui m_ui;
    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_suffix;
    // Text not yet on disk. While a Retry/Cancel box is up, the window keeps receiving and
    // new text queues here behind the failed part, so the log keeps the order of the view.
    QByteArray m_pending;
    bool m_writing = false;
};
