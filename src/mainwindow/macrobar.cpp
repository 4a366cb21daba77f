/*
 * Builds the row of macro labels, progress bar and Stop Macro button, hidden until start shows it.
 * start records the start time from m_clock, which setClock can replace, and runs a 500 ms timer
 * whose tick rewrites the elapsed label from that start time. finish stops the timer and hides the
 * bar. ShortName and ElapsedText are pure helpers for the file label and the elapsed text.
 */
#include "mainwindow/macrobar.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The default clock is the system time; setClock swaps it, for example for fixed test times.
MacroBar::MacroBar(QWidget* parent) : QWidget(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("picTool1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    auto label = [this, row](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        row->addWidget(l);
        return l;
    };
    lblMacro0 = label("lblMacro0");
    lblMacro1 = label("lblMacro1");
    lblMacroStart = label("lblMacroStart");
    lblMacroTime = label("lblMacroTime");
    prgMacro = new QProgressBar(this);
    prgMacro->setObjectName(QStringLiteral("prgMacro"));
    prgMacro->setTextVisible(false);
    prgMacro->setFixedWidth(120);
    row->addWidget(prgMacro);
    cmdMacro = new QPushButton(QStringLiteral("Stop Macro"), this);
    cmdMacro->setObjectName(QStringLiteral("cmdMacro"));
    row->addWidget(cmdMacro);
    connect(cmdMacro, &QPushButton::clicked, this, &MacroBar::stopClicked);

    tmrMacro.setObjectName(QStringLiteral("tmrMacro"));
    tmrMacro.setInterval(500);
    connect(&tmrMacro, &QTimer::timeout, this, &MacroBar::tick);
    // The bar stays hidden until start() runs.
    hide();
}

void MacroBar::start(const QString& caption, const QString& name, const QString& programFolder)
{
    tmrMacro.stop();
    m_started = m_clock();
    lblMacro0->setText(caption);
    // Whether the file exists decides how ShortName builds the head of the name.
    lblMacro1->setText(ShortName(name, QFileInfo::exists(name), programFolder));
    lblMacro1->setToolTip(name);
    lblMacroStart->setText(QStringLiteral("Start ") + m_started.time().toString(QStringLiteral("HH:mm:ss")));
    lblMacroTime->setText(QStringLiteral("Progress ") + ElapsedText(0));
    // A range of 0 to 1 at value 0 shows an empty bar until the first setProgress.
    prgMacro->setRange(0, 1);
    prgMacro->setValue(0);
    prgMacro->show();
    tmrMacro.start();
    show();
}

void MacroBar::setProgress(int value, int maximum)
{
    // A maximum of 0 or less becomes 1; a QProgressBar with a 0 to 0 range would show a busy
    // indicator instead.
    const int max = std::max(maximum, 1);
    prgMacro->setRange(0, max);
    prgMacro->setValue(std::clamp(value, 0, max));
    // For value 1 of maximum 3, the text is "33.3333" cut to five characters, giving the tool tip
    // "33.33%". For 100 of 100, it gives "100%".
    prgMacro->setToolTip(QString::number(double(value) * 100.0 / max, 'g', 6).left(5) + QLatin1Char('%'));
}

void MacroBar::finish()
{
    tmrMacro.stop();
    prgMacro->hide();
    hide();
}

void MacroBar::tick()
{
    lblMacroTime->setText(QStringLiteral("Progress ") + ElapsedText(m_started.msecsTo(m_clock())));
}

QString MacroBar::ElapsedText(qint64 ms)
{
    // Negative spans show 0. For 3,723,000 ms the text is "01:02:03". Hours do not wrap, so 90,000
    // s shows "25:00:00".
    const qint64 s = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString MacroBar::ShortName(const QString& path, bool exists, const QString& programFolder)
{
    // Names under 24 characters are shown whole.
    if (path.size() < 24)
        return path;
    const QString sep = QStringLiteral("/");
    const qsizetype lastSep = path.lastIndexOf(QLatin1Char('/'));
    const QString tail = path.mid(lastSep + 1);
    QString head;
    if (exists) {
        // The root or drive and the first folder: the first separator from the fourth character on.
        const qsizetype cut = path.indexOf(QLatin1Char('/'), 3);
        head = cut < 0 ? QString() : path.left(cut + 1);
    } else {
        // A missing file is shown under the program folder, not under its own folders.
        head = programFolder.endsWith(sep) ? programFolder : programFolder + sep;
    }
    // When the head and the tail already make up the whole path, nothing is left to elide, so no
    // "..." is added.
    if (path == head + tail)
        return path;
    return head + QStringLiteral("...") + sep + tail;
}
