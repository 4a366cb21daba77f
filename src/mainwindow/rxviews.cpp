#include "mainwindow/rxviews.h"

#include "link/rxtext.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <algorithm>

namespace {

// The document keeps CR LF as one paragraph break.
QString ForDocument(QString shown)
{
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

qsizetype HeldCharacters(const QTextDocument* doc) { return doc->characterCount() - 1; }

// Drops the characters the cuts took. On its own, not in one edit with the insertion: the
// layout then redoes only the first block instead of every block between the two ends.
void DropLeading(QTextDocument* doc, qsizetype count)
{
    if (count <= 0)
        return;
    QTextCursor c(doc);
    c.setPosition(static_cast<int>(std::min(count, HeldCharacters(doc))), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

template <typename View>
void ScrollToEnd(View* view)
{
    view->moveCursor(QTextCursor::End);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

// A line stays in sight for several draws of a stream, and a block's layout drops its shaped
// glyphs after each layout pass by default, so every paint shaped every visible line again.
// The document announces a change before its layout runs: the new blocks keep their glyphs
// from that first pass on. A few kilobytes per line of a view that is cut to a bounded size.
void KeepShapedGlyphs(QTextDocument* doc)
{
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [doc](int from, int, int added) {
        const QTextBlock last = doc->findBlock(from + added);
        for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
            b.layout()->setCacheEnabled(true);
            if (b == last)
                break;
        }
    });
}

} // namespace

qsizetype RxViews::CutModel::cutBeforeChunk()
{
    // One cut per chunk is not enough when chunks are large (a flood read in one go), so cut
    // until the view is back within its limit.
    while (length > RxText::kViewLimit) {
        length -= RxText::kViewCut;
        drop += RxText::kViewCut;
    }
    // Cuts reaching past the drawn text eat into the text still waiting; that part never
    // needs drawing, and a flood cannot pile up.
    if (drop <= drawn)
        return 0;
    const qsizetype waiting = drop - drawn;
    drop = drawn;
    return waiting;
}

void RxViews::CutModel::reset(qsizetype held)
{
    drawn = length = held;
    drop = 0;
}

void RxViews::ControlPending::trimFront(qsizetype count)
{
    while (count > 0 && !chunks.empty()) {
        const qsizetype left = sizes.front() - skip;
        if (count < left) {
            skip += count;
            return;
        }
        count -= left;
        chunks.pop_front();
        sizes.pop_front();
        skip = 0;
    }
}

RxViews::RxViews(QWidget* parent) : QObject(parent)
{
    txtRxData = new QPlainTextEdit(parent);
    txtRxData->setObjectName(QStringLiteral("txtRxData"));
    txtRxData->setReadOnly(true);
    txtRxData->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtRxData->setUndoRedoEnabled(false);
    KeepShapedGlyphs(txtRxData->document());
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
    connect(&m_gather, &QTimer::timeout, this, &RxViews::drawVisible);
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &RxViews::catchUp);
}

void RxViews::ShowTxtData(const QString& text)
{
    const QString shown = RxText::ForPlainView(text);
    if (logWriter)
        logWriter(shown);
    if (const qsizetype cut = m_plain.cutBeforeChunk())
        m_plain.text.remove(0, cut);
    const QString forDoc = ForDocument(RxText::DrawnInPlainView(shown));
    m_plain.text += forDoc;
    m_plain.length += forDoc.size();
    schedule(true);
}

void RxViews::ShowRtfData(const QString& text)
{
    m_control.trimFront(m_control.cutBeforeChunk());
    const qsizetype size = RxText::ControlViewLength(text);
    if (size > 0) {
        m_control.chunks.push_back(text);
        m_control.sizes.push_back(size);
        m_control.length += size;
    }
    // Chunks reach the control-code view first and the plain view right after; the plain
    // view's call decides when to draw, so this one only makes sure the text is drawn soon.
    schedule(false);
}

void RxViews::schedule(bool mayDrawNow)
{
    if (mayDrawNow) {
        const bool quietBefore = !m_sinceChunk.isValid() || m_sinceChunk.elapsed() >= kQuietMs;
        m_sinceChunk.start();
        if (quietBefore) {
            flush();
            return;
        }
    }
    if (hiddenWaiting() && !m_quiet.isActive())
        m_quiet.start(kQuietMs);
    if (m_gather.isActive())
        return;
    const qint64 since = m_sinceDraw.isValid() ? m_sinceDraw.elapsed() : kGatherMs;
    if (since >= kGatherMs && mayDrawNow)
        drawVisible();
    else
        m_gather.start(static_cast<int>(std::max<qint64>(0, kGatherMs - since)));
}

void RxViews::drawVisible()
{
    m_gather.stop();
    if (controlCodeShown())
        drawControl();
    else
        drawPlain();
    m_sinceDraw.start();
}

void RxViews::catchUp()
{
    // Still streaming: look again once the line may have gone quiet.
    const qint64 since = m_sinceChunk.isValid() ? m_sinceChunk.elapsed() : kQuietMs;
    if (since < kQuietMs) {
        m_quiet.start(static_cast<int>(kQuietMs - since));
        return;
    }
    flush();
}

void RxViews::flush()
{
    m_gather.stop();
    m_quiet.stop();
    drawPlain();
    drawControl();
    m_sinceDraw.start();
}

void RxViews::drawPlain()
{
    if (m_plain.empty())
        return;
    QTextDocument* doc = txtRxData->document();
    // The plain layout asks for the whole viewport to be repainted on every edit, though a
    // stream only changes the last line and adds lines below it, which the scroll to the end
    // brings in by moving the rest. Without a cut and with the view at its end, the layout's
    // own requests are held back and only the last line down is repainted; a cut moves every
    // line, so it takes the full repaint.
    QScrollBar* bar = txtRxData->verticalScrollBar();
    const bool onlyBelow = m_plain.drop == 0 && txtRxData->isVisible() && bar->value() == bar->maximum();
    DropLeading(doc, m_plain.drop);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    if (onlyBelow) {
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        QTextCursor lastLine(doc->lastBlock());
        {
            const QSignalBlocker held(layout);
            c.insertText(m_plain.text);
        }
        emit layout->documentSizeChanged(layout->documentSize());
        ScrollToEnd(txtRxData);
        // The view settles its scroll bars in a queued call that may scroll once more; the
        // repaint is placed after it, where the old last line finally stands.
        QMetaObject::invokeMethod(
            txtRxData,
            [view = txtRxData, lastLine] {
                QWidget* port = view->viewport();
                const int top = std::max(0, view->cursorRect(lastLine).top());
                if (top < port->height())
                    port->update(0, top, port->width(), port->height() - top);
            },
            Qt::QueuedConnection);
        m_plain.text.clear();
        m_plain.reset(HeldCharacters(doc));
        return;
    }
    c.insertText(m_plain.text);
    m_plain.text.clear();
    m_plain.reset(HeldCharacters(doc));
    ScrollToEnd(txtRxData);
}

void RxViews::drawControl()
{
    if (m_control.empty())
        return;
    QTextDocument* doc = rtfRxData->document();
    DropLeading(doc, m_control.drop);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat normal;
    normal.setForeground(Qt::black);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    // One edit for the whole text: a layout pass per coloured run is what made dense control
    // text slow.
    c.beginEditBlock();
    qsizetype skip = m_control.skip;
    for (const QString& chunk : m_control.chunks) {
        for (const RxText::Run& run : RxText::ForControlView(chunk)) {
            QString t = ForDocument(run.text);
            if (skip > 0) {
                const qsizetype n = std::min(skip, t.size());
                t.remove(0, n);
                skip -= n;
            }
            if (!t.isEmpty())
                c.insertText(t, run.control ? red : normal);
        }
    }
    c.endEditBlock();
    m_control.chunks.clear();
    m_control.sizes.clear();
    m_control.skip = 0;
    m_control.reset(HeldCharacters(doc));
    ScrollToEnd(rtfRxData);
}

bool RxViews::controlCodeShown() const { return !rtfRxData->isHidden(); }

void RxViews::SubShowControlCode()
{
    // The view coming up is brought up to date first.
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
    m_quiet.stop();
    txtRxData->clear();
    rtfRxData->clear();
    m_plain.text.clear();
    m_plain.reset(0);
    m_control.chunks.clear();
    m_control.sizes.clear();
    m_control.skip = 0;
    m_control.reset(0);
}

QString RxViews::WithoutEscapes(QString text, const QString& escape)
{
    for (qsizetype esc = text.indexOf(escape); esc >= 0; esc = text.indexOf(escape, esc)) {
        const qsizetype m = text.indexOf(u'm', esc + escape.size());
        text.remove(esc, m < 0 ? escape.size() : m - esc + 1);
    }
    return text;
}

void RxViews::TrimEscapes()
{
    flush();
    txtRxData->setPlainText(WithoutEscapes(txtRxData->toPlainText()));
    txtRxData->moveCursor(QTextCursor::End);
    m_plain.reset(HeldCharacters(txtRxData->document()));
    rtfRxData->setPlainText(WithoutEscapes(rtfRxData->toPlainText(), QStringLiteral("[1B]")));
    rtfRxData->moveCursor(QTextCursor::End);
    m_control.reset(HeldCharacters(rtfRxData->document()));
}
