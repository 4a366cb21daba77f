#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QPlainTextEdit;
class QTextEdit;
class QWidget;

// The two receive views: the plain view `txtRxData` and the control-code view `rtfRxData`.
// Exactly one is visible; both receive every chunk.
//
// Drawing text costs about the same for a few bytes as for a few kilobytes, so chunks that
// follow each other closely are gathered and drawn together: the first chunk after a quiet
// spell shows at once, later ones within kGatherMs join the next drawing. The log is written
// at once, chunk by chunk.
class RxViews : public QObject {
    Q_OBJECT
public:
    explicit RxViews(QWidget* parent);

    QPlainTextEdit* txtRxData = nullptr;
    QTextEdit* rtfRxData = nullptr;

    // Called with the plain view's text for the log file.
    std::function<void(const QString&)> logWriter;

    void ShowTxtData(const QString& text);
    void ShowRtfData(const QString& text);
    void showBoth(const QString& text) { ShowRtfData(text); ShowTxtData(text); }
    void SubShowControlCode();
    bool controlCodeShown() const;
    void clear();
    // Draws whatever text is still gathered.
    void flush();

    static constexpr int kGatherMs = 30;

private:
    void schedule(bool mayDrawNow);
    void drawPlain(const QString& shown);
    void drawControl(const QString& text);

    QString m_pendingPlain;     // already in plain-view form
    QString m_pendingControl;   // raw text, tagged when drawn
    QTimer m_gather;
    QElapsedTimer m_sinceDraw;
};
