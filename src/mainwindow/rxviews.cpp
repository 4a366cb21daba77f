#include "mainwindow/rxviews.h"

#include "link/rxtext.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace {

template <typename View>
void CutIfFull(View* view)
{
    QTextDocument* doc = view->document();
    if (doc->characterCount() - 1 <= RxText::kViewLimit)
        return;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, RxText::kViewCut);
    c.removeSelectedText();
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
}

void RxViews::ShowTxtData(const QString& text)
{
    CutIfFull(txtRxData);
    // The document stores CR LF as one paragraph break; insert what the view shows.
    const QString shown = RxText::ForPlainView(text);
    QTextCursor c(txtRxData->document());
    c.movePosition(QTextCursor::End);
    QString forDoc = shown;
    forDoc.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(forDoc);
    ScrollToEnd(txtRxData);
    if (logWriter)
        logWriter(shown);
}

void RxViews::ShowRtfData(const QString& text)
{
    CutIfFull(rtfRxData);
    QTextCursor c(rtfRxData->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat normal;
    normal.setForeground(Qt::black);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    for (const RxText::Run& run : RxText::ForControlView(text)) {
        QString t = run.text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        c.insertText(t, run.control ? red : normal);
    }
    ScrollToEnd(rtfRxData);
}

bool RxViews::controlCodeShown() const { return !rtfRxData->isHidden(); }

void RxViews::SubShowControlCode()
{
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
    txtRxData->clear();
    rtfRxData->clear();
}
