#pragma once

#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// `picFind`: the find bar over the receive view that shows (Ctrl+F). Every match of the text
// (case ignored) is highlighted, the current one more strongly; Next and Previous go round the
// matches and wrap at either end, and the bar counts them ("2 of 5"). Enter is Next,
// Shift+Enter Previous, Esc closes the bar.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar on `view` (a QPlainTextEdit or a QTextEdit) with the box focused.
    void openOn(QWidget* view);
    void closeBar();
    // Draws text still on its way into the views before a search looks at them.
    std::function<void()> beforeSearch = [] {};

    void findNext();
    void findPrevious();
    int matchCount() const { return int(m_matches.size()); }
    // -1 while no match is current.
    int currentMatch() const { return m_current; }

    QLineEdit* txtFind = nullptr;
    QToolButton* cmdFindPrevious = nullptr;
    QToolButton* cmdFindNext = nullptr;
    QLabel* lblFindCount = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Finds every match again (the text or the view's contents changed) and redraws.
    void research();
    void step(int direction);
    void highlight();
    void showCount();

    QPointer<QWidget> m_view;
    QList<QTextCursor> m_matches;
    int m_current = -1;
    // New data in the view: its matches are counted again once it pauses.
    QTimer m_recount;
};
