#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The macro bar `picTool(1)` of the toolbar strip: what runs (" Execute macro -" and the file),
// since when and for how long, how far, and the Stop Macro button. A configuration save may
// show its own progress on it too; the bar only displays and reports the button.
class MacroBar : public QWidget {
    Q_OBJECT
public:
    explicit MacroBar(QWidget* parent = nullptr);

    static inline const QString kExecuteCaption = QStringLiteral(" Execute macro -");

    // Shows the bar with `caption` and `name` (shortened, the full name as tool tip), the start
    // time and an elapsed time of 00:00:00, and starts the clock.
    void start(const QString& caption, const QString& name, const QString& programFolder);
    // Value and maximum of `prgMacro`; its tool tip is the percentage.
    void setProgress(int value, int maximum);
    // Stops the clock and hides the bar.
    void finish();

    // The name as the bar shows it: from 24 characters on, the drive or root with the first
    // folder, "...", and the file name.
    static QString ShortName(const QString& path, bool exists, const QString& programFolder);
    // Elapsed time "HH:MM:SS" (hours may run past 24).
    static QString ElapsedText(qint64 ms);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QLabel* lblMacro0 = nullptr;     // caption
    QLabel* lblMacro1 = nullptr;     // file
    QLabel* lblMacroStart = nullptr; // "Start " + time
    QLabel* lblMacroTime = nullptr;  // "Progress " + elapsed
    QProgressBar* prgMacro = nullptr;
    QPushButton* cmdMacro = nullptr;

signals:
    void stopClicked();

private:
    void tick();

    QTimer tmrMacro;
    QDateTime m_started;
    std::function<QDateTime()> m_clock;
};
