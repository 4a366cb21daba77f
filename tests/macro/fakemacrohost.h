#pragma once

#include "app/appstate.h"
#include "macro/macrohost.h"
#include "macro/macrointerpreter.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <limits>
#include <map>
#include <optional>

// A host on a simulated clock. It records everything the interpreter asks for, plays a reader
// that answers written text from a table (at once or after a delay), answers questions from a
// queue and runs the interpreter's timer when the test lets time pass.
struct FakeMacroHost : MacroHost {
    AppState state;
    MacroInterpreter interp{state, *this};

    qint64 tick = 1000;
    QDateTime start = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0));
    std::optional<qint64> timerDue;

    // Everything asked, in order, as "kind:argument".
    QStringList calls;
    QStringList written; // SEND
    QStringList shown;   // MESSAGE
    QStringList questions;
    QStringList notices;

    // The reader: text written (or a command dispatched quietly) → reply, after `delay` ms.
    struct Reply {
        QString text;
        int delay = 0;
    };
    QHash<QString, Reply> replies;
    std::multimap<qint64, QString> pending; // due tick → text

    // Answers to questions; Yes when the queue is empty. Keep a question open with `holdAnswers`.
    std::deque<bool> answers;
    bool holdAnswers = false;
    std::function<void(bool)> heldAnswer;

    // Completions of long operations: at once with `outcome`, or kept for the test.
    MacroOutcome outcome;
    bool holdCompletions = false;
    Completion heldCompletion;

    std::function<void(const QString&)> duringWrite;

    SaveImageResult imageResult = SaveImageResult::Saved;
    QString settings = QStringLiteral("9600,N,8,1");
    bool logOpens = true;

    FakeMacroHost() { state.MacroTimeout = 3; }

    bool run(const QString& text, const QString& folder = QStringLiteral("/macros"))
    {
        return interp.runText(text, folder, QStringLiteral("test.prm"));
    }

    // Lets simulated time pass until the run ends or `limitMs` has gone by.
    void runFor(qint64 limitMs = 600000)
    {
        const qint64 end = tick + limitMs;
        for (;;) {
            qint64 next = timerDue.value_or(std::numeric_limits<qint64>::max());
            if (!pending.empty())
                next = std::min(next, pending.begin()->first);
            if (next > end) {
                if (interp.running())
                    tick = end;
                return;
            }
            tick = std::max(tick, next);
            deliverDue();
            if (timerDue && *timerDue <= tick) {
                timerDue.reset();
                interp.onTimer();
            }
        }
    }

    void deliverDue()
    {
        while (!pending.empty() && pending.begin()->first <= tick) {
            receive(pending.begin()->second);
            pending.erase(pending.begin());
        }
    }

    // What the receive path does with received text.
    void receive(const QString& text)
    {
        if (state.MacroReplyCapture)
            state.appendMacroReply(text);
    }

    void reader(const QString& sent)
    {
        auto it = replies.find(sent);
        if (it == replies.end())
            return;
        if (it->delay == 0)
            receive(it->text);
        else
            pending.emplace(tick + it->delay, it->text);
    }

    // MacroHost
    void writeEchoed(const QString& text) override
    {
        calls << "send:" + text;
        written << text;
        reader(text);
        // Whatever the window might do while a write lets events run.
        if (duringWrite)
            std::exchange(duringWrite, {})(text);
    }
    void dispatch(const QString& key, Completion done) override
    {
        calls << "key:" + key;
        done(MacroOutcome::done());
    }
    void dispatchQuietly(const QString& key, Completion done) override
    {
        state.ReplyCapture = 1;
        reader(key);
        state.ReplyCapture = 0;
        complete("quiet:" + key, std::move(done));
    }
    void showText(const QString& text) override
    {
        calls << "show:" + text;
        shown << text;
    }
    void clearTransmitBox() override {}
    bool openLog(const QString& path) override
    {
        calls << "log:" + path;
        return logOpens;
    }
    void complete(const QString& call, Completion done)
    {
        calls << call;
        if (holdCompletions)
            heldCompletion = std::move(done);
        else
            done(outcome);
    }
    void sendTextFile(const QString& path, Completion done) override { complete("text:" + path, std::move(done)); }
    void sendBinaryFile(const QString& path, Completion done) override { complete("binary:" + path, std::move(done)); }
    void captureImage(Completion done) override { complete("capture:", std::move(done)); }
    SaveImageResult saveImage(const QString& path) override
    {
        calls << "image:" + path;
        return imageResult;
    }
    void saveConfiguration(const QString& path, Completion done) override
    {
        complete("config:" + path, std::move(done));
    }
    QString serialSettings() const override { return settings; }
    void reopenWithSettings(const QString& s, Completion done) override
    {
        settings = s;
        complete("frame:" + s, std::move(done));
    }
    void askYesNo(const QString& question, std::function<void(bool)> answer) override
    {
        calls << "ask:" + question;
        questions << question;
        if (holdAnswers) {
            heldAnswer = std::move(answer);
            return;
        }
        bool yes = true;
        if (!answers.empty()) {
            yes = answers.front();
            answers.pop_front();
        }
        answer(yes);
    }
    void notify(const QString& text) override
    {
        calls << "notify:" + text;
        notices << text;
    }
    qint64 tickMs() const override { return tick; }
    QDateTime now() const override { return start.addMSecs(tick - 1000); }
    void armTimer(int ms) override { timerDue = tick + ms; }
    void disarmTimer() override { timerDue.reset(); }
    void runStarted(const QString& name) override { calls << "started:" + name; }
    void progress(int, int) override {}
    void runEnded() override { calls << "ended:"; }

    // Only the calls of one kind ("send", "show", "key" ...), without the kind.
    QStringList only(const QString& kind) const
    {
        QStringList out;
        for (const QString& c : calls) {
            if (c.startsWith(kind + ":"))
                out << c.mid(kind.size() + 1);
        }
        return out;
    }
};
