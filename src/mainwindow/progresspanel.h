#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

// Texts of the progress display every transfer shows (file sending, picture reception).
namespace progresstext {

// Start time of day, "HH:MM:SS" on the 24-hour clock.
QString startTime(const QTime& t);
// Whole number grouped by thousands with ",": 1234567 → "1,234,567", 0 → "0".
QString count(qint64 n);
// The total label: " Bytes / " + count + " Bytes".
QString totalText(qint64 total);
// Elapsed time as minutes and seconds "mm:ss", the last five characters of the h:mm:ss
// time of day of the difference (so hours drop out and 24 h wraps).
QString elapsed(qint64 ms);
// Bar tooltip "Remaining:" + integer part of (100 − percent done) + "%"; none while the
// percentage is still 0 or the total is unknown.
std::optional<QString> remainingTip(qint64 done, qint64 total);
// File sends redraw the bar only once the part not yet shown exceeds 1/500 of the total.
bool shouldUpdate(qint64 doneSinceLast, qint64 total);

} // namespace progresstext

// The progress panel `picTransInfo` of the bottom strip. The panel and `lblProgress` are
// visible exactly while the bar is (setBarVisible).
class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent = nullptr);

    QProgressBar* prgRxImage = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblStatus = nullptr;
    std::array<QLabel*, 4> lblTime{}; // 0 start time, 1 elapsed, 2 "Start ", 3 " / Progress "
    std::array<QLabel*, 2> lblSize{}; // 0 bytes done, 1 " Bytes / " + total

    // Time source, replaceable so tests need no clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Shows or hides the bar, and with it `lblProgress` and the panel.
    void setBarVisible(bool visible);
    bool barVisible() const;

    // The status text beside the bar ("Sending", a capture's step ...).
    void setStatus(const QString& text);
    // Empties the status, progress, time and size labels and hides the captions.
    void clear();

    // Transfer start: stores and shows the start time, shows "Start ", sets the total.
    void start(qint64 total);
    // The total once known (picture reception learns it from the first block).
    void setTotal(qint64 total);
    // Byte count, elapsed time and " / Progress " (every update).
    void showDone(qint64 done);
    // The bar's value and its tooltip (thinned updates).
    void setBarValue(qint64 done);
    // showDone + setBarValue.
    void update(qint64 done);

    QDateTime startedAt() const { return m_start; }
    qint64 total() const { return m_total; }

private:
    std::function<QDateTime()> m_clock;
    QDateTime m_start;
    qint64 m_total = 0;
    qint64 m_scale = 1; // QProgressBar counts in int; big files are shown scaled down
};
