#include "mainwindow/windowmacrohost.h"

#include "commands/configsave.h"

#include "app/tickcount.h"
#include "app/appstate.h"
#include "app/programpaths.h"
#include "commands/dispatcher.h"
#include "image/picturestore.h"
#include "link/linkreopen.h"
#include "link/transmitpath.h"
#include "mainwindow/logfile.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/transmitrow.h"
#include "transfer/filesending.h"
#include "transfer/transferservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

namespace {

// Closing the link and waiting before reopening gives a reader time to follow the new frame;
// each open is given a moment before it counts as failed.
constexpr LinkReopen::Pacing kFrameChangePacing{500, 0, 200};

} // namespace

WindowMacroHost::Prompts WindowMacroHost::standardPrompts(QWidget* parent, const QString& title)
{
    Prompts p;
    p.chooseMacroFile = [parent] {
        QString selected = QStringLiteral("Mcro-file (*.prm)");
        return QFileDialog::getOpenFileName(parent, kDialogTitle, QString(), kDialogFilter, &selected);
    };
    p.warn = [parent, title](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    p.ask = [parent, title](const QString& question, std::function<void(bool)> answer) {
        // Not exec(): the run is suspended anyway, and a nested event loop here would sit
        // under every handler the window runs meanwhile.
        auto* box = new QMessageBox(QMessageBox::Warning, title, question, QMessageBox::Yes | QMessageBox::No, parent);
        box->setObjectName(kQuestionName);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, answer] { answer(box->standardButton(box->clickedButton()) == QMessageBox::Yes); });
        box->open();
    };
    return p;
}

WindowMacroHost::WindowMacroHost(Parts parts, Prompts prompts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_prompts(std::move(prompts)), m_interp(m_parts.state, *this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_interp.onTimer(); });
    connect(&m_parts.bar, &MacroBar::stopClicked, this, &WindowMacroHost::StopMacro);
}

WindowMacroHost::~WindowMacroHost()
{
    // Completions still held by pending timers must not reach a dead interpreter.
    m_timer.stop();
}

QString WindowMacroHost::programFolder() const { return ProgramPaths::programFolder(); }

CodePage WindowMacroHost::codePage() const { return CodePage::forSystem(m_parts.state.settings.JapaneseSystem); }

// ---------------------------------------------------------------- entry points

void WindowMacroHost::ExecMacroFile(const QString& fileName)
{
    if (m_parts.state.MacroRunning)
        return;
    QString name = fileName;
    if (name.isEmpty()) {
        for (;;) {
            name = m_prompts.chooseMacroFile ? m_prompts.chooseMacroFile() : QString();
            if (name.isEmpty())
                return;
            if (QFileInfo::exists(name))
                break;
            if (m_prompts.warn)
                m_prompts.warn(name + kNotFound);
        }
    }
    RunDroppedMacro(name);
}

void WindowMacroHost::RunDroppedMacro(const QString& fileName)
{
    if (m_parts.state.MacroRunning)
        return;
    m_parts.setBusyIndicator(2);
    m_busyBracket = true;
    if (!RunMacroFile(fileName) && m_busyBracket) {
        m_busyBracket = false;
        m_parts.setBusyIndicator(-11);
        m_parts.transmit.focusBox();
    }
}

bool WindowMacroHost::RunMacroFile(const QString& fileName)
{
    return m_interp.runFile(fileName, codePage(), programFolder());
}

bool WindowMacroHost::RunMacroText(const QString& text, const QString& caption)
{
    return m_interp.runText(text, programFolder(), caption);
}

void WindowMacroHost::StopMacro()
{
    if (m_parts.transfers.running())
        m_parts.transfers.cancel();
    m_parts.state.MacroRunning = false;
    m_interp.stop();
}

// ---------------------------------------------------------------- the link and the views

void WindowMacroHost::writeEchoed(const QString& text) { m_parts.tx.fncTx(text); }

void WindowMacroHost::dispatch(const QString& key, Completion done)
{
    m_parts.dispatcher.ClickCommandMenu(key, [done = std::move(done)] { done(MacroOutcome::done()); });
}

void WindowMacroHost::dispatchQuietly(const QString& key, Completion done)
{
    // Replies to the command are collected, not shown; the dispatcher then sends a plain
    // command framed without echo.
    m_parts.state.ReplyCapture = 1;
    m_parts.dispatcher.ClickCommandMenu(key);
    // A key may have started a job that runs on after the dispatcher returned (a configuration
    // save, a file send): the capture stays as it is while the job runs (the save uses it
    // itself) and the macro goes on only once the job has ended, whatever its result.
    auto finish = std::make_shared<Completion>([this, done = std::move(done)](const MacroOutcome&) {
        m_parts.state.ReplyCapture = 0;
        done(MacroOutcome::done());
    });
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto once = [finish, connection] {
        QObject::disconnect(*connection);
        if (auto f = std::exchange(*finish, {}))
            f(MacroOutcome::done());
    };
    if (m_parts.config.running()) {
        *connection = connect(&m_parts.config, &ConfigSave::finished, this, once);
        return;
    }
    if (m_parts.transfers.running()) {
        *connection = connect(&m_parts.transfers, &TransferService::lockChanged, this, [once](bool locked) {
            if (!locked)
                once();
        });
        return;
    }
    once();
}

void WindowMacroHost::showText(const QString& text) { m_parts.views.showBoth(text); }

void WindowMacroHost::clearTransmitBox() { m_parts.transmit.clearText(); }

// ---------------------------------------------------------------- files and pictures

bool WindowMacroHost::openLog(const QString& path) { return m_parts.log.fncLogOpen(path); }

void WindowMacroHost::notAvailable(const QString& what, Completion& done)
{
    m_parts.window.reportNotAvailable(what);
    done(MacroOutcome::notAvailable(what));
}

namespace {

MacroOutcome FromSend(filesend::Outcome outcome)
{
    switch (outcome) {
    case filesend::Outcome::Sent: return MacroOutcome::done();
    case filesend::Outcome::Cancelled: return {MacroOutcome::Cancelled, filesend::OutcomeText(outcome)};
    default:
        // The sender has shown its own message; the macro goes on with its next line.
        return MacroOutcome::failed(filesend::OutcomeText(outcome));
    }
}

} // namespace

void WindowMacroHost::sendTextFile(const QString& path, Completion done)
{
    m_parts.files.sendTextFile(path, 2, true, [done = std::move(done)](filesend::Outcome o) { done(FromSend(o)); });
}

void WindowMacroHost::sendBinaryFile(const QString& path, Completion done)
{
    m_parts.files.sendBinaryFile(path, 2, true, [done = std::move(done)](filesend::Outcome o) { done(FromSend(o)); });
}

void WindowMacroHost::captureImage(Completion done)
{
    auto shared = std::make_shared<Completion>(std::move(done));
    if (!m_parts.captureSingle([shared](const MacroOutcome& o) { (*shared)(o); }))
        notAvailable(QStringLiteral("Picture capture"), *shared);
}

MacroHost::SaveImageResult WindowMacroHost::saveImage(const QString& path)
{
    // An empty store holds a single NUL byte; saving it would replace the file with that byte.
    if (m_parts.state.ImageBytes[0].size() <= 1)
        return SaveImageResult::NoPicture;
    return m_parts.pictures.fncSaveDIB(path, 0) ? SaveImageResult::Saved : SaveImageResult::Failed;
}

void WindowMacroHost::saveConfiguration(const QString& path, Completion done)
{
    m_parts.config.save(path, [done = std::move(done)](ConfigSave::Outcome o) {
        switch (o) {
        case ConfigSave::Outcome::Saved: done(MacroOutcome::done()); break;
        case ConfigSave::Outcome::Cancelled: done({MacroOutcome::Cancelled, ConfigSave::OutcomeText(o)}); break;
        default: done(MacroOutcome::failed(ConfigSave::OutcomeText(o))); break;
        }
    });
}

// ---------------------------------------------------------------- the link's frame

QString WindowMacroHost::serialSettings() const { return m_parts.state.settings.SerialSettings; }

void WindowMacroHost::reopenWithSettings(const QString& settings, Completion done)
{
    const int attempts = m_parts.state.IsLinkUp() ? 10 : 2;
    m_parts.dispatcher.linkReopen().start(
        [this, settings] { m_parts.state.settings.SerialSettings = settings; }, attempts, kFrameChangePacing,
        [done = std::move(done)](bool up) {
            done(up ? MacroOutcome::done() : MacroOutcome::failed(QStringLiteral("link not open")));
        });
}

// ---------------------------------------------------------------- the user and time

void WindowMacroHost::askYesNo(const QString& question, std::function<void(bool)> answer)
{
    if (m_prompts.ask)
        m_prompts.ask(question, std::move(answer));
    else
        answer(false);
}

void WindowMacroHost::notify(const QString& text)
{
    if (m_prompts.warn)
        m_prompts.warn(text);
}

qint64 WindowMacroHost::tickMs() const { return TickCount(); }

QDateTime WindowMacroHost::now() const { return QDateTime::currentDateTime(); }

void WindowMacroHost::armTimer(int ms) { m_timer.start(ms); }

void WindowMacroHost::disarmTimer() { m_timer.stop(); }

// ---------------------------------------------------------------- the macro bar

void WindowMacroHost::runStarted(const QString& name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_parts.bar.start(MacroBar::kExecuteCaption, name, programFolder());
    m_parts.transmit.clearText();
    m_parts.lockWindow(true);
    m_locked = true;
}

void WindowMacroHost::progress(int value, int maximum) { m_parts.bar.setProgress(value, maximum); }

void WindowMacroHost::runEnded()
{
    m_timer.stop();
    if (m_locked) {
        m_locked = false;
        m_parts.lockWindow(false);
    }
    m_parts.bar.finish();
    // A question still open belongs to the run that has just ended; its answer would be ignored.
    if (parent()) {
        for (QMessageBox* box : parent()->findChildren<QMessageBox*>(kQuestionName))
            box->close();
    }
    QApplication::restoreOverrideCursor();
    if (m_busyBracket) {
        m_busyBracket = false;
        m_parts.setBusyIndicator(-11);
        m_parts.transmit.focusBox();
    }
    emit runFinished();
}
