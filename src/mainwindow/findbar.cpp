/*
 * Implements an incremental find bar over a plain or rich text view. research rescans the watched
 * document into a list of match cursors. highlight turns that list into extra selections, with the
 * current match in a stronger colour, and step moves the current index round the list. Typing
 * resets the current match and jumps to the first hit. Changes to the document restart a 200 ms
 * single-shot timer, so streaming data is rescanned only once it pauses.
 */
#include "mainwindow/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Only QPlainTextEdit and QTextEdit carry a document. Any other widget gives null, which research
// treats as having no matches.
QTextDocument* DocumentOf(QWidget* view)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
        return plain->document();
    if (auto* rich = qobject_cast<QTextEdit*>(view))
        return rich->document();
    return nullptr;
}

void SetSelections(QWidget* view, const QList<QTextEdit::ExtraSelection>& selections)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
        plain->setExtraSelections(selections);
    else if (auto* rich = qobject_cast<QTextEdit*>(view))
        rich->setExtraSelections(selections);
}

void ShowCursor(QWidget* view, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(view)) {
        plain->setTextCursor(cursor);
        plain->ensureCursorVisible();
    } else if (auto* rich = qobject_cast<QTextEdit*>(view)) {
        rich->setTextCursor(cursor);
        rich->ensureCursorVisible();
    }
}

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picFind"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    auto* label = new QLabel(QStringLiteral("Find"), this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setClearButtonEnabled(true);
    txtFind->installEventFilter(this);
    cmdFindPrevious =
        Button(this, "cmdFindPrevious", QStringLiteral("\u25B2"), QStringLiteral("Previous (Shift+Enter)"));
    cmdFindNext = Button(this, "cmdFindNext", QStringLiteral("\u25BC"), QStringLiteral("Next (Enter)"));
    lblFindCount = new QLabel(this);
    lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
    // Room for "999 of 999" so the bar does not jump while counting.
    lblFindCount->setMinimumWidth(lblFindCount->fontMetrics().horizontalAdvance(QStringLiteral("9999 of 9999")));
    auto* close = Button(this, "cmdFindClose", QStringLiteral("\u2715"), QStringLiteral("Close (Esc)"));
    row->addWidget(label);
    row->addWidget(txtFind, 1);
    row->addWidget(cmdFindPrevious);
    row->addWidget(cmdFindNext);
    row->addWidget(lblFindCount);
    row->addWidget(close);

    m_recount.setSingleShot(true);
    m_recount.setInterval(200);
    connect(&m_recount, &QTimer::timeout, this, &FindBar::research);
    connect(txtFind, &QLineEdit::textChanged, this, [this] {
        m_current = -1; // a new text starts again from the top
        research();
        step(+1);
    });
    connect(cmdFindNext, &QToolButton::clicked, this, &FindBar::findNext);
    connect(cmdFindPrevious, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);
    hide();
}

void FindBar::openOn(QWidget* view)
{
    // Reopening on the same view keeps its connection and matches. Switching views first clears
    // the old view's highlights and disconnects its document from this bar, so edits there no
    // longer trigger rescans.
    if (m_view != view) {
        if (m_view) {
            SetSelections(m_view, {});
            if (QTextDocument* old = DocumentOf(m_view))
                old->disconnect(this);
        }
        m_view = view;
        if (QTextDocument* doc = DocumentOf(view))
            connect(doc, &QTextDocument::contentsChanged, this, [this] {
                if (isVisible())
                    m_recount.start();
            });
    }
    show();
    txtFind->setFocus();
    txtFind->selectAll();
    research();
}

void FindBar::closeBar()
{
    m_recount.stop();
    if (m_view)
        SetSelections(m_view, {});
    m_matches.clear();
    m_current = -1;
    hide();
    if (m_view)
        m_view->setFocus();
}

void FindBar::findNext() { step(+1); }

void FindBar::findPrevious() { step(-1); }

void FindBar::research()
{
    beforeSearch();
    // Keep the current match by where it starts, so recounting after new data stays on it.
    const int currentAt = m_current >= 0 && m_current < m_matches.size() ? m_matches[m_current].selectionStart() : -1;
    m_matches.clear();
    m_current = -1;
    QTextDocument* doc = DocumentOf(m_view);
    const QString text = txtFind->text();
    // An empty search text, or a view without a document, leaves the list empty. highlight still
    // runs, which clears any old highlights.
    if (doc && !text.isEmpty()) {
        QTextCursor at(doc);
        for (;;) {
            // Each search starts from the end of the previous hit, so matches never overlap. With
            // default flags the search ignores case, and a null cursor means nothing more was
            // found.
            at = doc->find(text, at);
            if (at.isNull())
                break;
            if (at.selectionStart() == currentAt)
                m_current = int(m_matches.size());
            m_matches.append(at);
        }
    }
    highlight();
}

void FindBar::step(int direction)
{
    if (m_matches.isEmpty()) {
        showCount();
        return;
    }
    const int n = int(m_matches.size());
    // With no current match, Next starts at the first match and Previous at the last. Otherwise,
    // adding n before the modulo keeps the index non-negative: 0 - 1 + 5 = 4 wraps from the first
    // of five matches to the last.
    if (m_current < 0)
        m_current = direction > 0 ? 0 : n - 1;
    else
        m_current = (m_current + direction + n) % n;
    ShowCursor(m_view, m_matches[m_current]);
    highlight();
}

void FindBar::highlight()
{
    if (!m_view)
        return;
    QList<QTextEdit::ExtraSelection> selections;
    for (int i = 0; i < m_matches.size(); ++i) {
        QTextEdit::ExtraSelection s;
        s.cursor = m_matches[i];
        s.format.setBackground(i == m_current ? QColor(255, 150, 50) : QColor(255, 240, 120));
        s.format.setForeground(Qt::black);
        selections.append(s);
    }
    SetSelections(m_view, selections);
    showCount();
}

void FindBar::showCount()
{
    // The label has four states: blank for an empty box, "No matches", a total while none is
    // current (for example "5 matches"), and a 1-based position such as "2 of 5".
    if (txtFind->text().isEmpty())
        lblFindCount->clear();
    else if (m_matches.isEmpty())
        lblFindCount->setText(QStringLiteral("No matches"));
    else if (m_current < 0)
        lblFindCount->setText(QString::number(m_matches.size()) + QStringLiteral(" matches"));
    else
        lblFindCount->setText(QString::number(m_current + 1) + QStringLiteral(" of ") +
                              QString::number(m_matches.size()));
}

bool FindBar::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtFind && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Return, Enter and Escape are consumed here so they go no further. Other keys pass
            // through to the base filter.
            step(ke->modifiers() & Qt::ShiftModifier ? -1 : +1);
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            closeBar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
