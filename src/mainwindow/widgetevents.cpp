/*
 * Event filters that give plain widgets file dropping, press handling and dragging. watch()
 * installs one FileDropFilter on each target; the filter accepts drag entry and movement only when
 * the data carries URLs, and on a drop emits fileDropped with the first URL when that URL is a
 * local file. OnMousePress and MakeDraggable each create a filter whose QObject parent is the
 * target widget, so the filter is deleted with it. Each of these filters swallows the events it
 * handles.
 */
#include "mainwindow/widgetevents.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

void FileDropFilter::watch(QWidget* target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* de = static_cast<QDropEvent*>(e);
        if (de->mimeData()->hasUrls())
            de->acceptProposedAction();
        // Drag events are consumed even when they carry no URLs, so the watched widget never sees
        // them. Without acceptProposedAction the drag is refused.
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto* de = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = de->mimeData()->urls();
        de->acceptProposedAction();
        if (!urls.isEmpty() && urls.first().isLocalFile())
            emit fileDropped(urls.first().toLocalFile());
        return true;
    }
    return false;
}

namespace {

class PressFilter : public QObject {
public:
    PressFilter(QWidget* target, std::function<void(QMouseEvent*)> handler)
        : QObject(target), m_handler(std::move(handler))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress)
            return false;
        m_handler(static_cast<QMouseEvent*>(e));
        return true;
    }

private:
    std::function<void(QMouseEvent*)> m_handler;
};

class DragFilter : public QObject {
public:
    explicit DragFilter(QWidget* frame) : QObject(frame), m_frame(frame) { frame->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton)
                m_grab = me->position().toPoint();
            return true;
        }
        if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->buttons() & Qt::LeftButton)
                m_frame->move(m_frame->mapToParent(me->position().toPoint() - m_grab));
            return true;
        }
        return false;
    }

private:
    QWidget* m_frame;
    QPoint m_grab;
};

} // namespace

void OnMousePress(QWidget* target, std::function<void(QMouseEvent*)> handler)
{
    new PressFilter(target, std::move(handler));
}

void MakeDraggable(QWidget* frame) { new DragFilter(frame); }
