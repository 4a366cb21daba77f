#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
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
    void showBoth(const QString& text)
    {
        ShowRtfData(text);
        ShowTxtData(text);
    }
    void SubShowControlCode();
    bool controlCodeShown() const;
    void clear();
    // Removes the terminal colour sequences (ESC up to the next "m") from both views. The
    // control-code view shows ESC as its tag "[1B]", which stands for it there; that view keeps
    // its text only, without the colours of its tags.
    void TrimEscapes();
    static QString WithoutEscapes(QString text, const QString& escape = QString(QChar(0x1b)));
    // Draws whatever text is still gathered, into both views.
    void flush();

    static constexpr int kGatherMs = 90;
    static constexpr int kQuietMs = 250;

private:
    // What a view will hold, worked out chunk by chunk without drawing. Lengths are in
    // document characters (a line break is one, as the document counts it).
    struct CutModel {
        qsizetype drawn = 0;  // characters the document holds
        qsizetype length = 0; // characters it will hold once drawn
        qsizetype drop = 0;   // leading characters of the document the cuts have taken

        // The cut a view gets before each chunk is inserted; returns how many characters of
        // the text still waiting it took as well.
        qsizetype cutBeforeChunk();
        void reset(qsizetype held);
    };
    // The plain view's waiting text, in document form.
    struct PlainPending : CutModel {
        QString text;
        bool empty() const { return drop == 0 && text.isEmpty(); }
    };
    // The control-code view's waiting chunks, kept as received: the tags are made only for
    // the part that survives the cuts, which is little of a flood.
    struct ControlPending : CutModel {
        std::deque<QString> chunks;
        std::deque<qsizetype> sizes; // each chunk's length in the document
        qsizetype skip = 0;          // leading document characters of the first chunk cut away
        bool empty() const { return drop == 0 && chunks.empty(); }
        void trimFront(qsizetype count);
    };

    void schedule(bool mayDrawNow);
    void drawVisible();
    void catchUp();
    void drawPlain();
    void drawControl();
    bool hiddenWaiting() const { return controlCodeShown() ? !m_plain.empty() : !m_control.empty(); }

    PlainPending m_plain;
    ControlPending m_control;
    QTimer m_gather;
    QTimer m_quiet;
    QElapsedTimer m_sinceDraw;
    QElapsedTimer m_sinceChunk;
};
