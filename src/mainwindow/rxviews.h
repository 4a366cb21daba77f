#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QWidget;

// The two receive views: the plain view `txtRxData` and the control-code view `rtfRxData`.
// Exactly one is visible; both receive every chunk.
//
// Drawing text costs about the same for a few bytes as for a few kilobytes, so while data
// streams the visible view is drawn at most once per kGatherMs, and the hidden view only once
// the line has been quiet for kQuietMs, or when it is shown. A chunk after a quiet spell (a
// reply to a command) is drawn into both views at once. The log is written at once, chunk by
// chunk.
//
// Each view's cut (drop kViewCut leading characters once it holds more than kViewLimit) is
// worked out chunk by chunk on lengths alone, so a view drawn late holds exactly what it would
// hold had every chunk been drawn on arrival.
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
    // Draws whatever text is still gathered, into both views.
    void flush();

    static constexpr int kGatherMs = 60;
    static constexpr int kQuietMs = 250;

private:
    // One view's text that has not been drawn yet, already in document form (a line break is
    // one character, as the document counts it).
    struct Pending {
        QString text;
        QByteArray red;          // control-code view: one flag per character of text
        qsizetype drawn = 0;     // characters the document holds
        qsizetype length = 0;    // characters it will hold once drawn
        qsizetype drop = 0;      // leading characters of the document the cuts have taken

        bool empty() const { return drop == 0 && text.isEmpty(); }
        // The cut a view gets before each chunk is inserted.
        void cutBeforeChunk();
        void append(const QString& docText, bool control);
        void reset(qsizetype held);
    };

    void schedule(bool mayDrawNow);
    void drawVisible();
    void catchUp();
    void drawPlain();
    void drawControl();
    Pending& hiddenPending() { return controlCodeShown() ? m_plain : m_control; }

    Pending m_plain;
    Pending m_control;
    QTimer m_gather;
    QTimer m_quiet;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceChunk;
};
