/*
 * Keeps at most one log file open through the QFile held in m_file. All questions go through the
 * Ui callbacks, and openChanged and captionSuffixChanged report the result. Opening drops any file
 * already open before asking for a new name. Writes go through m_pending, so a failed write
 * resumes where it stopped, and text that arrives meanwhile queues behind it. m_writing blocks
 * re-entry while a Retry box runs its own event loop.
 */
#include "mainwindow/logfile.h"

#include "app/savedialog.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

LogFile::Ui LogFile::standardUi(QWidget* parent)
{
    Ui ui;
    ui.chooseSaveFile = [parent](const QString& title, const QString& filter) {
        // The append question is ours; Qt must not ask its own "replace?" first.
        return AskSaveFileName(parent, title, filter);
    };
    // Yes is the default button, so Enter chooses to append.
    ui.askAppend = [parent](const QString& text) {
        return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };
    ui.askRetry = [parent](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                        QMessageBox::Retry | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Retry);
        // Any answer other than Retry, Escape included, counts as Cancel.
        return box.exec() == QMessageBox::Retry;
    };
    return ui;
}

LogFile::LogFile(CodePage codePage, Ui ui, QObject* parent) : QObject(parent), m_codePage(codePage), m_ui(std::move(ui))
{}

LogFile::~LogFile() = default;

bool LogFile::isOpen() const { return m_file != nullptr; }

void LogFile::setSuffix(const QString& suffix)
{
    // An unchanged suffix emits nothing, so closing a log that is already closed does not emit
    // captionSuffixChanged again; close() still emits openChanged.
    if (suffix == m_suffix)
        return;
    m_suffix = suffix;
    emit captionSuffixChanged(m_suffix);
}

void LogFile::dropFile()
{
    // Resetting the unique_ptr destroys the QFile, which closes it.
    m_file.reset();
    m_path.clear();
    m_pending.clear();
}

void LogFile::close()
{
    dropFile();
    setSuffix(QString());
    emit openChanged(false);
}

void LogFile::toggle()
{
    if (isOpen())
        close();
    else
        fncLogOpen(QString());
}

bool LogFile::fncLogOpen(const QString& givenPath)
{
    if (m_file) {
        // Without this, a failed open or a cancelled dialog would leave the old file open.
        dropFile();
        setSuffix(QString());
    }

    QString path = givenPath;
    bool replace = false;
    if (path.isEmpty()) {
        for (;;) {
            // A missing chooseSaveFile callback acts like Cancel.
            path = m_ui.chooseSaveFile ? m_ui.chooseSaveFile(kSaveTitle, kSaveFilter) : QString();
            if (path.isEmpty()) {
                close();
                return false;
            }
            // A new name needs no question: append mode creates the file.
            if (!QFileInfo::exists(path))
                break;
            const auto answer =
                m_ui.askAppend
                    ? m_ui.askAppend(QStringLiteral("already exist file - ") + path + QStringLiteral(" is append on?"))
                    : QMessageBox::Cancel;
            // Yes appends and No truncates. Cancel, or a missing askAppend, loops back to the save
            // dialog.
            if (answer == QMessageBox::Yes)
                break;
            if (answer == QMessageBox::No) {
                replace = true;
                break;
            }
            // Cancel: back to the save dialog.
        }
    }

    // "No" replaces the contents where they are. Deleting the name first would turn a link
    // into a plain file and, for root, remove a device node.
    auto file = std::make_unique<QFile>(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (replace ? QIODevice::Truncate : QIODevice::Append);
    // A directory, or any open failure, goes through close() so the window still gets
    // openChanged(false) and an empty suffix.
    if (QFileInfo(path).isDir() || !file->open(mode)) {
        close();
        return false;
    }

    m_file = std::move(file);
    m_path = path;
    m_pending.clear();
    // For example, "/tmp/a.txt" gives the suffix " - /tmp/a.txt".
    setSuffix(QStringLiteral(" - ") + path);
    emit openChanged(true);
    return true;
}

qint64 LogFile::writeToFile(const char* data, qint64 size, QString& error)
{
    // A short write sets `error`. A count of 0 or −1 leads the caller to the Retry question.
    const qint64 n = m_file->write(data, size);
    if (n < size)
        error = m_file->errorString();
    return n;
}

bool LogFile::write(const QString& shownText) { return write(m_codePage.toBytes(shownText)); }

bool LogFile::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    // Empty text succeeds without touching the file.
    if (bytes.isEmpty())
        return true;
    m_pending.append(bytes);
    if (m_writing)
        return true; // the loop below, waiting on the user, writes it after the failed part

    m_writing = true;
    // With 100 bytes pending and a write of 60, the first pass removes 60 and the next pass writes
    // the remaining 40.
    while (isOpen() && !m_pending.isEmpty()) {
        QString error;
        const qint64 n = writeToFile(m_pending.constData(), m_pending.size(), error);
        if (n > 0) {
            // Retry goes on after what already reached the disk; writing the whole text again
            // would double the part before the failure.
            m_pending.remove(0, n);
            continue;
        }
        // With no askRetry callback, the failure is treated like Cancel.
        if (!m_ui.askRetry || !m_ui.askRetry(QStringLiteral("ShowTxData[1]:") + error)) {
            // The Retry box runs an event loop in which the log may already have been closed, so
            // close() is called only while a file is still open.
            if (isOpen())
                close();
            break;
        }
    }
    m_writing = false;
    const bool ok = isOpen();
    if (!ok)
        m_pending.clear();
    return ok;
}

QString LogFile::shownText(QString text)
{
    // For "a\r\nb\0": dropping NUL gives "a\r\nb", dropping LF gives "a\rb", and expanding CR
    // gives "a\r\nb".
    text.remove(QChar(0));
    text.remove(QChar('\n'));
    text.replace(QChar('\r'), QStringLiteral("\r\n"));
    return text;
}
