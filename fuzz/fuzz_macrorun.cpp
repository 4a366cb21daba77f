// The macro interpreter run through MacroHost by a host that answers from the input: the
// macro text comes first, then (after a NUL byte) the host's script. Each host decision (answer
// a question now or later, finish an operation now or later and how, deliver a reply, press a
// key, let time pass, cancel, stop, start the macro again) takes the next byte. The run is
// bounded by a step budget and then stopped.
//
// Beyond "no crash", every run must: never be left waiting with nothing that could wake it,
// end exactly once per start, keep the reply capture within its limit, and once stopped stay
// stopped whatever late answers and completions arrive.

#include "app/appstate.h"
#include "fuzzinput.h"
#include "macro/macrointerpreter.h"

#include <QDateTime>
#include <deque>
#include <functional>

namespace {

// Host events per input, and statements (each clears the transmit box once) per input: a loop
// of GOTOs runs until one of them is used up.
constexpr int kStepBudget = 1000;
constexpr int kStatementBudget = 6000;

class ScriptedHost : public MacroHost {
public:
    ScriptedHost(FuzzInput& in, MacroState& state) : m_in(in), m_state(state) {}

    // Decisions come from the input; once it is used up the host answers Yes/Done at once,
    // so every run can still reach its end.
    uint8_t decide() { return m_in.byte(0); }

    void writeEchoed(const QString& text) override { m_written += text.size(); }
    void dispatch(const QString&, Completion done) override { operation(std::move(done)); }
    void dispatchQuietly(const QString&, Completion done) override { operation(std::move(done)); }
    void showText(const QString&) override {}
    void clearTransmitBox() override { ++m_statements; }
    bool openLog(const QString&) override { return decide() & 1; }
    void sendTextFile(const QString&, Completion done) override { operation(std::move(done)); }
    void sendBinaryFile(const QString&, Completion done) override { operation(std::move(done)); }
    void captureImage(Completion done) override { operation(std::move(done)); }
    SaveImageResult saveImage(const QString&) override { return SaveImageResult(decide() % 4); }
    void saveConfiguration(const QString&, Completion done) override { operation(std::move(done)); }
    QString serialSettings() const override { return QStringLiteral("9600,N,8,1"); }
    void reopenWithSettings(const QString&, Completion done) override { operation(std::move(done)); }

    void askYesNo(const QString&, std::function<void(bool)> answer) override
    {
        ++m_questions;
        const uint8_t d = decide();
        const bool yes = (d & 1) == 0;
        if (d & 2)
            m_pending.push_back([answer, yes] { answer(yes); });
        else
            answer(yes);
    }
    void notify(const QString&) override {}

    qint64 tickMs() const override { return m_clock; }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(1700000000000 + m_clock, Qt::UTC); }
    void armTimer(int ms) override
    {
        FUZZ_CHECK(ms >= 0, "a timer is never armed into the past");
        m_armed = true;
        m_due = m_clock + ms;
    }
    void disarmTimer() override { m_armed = false; }

    void runStarted(const QString&) override { ++m_started; }
    void progress(int value, int maximum) override
    {
        FUZZ_CHECK(value >= 0 && value <= maximum, "progress within its range");
    }
    void runEnded() override
    {
        ++m_ended;
        FUZZ_CHECK(m_ended <= m_started, "a run ends once");
    }

    // An operation that takes time: done now or later, done, failed or cancelled; now and then
    // the program gives up on its own first (a capture that failed clears MacroRunning).
    void operation(Completion done)
    {
        ++m_operations;
        const uint8_t d = decide();
        MacroOutcome outcome = MacroOutcome::done();
        if ((d & 0x0C) == 0x04)
            outcome = MacroOutcome::failed(QStringLiteral("failed"));
        else if ((d & 0x0C) == 0x08)
            outcome = MacroOutcome{MacroOutcome::Cancelled, QString()};
        else if ((d & 0x0C) == 0x0C)
            outcome = MacroOutcome::notAvailable(QStringLiteral("n/a"));
        const bool giveUp = (d & 0x30) == 0x30;
        auto finish = [this, done, outcome, giveUp] {
            if (giveUp)
                m_state.MacroRunning = false;
            done(outcome);
        };
        if (d & 1)
            m_pending.push_back(finish);
        else
            finish();
    }

    bool fireTimer(qint64 extra)
    {
        if (!m_armed)
            return false;
        m_armed = false;
        m_clock = std::max(m_clock, m_due) + extra;
        return true;
    }
    bool deliverOne()
    {
        if (m_pending.empty())
            return false;
        auto f = std::move(m_pending.front());
        m_pending.pop_front();
        f();
        return true;
    }
    bool armed() const { return m_armed; }
    bool anyPending() const { return !m_pending.empty(); }

    int m_started = 0;
    int m_ended = 0;
    int m_questions = 0;
    int m_operations = 0;
    int m_statements = 0;
    qint64 m_written = 0;

private:
    FuzzInput& m_in;
    MacroState& m_state;
    qint64 m_clock = 0;
    bool m_armed = false;
    qint64 m_due = 0;
    std::deque<std::function<void()>> m_pending;
};

void CheckState(const MacroInterpreter& macro, const MacroState& state, const ScriptedHost& host)
{
    FUZZ_CHECK(state.MacroReplies.size() <= MacroState::kMacroReplyLimit, "the reply capture stays within its limit");
    FUZZ_CHECK(macro.variableCount() <= MacroInterpreter::kVariableSlots, "the variable table has 40 slots");
    FUZZ_CHECK(macro.labels().size() <= size_t(MacroLanguage::kLabelSlots), "at most 64 labels");
    FUZZ_CHECK(host.m_ended <= host.m_started, "a run ends once");
    // A run has begun and not ended (it may already be cancelled and only wait to notice):
    // something must come back to it, or it stays on for good.
    if (host.m_ended < host.m_started)
        FUZZ_CHECK(host.armed() || host.anyPending(), "a run that has not ended has something to wake it");
    if (macro.running())
        FUZZ_CHECK(host.m_ended < host.m_started, "a running macro has not ended");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString text = QString::fromLatin1(in.until('\0'));

    MacroState state;
    ScriptedHost host(in, state);
    MacroInterpreter macro(state, host);
    const QString folder = QStringLiteral("/nonexistent-veltrim-fuzz");
    macro.runText(text, folder);
    CheckState(macro, state, host);

    int steps = 0;
    while (host.m_ended < host.m_started && steps++ < kStepBudget && host.m_statements < kStatementBudget) {
        const uint8_t op = host.decide();
        switch (op >> 5) {
        case 0:
        case 1:
        case 2:
            // Time passes until the timer (and sometimes well beyond it).
            if (host.fireTimer(op & 0x10 ? (op & 0x0F) * 1000 : 0))
                macro.onTimer();
            else
                host.deliverOne();
            break;
        case 3:
            if (!host.deliverOne() && host.fireTimer(0))
                macro.onTimer();
            break;
        case 4: {
            // The reader says something; the receive path keeps it while the capture is on.
            const QByteArray reply = in.take(1 + (op & 0x1F));
            if (state.MacroReplyCapture)
                state.appendMacroReply(QString::fromLatin1(reply));
            macro.onInput();
            break;
        }
        case 5:
            state.MacroKeys += QChar(u'0' + (op & 0x0F));
            macro.onInput();
            break;
        case 6:
            // A Cancel elsewhere clears the flag; the next wake-up ends the run.
            if ((op & 0x1F) == 0)
                state.MacroRunning = false;
            else if (host.fireTimer(0))
                macro.onTimer();
            break;
        case 7:
            if ((op & 0x1F) == 0x1F) {
                macro.stop();
                FUZZ_CHECK(!macro.running(), "Stop Macro stops");
                // Started again while answers of the old run may still be on their way.
                if (host.decide() & 1)
                    macro.runText(text, folder);
            } else if (!host.deliverOne() && host.fireTimer(0)) {
                macro.onTimer();
            }
            break;
        }
        CheckState(macro, state, host);
    }

    macro.stop();
    FUZZ_CHECK(!macro.running(), "Stop Macro stops");
    // Late answers, completions and timers of a stopped run change nothing.
    while (host.deliverOne()) {
    }
    if (host.fireTimer(0))
        macro.onTimer();
    macro.onInput();
    FUZZ_CHECK(!macro.running(), "a stopped run stays stopped");
    FUZZ_CHECK(host.m_ended == host.m_started, "every run ended once");
    return 0;
}
