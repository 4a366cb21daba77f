/*
 * Formats transfer progress texts with the progresstext functions and shows them on a row of
 * labels around a progress bar. start stamps the start time from m_clock and sets the total. After
 * that, update shows the done count, the elapsed time and the bar value. setTotal divides large
 * totals by m_scale so they fit QProgressBar's int range. clear empties the texts and hides the
 * Start and Progress captions until a transfer starts.
 */
#include "mainwindow/progresspanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <limits>

namespace progresstext {

QString startTime(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

QString count(qint64 n)
{
    // The digits are grouped from the right: for 1234567 (7 digits), commas go in at index 4, then
    // at index 1, giving "1,234,567". The sign is added back afterwards.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString totalText(qint64 total) { return QStringLiteral(" Bytes / ") + count(total) + QStringLiteral(" Bytes"); }

QString elapsed(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    // Wraps at one day. right(5) keeps only minutes and seconds: 125 s gives "0:02:05", shown as
    // "02:05", and 3,723 s shows "02:03".
    const qint64 secs = (ms / 1000) % 86400;
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(secs / 3600)
                            .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(secs % 60, 2, 10, QLatin1Char('0'));
    return hms.right(5);
}

std::optional<QString> remainingTip(qint64 done, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    // Done 250 of 1000 is 25%, giving "Remaining:75%". Done 1 of 3 is 33.33%, and floor(66.67)
    // gives 66. At 0% there is no tip.
    const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(total);
    if (percent == 0.0)
        return std::nullopt;
    const auto remaining = static_cast<qint64>(std::floor(100.0 - percent));
    return QStringLiteral("Remaining:") + QString::number(remaining) + QLatin1Char('%');
}

// Compares the bytes since the last update with a five-hundredth of the total. For a total of
// 1,000,000 the threshold is 2000, so 2001 bytes returns true and 2000 returns false.
bool shouldUpdate(qint64 doneSinceLast, qint64 total)
{
    // An empty file has nothing to thin; without this the ratio would divide by zero.
    if (total <= 0)
        return doneSinceLast > 0;
    // doneSinceLast × 500 / total > 1, in integers and without overflow.
    return doneSinceLast > total / 500;
}

} // namespace progresstext

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picTransInfo"));
    // Supplies the current time for both the start stamp and the elapsed time.
    m_clock = [] { return QDateTime::currentDateTime(); };

    prgRxImage = new QProgressBar(this);
    prgRxImage->setObjectName(QStringLiteral("prgRxImage"));
    prgRxImage->setTextVisible(false);
    prgRxImage->setRange(0, 100);
    lblProgress = makeLabel(this, "lblProgress");
    lblStatus = makeLabel(this, "lblStatus");
    lblTime[0] = makeLabel(this, "lblTime0");
    lblTime[1] = makeLabel(this, "lblTime1");
    lblTime[2] = makeLabel(this, "lblTime2", QStringLiteral("Start "));
    lblTime[3] = makeLabel(this, "lblTime3", QStringLiteral(" / Progress "));
    lblSize[0] = makeLabel(this, "lblSize0");
    lblSize[1] = makeLabel(this, "lblSize1");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    row->addWidget(lblStatus);
    // Stretch 1 lets the bar take all spare width in the row.
    row->addWidget(prgRxImage, 1);
    row->addWidget(lblProgress);
    row->addWidget(lblTime[2]);
    row->addWidget(lblTime[0]);
    row->addWidget(lblTime[3]);
    row->addWidget(lblTime[1]);
    row->addSpacing(6);
    row->addWidget(lblSize[0]);
    row->addWidget(lblSize[1]);

    // Starts with empty texts and the Start and Progress captions hidden.
    clear();
}

void ProgressPanel::setBarVisible(bool visible)
{
    prgRxImage->setVisible(visible);
    lblProgress->setVisible(visible);
    // Hiding the bar also hides the whole panel.
    setVisible(visible);
}

// isHidden, unlike isVisible, does not depend on whether the panel's parent is shown.
bool ProgressPanel::barVisible() const { return !prgRxImage->isHidden(); }

void ProgressPanel::setStatus(const QString& text) { lblStatus->setText(text); }

void ProgressPanel::clear()
{
    lblStatus->clear();
    lblProgress->clear();
    lblTime[0]->clear();
    lblTime[1]->clear();
    lblSize[0]->clear();
    lblSize[1]->clear();
    lblTime[2]->hide();
    lblTime[3]->hide();
    prgRxImage->setToolTip(QString());
}

void ProgressPanel::start(qint64 total)
{
    m_start = m_clock();
    lblTime[0]->setText(progresstext::startTime(m_start.time()));
    lblTime[2]->show();
    prgRxImage->setToolTip(QString()); // the last transfer's "Remaining:" is no news
    setTotal(total);
}

void ProgressPanel::setTotal(qint64 total)
{
    m_total = total;
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    // A total of 5,000,000,000 exceeds 2,147,483,647, so the scale is 5e9 / intMax + 1 = 3 and the
    // bar's maximum becomes 1,666,666,666.
    m_scale = total > intMax ? total / intMax + 1 : 1;
    // A negative total gives an empty 0 to 0 range.
    prgRxImage->setRange(0, static_cast<int>(std::max<qint64>(total, 0) / m_scale));
    prgRxImage->setValue(0);
    lblSize[1]->setText(progresstext::totalText(total));
}

void ProgressPanel::showDone(qint64 done)
{
    lblSize[0]->setText(progresstext::count(done));
    // Elapsed time is measured from the stamp set by start().
    lblTime[1]->setText(progresstext::elapsed(m_start.msecsTo(m_clock())));
    lblTime[3]->show();
    lblProgress->clear();
}

void ProgressPanel::setBarValue(qint64 done)
{
    // Done is clamped to the range 0 to total, so 1200 of 1000 shows a full bar, and the tip below
    // uses the clamped value.
    const qint64 shown = std::clamp<qint64>(done, 0, std::max<qint64>(m_total, 0));
    prgRxImage->setValue(static_cast<int>(shown / m_scale));
    // At 0% no tip is produced, and the one already shown stays, which start() has emptied.
    if (const auto tip = progresstext::remainingTip(shown, m_total))
        prgRxImage->setToolTip(*tip);
}

void ProgressPanel::update(qint64 done)
{
    showDone(done);
    setBarValue(done);
}
