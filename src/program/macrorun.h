#pragma once

#include <QObject>
#include <QString>
#include <functional>

class frmTerm;

// `Veltrim --macro FILE`: runs one macro file in the shown main window with nobody at it and
// turns the way it ended into an exit status (MacroExit in app/programoptions.h). A question
// the macro would put to the user is written to standard error instead, and the run ends
// there: a script has no one to answer "Yes".
class MacroRun : public QObject {
    Q_OBJECT
public:
    using ErrorOutput = std::function<void(const QString& line)>;

    MacroRun(frmTerm& window, QString macroFile, ErrorOutput errors, QObject* parent = nullptr);

    // Whether `path` is a macro file that can be read; `why` says what is wrong with it.
    static bool canRead(const QString& path, QString* why);

    // Checks the link and starts the run; `finished` follows, at once when nothing could run.
    void start();
    int exitStatus() const { return m_status; }

signals:
    void finished(int exitStatus);

private:
    void end(int status);

    frmTerm& m_window;
    QString m_file;
    ErrorOutput m_errors;
    bool m_statementFailed = false;
    bool m_ended = false;
    int m_status = 0;
};
