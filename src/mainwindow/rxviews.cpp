#include "mainwindow/rxviews.h"

#include "link/rxtext.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <utility>

namespace {

template <typename View>
void CutIfFull(View* view)
{
    // One cut per chunk is not enough when chunks are large (a flood read in one go), so cut
    // until the view is back within its limit; positions are set directly, not walked.
    QTextDocument* doc = view->document();
    while (doc->characterCount() - 1 > RxText::kViewLimit) {
        QTextCursor c(doc);
        c.setPosition(RxText::kViewCut, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

template <typename View>
void ScrollToEnd(View* view)
{
    view->moveCursor(QTextCursor::End);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

} // namespace

RxViews::RxViews(QWidget* parent) : QObject(parent)
{
    txtRxData = new QPlainTextEdit(parent);
    txtRxData->setObjectName(QStringLiteral("txtRxData"));
    txtRxData->setReadOnly(true);
    txtRxData->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtRxData->setUndoRedoEnabled(false);
    rtfRxData = new QTextEdit(parent);
    rtfRxData->setObjectName(QStringLiteral("rtfRxData"));
    rtfRxData->setReadOnly(true);
    rtfRxData->setAcceptRichText(false);
    rtfRxData->setUndoRedoEnabled(false);
    rtfRxData->hide();
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    txtRxData->setFont(mono);
    rtfRxData->setFont(mono);
    m_gather.setSingleShot(true);
    connect(&m_gather, &QTimer::timeout, this, &RxViews::flush);
}

void RxViews::ShowTxtData(const QString& text)
{
    const QString shown = RxText::ForPlainView(text);
    if (logWriter)
        logWriter(shown);
    m_pendingPlain += shown;
    schedule(true);
}

void RxViews::ShowRtfData(const QString& text)
{
    // Chunks reach the control-code view first and the plain view right after; the plain
    // view's call draws both, so this one only makes sure the text is drawn soon.
    m_pendingControl += text;
    schedule(false);
}

void RxViews::schedule(bool mayDrawNow)
{
    // Only the last view's worth of gathered text can survive the cut; drop the rest early
    // so a flood cannot pile up.
    for (QString* pending : {&m_pendingPlain, &m_pendingControl})
        if (pending->size() > 2 * RxText::kViewLimit)
            pending->remove(0, pending->size() - RxText::kViewLimit);
    const qint64 since = m_sinceDraw.isValid() ? m_sinceDraw.elapsed() : kGatherMs;
    if (since >= kGatherMs && mayDrawNow)
        flush();
    else if (!m_gather.isActive())
        m_gather.start(static_cast<int>(std::max<qint64>(0, kGatherMs - since)));
}

void RxViews::flush()
{
    m_gather.stop();
    if (!m_pendingPlain.isEmpty())
        drawPlain(std::exchange(m_pendingPlain, QString()));
    if (!m_pendingControl.isEmpty())
        drawControl(std::exchange(m_pendingControl, QString()));
    m_sinceDraw.start();
}

void RxViews::drawPlain(const QString& shown)
{
    CutIfFull(txtRxData);
    // The document stores CR LF as one paragraph break.
    QTextCursor c(txtRxData->document());
    c.movePosition(QTextCursor::End);
    QString forDoc = RxText::DrawnInPlainView(shown);
    forDoc.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(forDoc);
    ScrollToEnd(txtRxData);
}

void RxViews::drawControl(const QString& text)
{
    CutIfFull(rtfRxData);
    QTextCursor c(rtfRxData->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat normal;
    normal.setForeground(Qt::black);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    // One edit for the whole text: a layout pass per coloured run is what made dense control
    // text slow.
    c.beginEditBlock();
    for (const RxText::Run& run : RxText::ForControlView(text)) {
        QString t = run.text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        c.insertText(t, run.control ? red : normal);
    }
    c.endEditBlock();
    ScrollToEnd(rtfRxData);
}

bool RxViews::controlCodeShown() const { return !rtfRxData->isHidden(); }

void RxViews::SubShowControlCode()
{
    flush();
    if (controlCodeShown()) {
        rtfRxData->hide();
        txtRxData->show();
        ScrollToEnd(txtRxData);
        txtRxData->raise();
    } else {
        txtRxData->hide();
        rtfRxData->show();
        ScrollToEnd(rtfRxData);
        rtfRxData->raise();
    }
}

void RxViews::clear()
{
    m_gather.stop();
    m_pendingPlain.clear();
    m_pendingControl.clear();
    txtRxData->clear();
    rtfRxData->clear();
}
