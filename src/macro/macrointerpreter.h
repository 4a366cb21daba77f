#pragma once

#include "app/appstate.h"
#include "macro/macrohost.h"
#include "macro/macrolanguage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct MacroState;
class CodePage;

// The macro interpreter: one per program, living as long as the main window. It is a passive
// machine: a run goes on line by line until a statement has to wait (for time, a reply, a key,
// an answer or a host operation), and resumes when the host calls `onTimer()`, a completion or
// an answer. It never sleeps and never pumps events, so Stop Macro, the receive handlers and
// the timers stay live because the interpreter simply is not on the stack meanwhile.
class MacroInterpreter {
public:
    MacroInterpreter(MacroState& state, MacroHost& host);

    // Reads the whole file in the ANSI code page and runs it; the macro folder is the file's
    // folder when it exists, else `programFolder`. A file that cannot be read is reported and
    // nothing runs. Returns whether a run started.
    bool runFile(const QString& path, const CodePage& codePage, const QString& programFolder);
    // Runs macro text; the macro folder is `folder`. Returns whether a run started (not while
    // one runs, and not for empty text).
    bool runText(const QString& text, const QString& folder, const QString& caption = QString());

    bool running() const;
    // Stop Macro: ends the run at once; a waiting statement never resumes.
    void stop();
    // The timer armed through the host has expired.
    void onTimer();
    // Received text or a typed key arrived; a waiting CASE or KEYWAIT looks at once.
    void onInput();

    // The variable table, RESULT and the timestamps, as the statements see them.
    int result() const { return m_result; }
    void setResult(int r) { m_result = r; }
    bool hasVariable(const QString& name) const;
    MacroLanguage::Value variable(const QString& name) const;
    int variableCount() const { return int(m_variables.size()); }
    QDateTime set1() const { return m_set1; }
    QDateTime set2() const { return m_set2; }
    QString macroFolder() const { return m_folder; }
    // Where the run stands: "test.prm, line 12" (the file's name, the line counted from 1).
    QString location() const;
    const std::vector<MacroLanguage::Label>& labels() const { return m_labels; }

    static constexpr int kVariableSlots = 40;
    // Largest macro file read; a macro is text a person wrote.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // MacroReplies is cut back to its newest part beyond this many characters.
    static constexpr int kCaptureLimit = int(MacroState::kMacroReplyLimit);
    // Statements run in one go before the window gets its turn again.
    static constexpr int kSliceStatements = 64;

    // The texts of the questions, exact.
    static const QString kUndefinedCommand; // after the first word
    static const QString kAssignmentString;
    static const QString kBadString;
    static const QString kCaseTooMany;
    static const QString kSendTooMany;
    static const QString kLabelsShort;
    static const QString kLabelName;
    static const QString kIfInvalid;
    static const QString kProtocolInvalid;
    static const QString kUploadFailed;
    static const QString kFopenFailed;
    static const QString kTooManyVariables;
    static const QString kVariableName;
    static const QString kVariableInvalid;
    static const QString kVariableNotFound;
    static const QString kNoPicture;

private:
    enum class Wait { None, Yield, Timer, Case, KeyWait, Host, Question };
    using Next = std::function<void()>;

    void begin(const QString& text, const QString& caption);
    void finish();
    void resume();
    void runSlice();
    void step();
    void execute(const QString& line);
    void goOn(int nextIndex);
    // Runs `k`; when it neither jumped nor began to wait, the run goes on with the next line.
    void continueWith(const Next& k);
    void jump(const QString& target, std::function<void(int index)> then);
    void checkKeys();
    // Suspends the run on a question; Yes runs `onYes`, No ends the run.
    void ask(const QString& question, Next onYes);
    // As ask(), but a Yes given before the host call returns is handed back (true) instead
    // of running `onYes`, so a caller that asks in a loop goes on in that loop.
    bool askInline(const QString& question, Next onYes);
    // Suspends the run on a host operation; its completion goes on with the next line.
    MacroHost::Completion suspendOnHost();
    bool stale(quint64 generation) const { return generation != m_generation || !running(); }

    void assign(const QString& name, const QString& arguments);
    void store(const QString& name, const QString& text, Next then);
    // Evaluates a value word; a question may come first, then `then` gets the value.
    void evaluate(const QString& word, std::function<void(const MacroLanguage::Value&)> then);
    int lookUpLabel(const QString& target) const;
    QString resolveFile(const QString& name) const;

    void doCase(const QString& args);
    void startCaseWait(QStringList strings);
    void checkCase();
    void doSend(const QString& args);
    void sendChosen(const QStringList& strings);
    void doNSend(const QString& args);
    void doGoto(const QString& args);
    void doIf(const QString& args);
    void doMessage(const QString& args);
    void messageItems(const QStringList& items, int from, QString text);
    void doProtocol(const QString& args);
    void doWait(const QString& args);
    void doKeyWait(const QString& args);
    void doTimeout(const QString& args);
    void doUpload(const QString& args);
    void doFopen(const QString& args);
    void doImgSave(const QString& args);
    void doSave(const QString& args);
    void doTime(const QString& args);
    void doSpeed(const QString& args);

    void startCapture();
    void stopCapture();
    void trimCapture();
    void followDrops();
    void armPoll(int ms);

    MacroState& m_state;
    MacroHost& m_host;

    struct Variable {
        QString name;
        MacroLanguage::Value value;
    };
    std::vector<Variable> m_variables;
    std::vector<MacroLanguage::Label> m_labels;
    QStringList m_elements;
    int m_index = 0;
    int m_progressMax = 0;
    int m_result = 0;
    QDateTime m_set1, m_set2;
    QString m_folder;
    QString m_caption;
    quint64 m_generation = 0;

    // What the run waits for, and the continuation when it comes.
    Wait m_wait = Wait::None;
    qint64 m_waitUntil = 0;
    Next m_continue;

    // CASE: the strings, the capture read so far and the idle clock.
    QStringList m_caseStrings;
    qsizetype m_seen = 0;        // characters of MacroReplies searched so far
    qsizetype m_droppedSeen = 0; // MacroRepliesDropped when m_seen was last brought in line
    qint64 m_lastChange = 0;

    bool m_active = false;
    bool m_askingNow = false;
    std::optional<bool> m_answerNow;
    bool m_moved = false;
    bool m_inLoop = false;
    bool m_resumeAgain = false;
};
