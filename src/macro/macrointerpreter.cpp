#include "macro/macrointerpreter.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "app/filehelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace MacroLanguage;

const QString MacroInterpreter::kUndefinedCommand = QString::fromUtf8(" は未定義のコマンドです。続行しますか？");
const QString MacroInterpreter::kAssignmentString =
    QString::fromUtf8("代入文字列の指定にエラーがあります。続行しますか？");
const QString MacroInterpreter::kBadString = QString::fromUtf8("文字列の指定にエラーがあります。続行しますか？");
const QString MacroInterpreter::kCaseTooMany = QString::fromUtf8("CASE文の引数が多すぎます。続行しますか？");
const QString MacroInterpreter::kSendTooMany = QString::fromUtf8("SEND文の引数が多すぎます。続行しますか？");
const QString MacroInterpreter::kLabelsShort = QString::fromUtf8("ラベルが不足です。続行しますか？");
const QString MacroInterpreter::kLabelName = QString::fromUtf8("ラベル名が不正です。続行しますか？");
const QString MacroInterpreter::kIfInvalid = QString::fromUtf8("IF文が不正です。続行しますか？");
const QString MacroInterpreter::kProtocolInvalid = QString::fromUtf8("指定文字列が不正です。続行しますか？");
const QString MacroInterpreter::kUploadFailed = QString::fromUtf8("uploadできません。続行しますか？");
const QString MacroInterpreter::kFopenFailed = QString::fromUtf8("foepnできません。続行しますか？");
const QString MacroInterpreter::kTooManyVariables = QString::fromUtf8("これ以上変数を登録できません。続行しますか？");
const QString MacroInterpreter::kVariableName = QString::fromUtf8("変数名が不正です。続行しますか？");
const QString MacroInterpreter::kVariableInvalid = QString::fromUtf8("変数が不正です。続行しますか？");
const QString MacroInterpreter::kVariableNotFound = QString::fromUtf8("変数名が見つかりません。続行しますか？");
const QString MacroInterpreter::kNoPicture = QString::fromUtf8("保存する画像がありません。続行しますか？");

namespace {

constexpr int kCasePollMs = 5;
constexpr int kKeyPollMs = 5;
constexpr int kWaitStepMs = 100;
// Once a CASE has searched this much, only the tail a later match could still start in is kept.
constexpr qsizetype kCaseKeep = 4096;

int ClampToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QString TwoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString Elapsed(const QDateTime& from, const QDateTime& to)
{
    const qint64 secs = std::max<qint64>(0, from.secsTo(to));
    return TwoDigits(secs / 3600) + QLatin1Char(':') + TwoDigits(secs / 60 % 60) + QLatin1Char(':') +
           TwoDigits(secs % 60);
}

QString TimeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString DateText(const QDate& d) { return QLocale::system().toString(d, QLocale::ShortFormat); }

// The first pair of double quotes: false when there is no closing one.
bool QuotedPair(const QString& text, qsizetype& open, qsizetype& close)
{
    open = text.indexOf(QLatin1Char('"'));
    close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    return close >= 0;
}

// NSEND and IMGSAVE take the text from the second character up to a closing quote at the
// third position or later, without a trailing CR; empty without one.
QString QuotedFromSecond(const QString& text)
{
    const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
    if (close < 2)
        return {};
    QString s = text.mid(1, close - 1);
    if (s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

} // namespace

MacroInterpreter::MacroInterpreter(MacroState& state, MacroHost& host) : m_state(state), m_host(host) {}

bool MacroInterpreter::running() const { return m_active && m_state.MacroRunning; }

bool MacroInterpreter::runFile(const QString& path, const CodePage& codePage, const QString& programFolder)
{
    if (m_active)
        return false;
    const QFileInfo info(path);
    const QString folder = info.exists() ? info.absolutePath() : programFolder;
    // Only a regular file of a sane size: a pipe chosen by mistake would hold the window in
    // its open, and a device would be read for ever.
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxFileBytes);
    if (!bytes) {
        const QString why = !info.exists()   ? QStringLiteral("No such file")
                            : !info.isFile() ? QStringLiteral("Not a regular file")
                            : info.size() > kMaxFileBytes
                                ? QStringLiteral("Larger than %1 MiB").arg(kMaxFileBytes >> 20)
                                : QStringLiteral("Cannot be read");
        m_host.notify(QStringLiteral("Cannot read the macro file %1: %2").arg(path, why));
        return false;
    }
    return runText(codePage.toText(*bytes), folder, path);
}

bool MacroInterpreter::runText(const QString& text, const QString& folder, const QString& caption)
{
    if (m_active || text.isEmpty())
        return false;
    m_folder = folder;
    begin(text, caption);
    return true;
}

void MacroInterpreter::begin(const QString& text, const QString& caption)
{
    m_caption = caption;
    m_host.runStarted(caption);
    m_elements = SplitLines(text);
    m_progressMax = ProgressMaximum(m_elements);
    m_labels = ScanLabels(m_elements);
    m_set1 = m_set2 = m_host.now();
    stopCapture();
    m_state.MacroRunning = true;
    m_active = true;
    ++m_generation;
    m_index = 0;
    m_wait = Wait::None;
    m_continue = {};
    m_host.progress(0, m_progressMax);
    resume();
}

void MacroInterpreter::finish()
{
    if (!m_active)
        return;
    m_active = false;
    m_state.MacroRunning = false;
    ++m_generation;
    stopCapture();
    m_wait = Wait::None;
    m_continue = {};
    m_labels.clear();
    m_elements.clear();
    m_caseStrings.clear();
    m_host.disarmTimer();
    m_host.runEnded();
}

void MacroInterpreter::stop() { finish(); }

QString MacroInterpreter::location() const
{
    // The lines are split with an empty element in front, so the index is the line number.
    const QString line = QStringLiteral("line ") + QString::number(m_index);
    const QString name = QFileInfo(m_caption).fileName();
    return name.isEmpty() ? line : name + QStringLiteral(", ") + line;
}

void MacroInterpreter::resume()
{
    if (m_inLoop) {
        // A completion or answer arrived while a statement was still on the stack (a host that
        // answers at once, or an event handled inside a host call): the loop below goes on.
        m_resumeAgain = true;
        return;
    }
    m_inLoop = true;
    do {
        m_resumeAgain = false;
        if (m_active && !m_state.MacroRunning)
            finish(); // cleared elsewhere: a Cancel, a failed capture
        runSlice();
    } while (m_resumeAgain && running() && m_wait == Wait::None);
    m_inLoop = false;
    // Stopped from inside a statement with nothing left to wait for: no timer or completion
    // would come back to end the run.
    if (m_active && !m_state.MacroRunning && (m_wait == Wait::None || m_wait == Wait::Yield))
        finish();
}

void MacroInterpreter::runSlice()
{
    for (int n = 0; n < kSliceStatements && running() && m_wait == Wait::None; ++n)
        step();
    if (running() && m_wait == Wait::None) {
        // Give the window its turn, as a loop of GOTOs must never starve Stop Macro.
        m_wait = Wait::Yield;
        m_host.armTimer(1);
    }
}

void MacroInterpreter::step()
{
    while (m_index < m_elements.size() && m_elements[m_index].isEmpty())
        ++m_index;
    if (m_index >= m_elements.size()) {
        finish();
        return;
    }
    if (m_state.MacroReplyCapture)
        trimCapture();
    m_host.clearTransmitBox();
    if (!running())
        return;
    const QString line = NormalizeLine(m_elements[m_index]);
    m_host.progress(std::min(m_index, m_progressMax), m_progressMax);
    continueWith([&] { execute(line); });
}

void MacroInterpreter::continueWith(const Next& k)
{
    const int index = m_index;
    const quint64 generation = m_generation;
    m_moved = false;
    k();
    // A host call that let events run may have ended this run and even started the next one;
    // that one must not be moved on by what is left of this statement.
    if (!stale(generation) && !m_moved && m_wait == Wait::None)
        goOn(index + 1);
}

void MacroInterpreter::goOn(int nextIndex)
{
    m_moved = true;
    if (nextIndex < 0)
        finish();
    else
        m_index = nextIndex;
}

void MacroInterpreter::ask(const QString& question, Next onYes)
{
    m_wait = Wait::Question;
    m_continue = std::move(onYes);
    const quint64 generation = m_generation;
    m_host.askYesNo(question, [this, generation](bool yes) {
        if (generation != m_generation || !m_active || m_wait != Wait::Question)
            return;
        if (m_askingNow) {
            m_answerNow = yes; // askInline() goes on once the host call has returned
            return;
        }
        m_wait = Wait::None;
        // A run stopped elsewhere meanwhile (a Cancel) ends here: nothing else would end it.
        if (!yes || !m_state.MacroRunning) {
            finish();
            return;
        }
        Next k = std::move(m_continue);
        m_continue = {};
        continueWith(k ? k : Next([] {}));
        resume();
    });
}

bool MacroInterpreter::askInline(const QString& question, Next onYes)
{
    m_answerNow.reset();
    m_askingNow = true;
    ask(question, std::move(onYes));
    m_askingNow = false;
    if (!m_answerNow)
        return false; // the answer comes later, through `onYes`
    const bool yes = *std::exchange(m_answerNow, std::nullopt);
    m_wait = Wait::None;
    m_continue = {};
    if (!yes || !m_state.MacroRunning) {
        finish();
        return false;
    }
    return true;
}

MacroHost::Completion MacroInterpreter::suspendOnHost()
{
    m_wait = Wait::Host;
    const quint64 generation = m_generation;
    return [this, generation](const MacroOutcome& outcome) {
        if (generation != m_generation || !m_active || m_wait != Wait::Host)
            return;
        m_wait = Wait::None;
        // The Cancel of a transfer and a capture that gave up clear MacroRunning before the
        // operation reports its end; this completion is then the run's last chance to end.
        if (outcome.kind == MacroOutcome::Cancelled || !m_state.MacroRunning) {
            finish();
            return;
        }
        goOn(m_index + 1);
        resume();
    };
}

void MacroInterpreter::onTimer()
{
    if (m_active && !m_state.MacroRunning) {
        finish();
        return;
    }
    if (!running())
        return;
    switch (m_wait) {
    case Wait::Yield: m_wait = Wait::None; break;
    case Wait::Timer: {
        if (m_state.MacroReplyCapture)
            trimCapture();
        const qint64 left = m_waitUntil - m_host.tickMs();
        if (left > 0) {
            armPoll(int(std::min<qint64>(left, kWaitStepMs)));
            return;
        }
        m_wait = Wait::None;
        goOn(m_index + 1);
        break;
    }
    case Wait::Case: checkCase(); break;
    case Wait::KeyWait: checkKeys(); break;
    default: return;
    }
    resume();
}

void MacroInterpreter::onInput()
{
    if (!running())
        return;
    if (m_wait == Wait::Case)
        checkCase();
    else if (m_wait == Wait::KeyWait)
        checkKeys();
    else
        return;
    resume();
}

void MacroInterpreter::armPoll(int ms) { m_host.armTimer(std::max(ms, 1)); }

// ---------------------------------------------------------------- lines

void MacroInterpreter::execute(const QString& line)
{
    if (line.isEmpty())
        return;
    QString first, args;
    SplitStatement(line, first, args);
    if (IsComment(first))
        return;
    switch (LookUpKeyword(first)) {
    case Keyword::None:
        if (args.contains(QLatin1Char('=')))
            assign(first, args);
        else
            ask(first + kUndefinedCommand, {});
        return;
    case Keyword::CASE: doCase(args); return;
    case Keyword::END: finish(); return;
    case Keyword::GOTO: doGoto(args); return;
    case Keyword::IF: doIf(args); return;
    case Keyword::KEYWAIT: doKeyWait(args); return;
    case Keyword::MESSAGE: doMessage(args); return;
    case Keyword::PROTOCOL: doProtocol(args); return;
    case Keyword::SEND: doSend(args); return;
    case Keyword::NSEND: doNSend(args); return;
    case Keyword::SPEED: doSpeed(args); return;
    case Keyword::TIMEOUT: doTimeout(args); return;
    case Keyword::UPLOAD: doUpload(args); return;
    case Keyword::WAIT: doWait(args); return;
    case Keyword::GETBMP: m_host.captureImage(suspendOnHost()); return;
    case Keyword::IMGSAVE: doImgSave(args); return;
    case Keyword::SAVE: doSave(args); return;
    case Keyword::TIME: doTime(args); return;
    case Keyword::FOPEN: doFopen(args); return;
    case Keyword::BREAK:
    case Keyword::INPUT:
    case Keyword::WEND:
    case Keyword::WHILE:
    case Keyword::REM: return;
    }
}

// ---------------------------------------------------------------- variables and values

bool MacroInterpreter::hasVariable(const QString& name) const
{
    return std::any_of(m_variables.begin(), m_variables.end(), [&](const Variable& v) { return v.name == name; });
}

Value MacroInterpreter::variable(const QString& name) const
{
    for (const Variable& v : m_variables) {
        if (v.name == name)
            return v.value;
    }
    return QString();
}

void MacroInterpreter::assign(const QString& name, const QString& arguments)
{
    // The value begins after the "=", so "N = 5" stores the number 5.
    const QString rest = arguments.mid(arguments.indexOf(QLatin1Char('='))).trimmed();
    qsizetype open, close;
    if (rest.contains(QLatin1Char('"'))) {
        if (!QuotedPair(rest, open, close)) {
            ask(kAssignmentString, {});
            return;
        }
        store(name, rest.mid(open + 1, close - open - 1), {});
        return;
    }
    store(name, rest.mid(1).trimmed(), {});
}

void MacroInterpreter::store(const QString& name, const QString& text, Next then)
{
    const QString key = SkipBlanks(name);
    for (Variable& v : m_variables) {
        // An existing name is always updated, also once the table is full.
        if (v.name == key) {
            v.value = StoredValue(text);
            if (then)
                then();
            return;
        }
    }
    if (int(m_variables.size()) >= kVariableSlots) {
        ask(kTooManyVariables, std::move(then));
        return;
    }
    m_variables.push_back({key, StoredValue(text)});
    if (then)
        then();
}

void MacroInterpreter::evaluate(const QString& word, std::function<void(const Value&)> then)
{
    const QString w = SkipBlanks(word);
    if (w.isEmpty()) {
        ask(kVariableName, [then] { then(QString()); });
        return;
    }
    const QChar c = w[0];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        then(LeadingNumber(w));
        return;
    }
    if (c == QLatin1Char('"')) {
        const qsizetype close = w.indexOf(QLatin1Char('"'), 1);
        if (close < 0) {
            ask(kVariableInvalid, [then] { then(QString()); });
            return;
        }
        then(ReplaceEscapes(w.mid(1, close - 1)));
        return;
    }
    if (!hasVariable(w)) {
        ask(kVariableNotFound, [then] { then(QString()); });
        return;
    }
    then(variable(w));
}

// ---------------------------------------------------------------- jumps

int MacroInterpreter::lookUpLabel(const QString& target) const
{
    if (!running() || target.startsWith(QLatin1Char('*')))
        return -1;
    const qsizetype space = target.indexOf(QLatin1Char(' '));
    const QString name = space < 0 ? target : target.left(space);
    for (const Label& l : m_labels) {
        if (l.name == name)
            return l.index;
    }
    return -1;
}

void MacroInterpreter::jump(const QString& target, std::function<void(int)> then)
{
    const QString t = SkipBlanks(target);
    if (t.isEmpty()) {
        ask(kLabelName, [this, then] { then(lookUpLabel(QString())); });
        return;
    }
    then(lookUpLabel(t));
}

void MacroInterpreter::doGoto(const QString& args)
{
    const int r = m_result;
    const QStringList names = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Index 0 and 1 of a CASE both lead to the first name; from 2 on the r-th name.
    const int need = r <= 1 ? 1 : r;
    if (names.size() < need) {
        ask(kLabelsShort, {});
        return;
    }
    m_result = 0;
    jump(names[need - 1], [this](int index) { goOn(index); });
}

void MacroInterpreter::doIf(const QString& args)
{
    const QStringList words = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() > 10 || words.size() < 3 || words[1] != QLatin1String("==") ||
        !(hasVariable(words[0]) || hasVariable(words[2]))) {
        ask(kIfInvalid, {});
        return;
    }
    const int index = m_index;
    evaluate(words[0], [this, words, index](const Value& a) {
        evaluate(words[2], [this, words, index, a](const Value& b) {
            if (!SameValue(a, b)) {
                goOn(index + 1);
                return;
            }
            const QString target = words.value(3) == QLatin1String("then") ? words.value(4) : words.value(3);
            // An unknown label gives -1 here, so the macro starts again from its first line.
            jump(target, [this](int found) { goOn(found + 1); });
        });
    });
}

// ---------------------------------------------------------------- replies

void MacroInterpreter::startCapture()
{
    m_state.MacroReplies.clear();
    m_state.MacroReplyCapture = true;
    m_state.MacroRepliesDropped = 0;
    m_droppedSeen = 0;
    m_seen = 0;
}

void MacroInterpreter::stopCapture()
{
    m_state.MacroReplyCapture = false;
    m_state.MacroReplies.clear();
    m_state.MacroRepliesDropped = 0;
    m_droppedSeen = 0;
    m_seen = 0;
}

void MacroInterpreter::followDrops()
{
    // The receive path cuts the front off a capture that grows past its limit.
    const qsizetype dropped = m_state.MacroRepliesDropped - m_droppedSeen;
    m_droppedSeen = m_state.MacroRepliesDropped;
    if (dropped > 0)
        m_seen = std::max<qsizetype>(0, m_seen - dropped);
}

void MacroInterpreter::trimCapture()
{
    followDrops();
    QString& replies = m_state.MacroReplies;
    if (replies.size() <= kCaptureLimit)
        return;
    // A reader that keeps streaming: only the newest part can matter to a CASE still to come.
    const qsizetype drop = replies.size() - kCaptureLimit / 2;
    replies.remove(0, drop);
    m_seen = std::max<qsizetype>(0, m_seen - drop);
}

void MacroInterpreter::doCase(const QString& args)
{
    const QStringList strings = QuotedStrings(args);
    if (strings.isEmpty()) {
        ask(kBadString, [this] { startCaseWait({}); });
        return;
    }
    if (strings.size() >= 11) {
        ask(kCaseTooMany, [this, strings] { startCaseWait(strings); });
        return;
    }
    startCaseWait(strings);
}

void MacroInterpreter::startCaseWait(QStringList strings)
{
    m_caseStrings = std::move(strings);
    m_result = int(m_caseStrings.size());
    // The SEND before has already started the capture, so a prompt reply is kept; a CASE
    // without one starts it here.
    if (!m_state.MacroReplyCapture)
        startCapture();
    m_seen = 0;
    m_lastChange = m_host.tickMs();
    m_wait = Wait::Case;
    checkCase();
}

void MacroInterpreter::checkCase()
{
    followDrops();
    QString& replies = m_state.MacroReplies;
    if (replies.size() < m_seen)
        m_seen = 0; // emptied by someone else: look at all of it again
    if (replies.size() > m_seen) {
        qsizetype longest = 1;
        for (int i = 0; i < m_caseStrings.size(); ++i) {
            const QString& s = m_caseStrings[i];
            longest = std::max(longest, s.size());
            if (s.isEmpty())
                continue;
            // Only what is new, plus the tail a match could have begun in.
            const qsizetype from = std::max<qsizetype>(0, m_seen - (s.size() - 1));
            if (replies.indexOf(s, from) >= 0) {
                m_result = i;
                stopCapture();
                m_wait = Wait::None;
                goOn(m_index + 1);
                return;
            }
        }
        m_seen = replies.size();
        m_lastChange = m_host.tickMs();
        if (replies.size() > kCaseKeep && replies.size() > longest) {
            const qsizetype drop = replies.size() - (longest - 1);
            replies.remove(0, drop);
            m_seen -= drop;
        }
    }
    if (m_host.tickMs() - m_lastChange > m_state.MacroTimeout) {
        // RESULT keeps the string count: no match.
        stopCapture();
        m_wait = Wait::None;
        goOn(m_index + 1);
        return;
    }
    armPoll(kCasePollMs);
}

void MacroInterpreter::doTimeout(const QString& args)
{
    evaluate(args, [this](const Value& v) {
        const double secs =
            std::holds_alternative<double>(v) ? std::get<double>(v) : LeadingNumber(std::get<QString>(v));
        m_state.MacroTimeout = ClampToInt(secs * 1000.0);
        startCapture();
    });
}

// ---------------------------------------------------------------- sending

void MacroInterpreter::doSend(const QString& args)
{
    const QStringList strings = QuotedStrings(args);
    if (strings.isEmpty()) {
        ask(kBadString, [this] { m_result = -1; });
        return;
    }
    if (strings.size() >= 11) {
        ask(kSendTooMany, [this, strings] { sendChosen(strings); });
        return;
    }
    sendChosen(strings);
}

void MacroInterpreter::sendChosen(const QStringList& strings)
{
    const int last = int(strings.size()) - 1;
    if (strings.size() == 1)
        m_result = 0;
    if (m_result > last)
        m_result = last;
    const QString text = ReplaceEscapes(strings[std::max(m_result, 0)]);
    m_host.clearTransmitBox();
    // Capture from here on, so the CASE that follows sees a reply that comes back at once.
    startCapture();
    m_host.writeEchoed(text);
}

void MacroInterpreter::doNSend(const QString& args)
{
    const QString command = QuotedFromSecond(ReplaceEscapes(SkipBlanks(args)));
    m_host.clearTransmitBox();
    if (command.isEmpty())
        return;
    startCapture();
    m_host.dispatchQuietly(command, suspendOnHost());
}

void MacroInterpreter::doSpeed(const QString& args)
{
    m_host.dispatch(QString::number(LeadingNumber(args), 'g', 15) + QStringLiteral("bps"), suspendOnHost());
}

// ---------------------------------------------------------------- messages and time

void MacroInterpreter::doMessage(const QString& args)
{
    const QString a = ReplaceEscapes(args);
    qsizetype open, close;
    if (QuotedPair(a, open, close)) {
        QString text = ReplaceEscapes(a.mid(open + 1, close - open - 1));
        if (a.indexOf(QLatin1String("+CRLF"), close + 1) >= 0)
            text += QLatin1String("\r\n");
        m_host.showText(text);
        return;
    }
    messageItems(a.toUpper().split(QLatin1Char('+')), 0, QString());
}

void MacroInterpreter::messageItems(const QStringList& items, int from, QString text)
{
    const QDateTime now = m_host.now();
    for (int i = from; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        if (item == QLatin1String("CR"))
            text += QLatin1Char('\r');
        else if (item == QLatin1String("CRLF"))
            text += QLatin1String("\r\n");
        else if (item == QLatin1String("LF"))
            text += QLatin1Char('\n');
        else if (item == QLatin1String("DATE"))
            text += DateText(now.date());
        else if (item == QLatin1String("TIME"))
            text += TimeText(now.time());
        else if (item == QLatin1String("SET1") || item == QLatin1String("SET2")) {
            const QDateTime& t = item == QLatin1String("SET1") ? m_set1 : m_set2;
            text += DateText(t.date()) + QLatin1Char(' ') + TimeText(t.time());
        } else if (item == QLatin1String("PAS1"))
            text += Elapsed(m_set1, now);
        else if (item == QLatin1String("PAS2"))
            text += Elapsed(m_set2, now);
        else if (item == QLatin1String("RESULT"))
            text += QString::number(m_result);
        else if (!askInline(kBadString, [this, items, i, text] { messageItems(items, i + 1, text); }))
            return;
        // else: answered Yes at once; the item is skipped here rather than one call deeper
        // per item, which a long line of unknown items would take to the end of the stack.
    }
    m_host.showText(text);
}

void MacroInterpreter::doTime(const QString& args)
{
    if (ReplaceEscapes(args).trimmed() == QLatin1String("SET2"))
        m_set2 = m_host.now();
    else
        m_set1 = m_host.now();
}

void MacroInterpreter::doWait(const QString& args)
{
    const double secs = LeadingNumber(args);
    if (!(secs > 0))
        return;
    const qint64 ms = qint64(std::min(secs * 1000.0, 1e12));
    m_waitUntil = m_host.tickMs() + ms;
    m_wait = Wait::Timer;
    armPoll(int(std::min<qint64>(ms, kWaitStepMs)));
}

void MacroInterpreter::doKeyWait(const QString& args)
{
    m_state.MacroKeys.clear();
    m_host.clearTransmitBox();
    m_continue = [this, name = args] { store(name, m_state.MacroKeys, {}); };
    m_wait = Wait::KeyWait;
    armPoll(kKeyPollMs);
}

void MacroInterpreter::checkKeys()
{
    if (m_state.MacroKeys.isEmpty()) {
        armPoll(kKeyPollMs);
        return;
    }
    m_wait = Wait::None;
    Next k = std::move(m_continue);
    m_continue = {};
    continueWith(k ? k : Next([] {}));
}

// ---------------------------------------------------------------- the link's frame

void MacroInterpreter::doProtocol(const QString& args)
{
    qsizetype open, close;
    if (!QuotedPair(args, open, close)) {
        ask(kProtocolInvalid, {});
        return;
    }
    const QString code = args.mid(open + 1, close - open - 1);
    const QString parity = code.mid(0, 1);
    const QString bits = code.mid(1, 1);
    const QString stopCode = code.mid(2, 1);
    const QString stop = stopCode == QLatin1String("1")   ? QStringLiteral("1")
                         : stopCode == QLatin1String("2") ? QStringLiteral("1.5")
                         : stopCode == QLatin1String("3") ? QStringLiteral("2")
                                                          : stopCode;
    // Checked before the link is touched: a code the port cannot take must not close a
    // working link.
    const bool valid = code.size() >= 3 && QStringLiteral("NEOMS").contains(parity.toUpper()) &&
                       bits >= QLatin1String("5") && bits <= QLatin1String("8") &&
                       (stop == QLatin1String("1") || stop == QLatin1String("1.5") || stop == QLatin1String("2"));
    if (!valid) {
        ask(kProtocolInvalid, {});
        return;
    }
    const QString settings = m_host.serialSettings();
    const qsizetype comma = settings.indexOf(QLatin1Char(','));
    const QString speed = comma < 0 ? settings + QLatin1Char(',') : settings.left(comma + 1);
    m_host.reopenWithSettings(speed + parity + QLatin1Char(',') + bits + QLatin1Char(',') + stop, suspendOnHost());
}

// ---------------------------------------------------------------- files

QString MacroInterpreter::resolveFile(const QString& name) const
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')) ||
        name.contains(QLatin1Char(':')))
        return name;
    const QString inFolder = m_folder + QLatin1Char('/') + name;
    return QFileInfo::exists(inFolder) ? inFolder : name;
}

void MacroInterpreter::doUpload(const QString& args)
{
    qsizetype open, close;
    if (!QuotedPair(args, open, close)) {
        ask(kUploadFailed, {});
        return;
    }
    // A file that did not go out whole is not passed over silently: what follows an upload
    // (an update script's flash write) would act on a cut or missing file. The user decides.
    MacroHost::Completion next = suspendOnHost();
    const quint64 generation = m_generation;
    m_host.sendTextFile(resolveFile(args.mid(open + 1, close - open - 1)),
                        [this, generation, next = std::move(next)](const MacroOutcome& outcome) {
                            if (outcome.kind != MacroOutcome::Failed || stale(generation) || m_wait != Wait::Host ||
                                !m_state.MacroRunning) {
                                next(outcome);
                                return;
                            }
                            ask(kUploadFailed, {});
                        });
}

void MacroInterpreter::doFopen(const QString& args)
{
    qsizetype open, close;
    if (!QuotedPair(args, open, close)) {
        ask(kFopenFailed, {});
        return;
    }
    const QString path = resolveFile(args.mid(open + 1, close - open - 1));
    const QString mode = args.mid(close + 1).trimmed().toUpper();
    if (mode == QLatin1String("BU"))
        m_host.sendBinaryFile(path, suspendOnHost());
    else if (mode == QLatin1String("BD"))
        return;
    else if (mode == QLatin1String("UPLOAD"))
        m_host.sendTextFile(path, suspendOnHost());
    else
        m_host.openLog(path);
}

void MacroInterpreter::doImgSave(const QString& args)
{
    QString name = QuotedFromSecond(ReplaceEscapes(SkipBlanks(args)));
    if (name.isEmpty())
        name = QStringLiteral("MACRO.BMP");
    // A relative name lands beside the macro, not in whatever the current folder happens to be.
    if (QFileInfo(name).isRelative() && !name.startsWith(QLatin1Char('\\')))
        name = m_folder + QLatin1Char('/') + name;
    if (m_host.saveImage(name) == MacroHost::SaveImageResult::NoPicture)
        ask(kNoPicture, {});
}

void MacroInterpreter::doSave(const QString& args)
{
    QString path = args;
    const qsizetype open = args.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        const qsizetype close = args.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0) {
            path = m_folder + QStringLiteral("/MACRO.S");
        } else {
            path = args.mid(open + 1, close - open - 1);
            if (!path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/')))
                path = m_folder + QLatin1Char('/') + path;
        }
    }
    m_host.saveConfiguration(path, suspendOnHost());
}
